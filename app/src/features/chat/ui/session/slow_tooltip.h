#pragma once
// A tooltip that waits 800 ms of hovering before it shows, longer than the app's usual wait: rows
// and section headers are crossed all the time on the way to something else, and a tooltip that
// follows the pointer over every one of them hides what the user came for. The text is plain: a
// command or a path that looks like markup is shown as it is.

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <functional>

class QWidget;

namespace pelto {

class SlowToolTip : public QObject {
    Q_OBJECT
public:
    static constexpr int kWaitMs = 800;

    // Watches `target`; `text` is asked each time the tip is about to show (empty: none).
    SlowToolTip(QWidget *target, std::function<QString()> text);

    // The text the tip would show now; what tests read.
    QString text() const { return text_ ? text_() : QString(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show();

    QWidget *target_;
    std::function<QString()> text_;
    QElapsedTimer hovered_;
    QTimer wait_;
    QPoint at_;
};

}  // namespace pelto
