#pragma once
// The one mark that says what a chat is doing, wherever a chat's state shows: a dot for a new reply
// or an awaited approval, a warning for a failed reply, a turning mark while a reply is written.
// Every mark, `none` too, takes the same 36 px, so titles and buttons never shift when it changes.

#include <QColor>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include "features/chat/chat_activity.h"
#include "shared/theme/app_theme.h"

class QPainter;

namespace pelto {

class ChatActivityMark : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 36;
    static constexpr int kSlot = 12;

    explicit ChatActivityMark(ChatActivity activity = ChatActivity::none, QWidget *parent = nullptr);

    void setActivity(ChatActivity activity);
    ChatActivity activity() const { return activity_; }
    QSize sizeHint() const override { return {kWidth, kWidth}; }

    // Draws the mark centred in `box` (36 px wide); `turn` is the turning mark's phase in 0 … 1.
    static void paint(QPainter &painter, const QRectF &box, ChatActivity activity, qreal turn,
                      const AppColorScheme &scheme);
    // The amber of an awaited approval on this theme.
    static QColor approvalColor(const AppColorScheme &scheme);
    static QString tooltip(ChatActivity activity);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    ChatActivity activity_;
    class TurningMark *turning_ = nullptr;
};

// The mark of a reply being written: an arc that turns once a second. It repaints only itself, on
// its own timer, and rests still while the platform asks for reduced motion.
class TurningMark : public QWidget {
    Q_OBJECT

public:
    explicit TurningMark(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {ChatActivityMark::kSlot, ChatActivityMark::kSlot}; }
    // Starts or stops the ticker after the motion setting changed.
    void followMotionSetting();
    bool isTurning() const { return ticker_.isActive(); }

    // The phase at `elapsedMs` of turning; the resting pose while motion is reduced.
    static qreal phaseAt(qint64 elapsedMs);
    static void paint(QPainter &painter, const QRectF &slot, qreal turn, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QTimer ticker_;
    qint64 startedMs_ = 0;
};

}  // namespace pelto
