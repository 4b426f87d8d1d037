#pragma once

#include <QList>

#include "shared/widgets/window_drag_area.h"

class QHBoxLayout;

namespace pelto {

class IconButton;

// The 52 px header of a pane: a back button when the pane can be left, the title on one line (cut
// with an ellipsis when it does not fit), then the actions. Its empty parts drag the window.
class WindowPaneHeader : public WindowDragArea {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;

    explicit WindowPaneHeader(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setActions(const QList<QWidget *> &actions);
    void setCanGoBack(bool canGoBack);

signals:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void relayout();

    QHBoxLayout *row_;
    class ElidedTitle *title_;
    IconButton *back_;
    QList<QWidget *> actions_;
    bool canGoBack_ = false;
};

}  // namespace pelto
