#pragma once

#include <QWidget>

namespace pelto {

// A layer over the whole of a window's content: it lives as a child of the context's top-level
// window, follows its size and stays on top. Dialogs, toasts and the image viewer sit in one.
class WindowOverlay : public QWidget {
    Q_OBJECT
public:
    explicit WindowOverlay(QWidget *context);

    // The window an overlay for `context` covers.
    static QWidget *hostOf(QWidget *context);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Called after the overlay took its host's new size.
    virtual void hostResized() {}
};

}  // namespace pelto
