/*
 * Shows one short message at a time over a window, with an optional action, and takes it away
 * after a while. showToast removes the toast on screen and creates the next, which fades in,
 * counts down and fades out by running the same animation backwards. Two global pointers remember
 * the toast on screen and the one that can undo; removal clears them, so undoFromToast and
 * currentToast see only a toast that is still there. Once dismissal has begun, its action can no
 * longer run.
 */
#include "shared/widgets/toast.h"

#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/window_overlay.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVariantAnimation>

namespace pelto {

namespace {

// Distance from the top of the host to the painted card; the widget itself starts higher by the
// height of its shadow.
constexpr int kTop = 60;
constexpr int kSideMargin = 16;
constexpr int kMaxWidth = 420;
constexpr qreal kRadius = 12;
constexpr int kEntranceMs = 220;
constexpr int kMessagePixels = 13;

class Toast;
// The toast on screen and the one the undo key reaches; each is cleared by the toast's removal.
QPointer<Toast> gOnScreen;
QPointer<Toast> gUndo;

class Toast : public QWidget {
public:
    // The order matters: setProgress(0) places the toast, which needs the label, the layout and
    // the opacity effect, and it runs before show() so that the toast doesn't flash at full
    // strength.
    Toast(QWidget *host, const QString &message, const ToastOptions &options)
        : QWidget(host), options_(options), shadow_(AppTheme::raisedShadowMargins(true)) {
        setAttribute(Qt::WA_StyledBackground, false);
        const ThemeData &theme = AppTheme::current();

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(shadow_ + QMargins(16, 10, 8, 10));
        row->setSpacing(4);
        label_ = new QLabel(message, this);
        label_->setWordWrap(true);
        // Shows the message literally, so a file name that contains markup isn't read as rich
        // text.
        label_->setTextFormat(Qt::PlainText);
        QFont font = theme.text(TextRole::bodyMedium).font;
        font.setPixelSize(kMessagePixels);
        label_->setFont(font);
        label_->setContentsMargins(0, 0, 8, 0);
        recolour();
        row->addWidget(label_, 1);
        // A label without a callback, or a callback without a label, gives no button.
        if (!options.actionLabel.isEmpty() && options.onAction) {
            action_ = new QPushButton(options.actionLabel, this);
            action_->setProperty("variant", QStringLiteral("text"));
            action_->setCursor(Qt::PointingHandCursor);
            connect(action_, &QPushButton::clicked, this, [this] { runAction(); });
            row->addWidget(action_, 0, Qt::AlignVCenter);
        }
        auto *close = new IconButton(AppIcons::close, AppLocalizations::current().close(), this, 16);
        close->setFixedSize(28, 28);
        connect(close, &IconButton::clicked, this, [this] { dismiss(); });
        row->addWidget(close, 0, Qt::AlignVCenter);

        if (options.undo && options.onAction) {
            undoKey_ = new QShortcut(QKeySequence::Undo, this);
            // Only a fresh press undoes: a key still held from an earlier undo must not undo this.
            undoKey_->setAutoRepeat(false);
            connect(undoKey_, &QShortcut::activated, this, [] { undoFromToast(); });
        }

        opacity_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(opacity_);
        entrance_ = new QVariantAnimation(this);
        entrance_->setStartValue(0.0);
        entrance_->setEndValue(1.0);
        entrance_->setDuration(kEntranceMs);
        entrance_->setEasingCurve(QEasingCurve::OutCubic);
        connect(entrance_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &v) { setProgress(v.toReal()); });
        // The animation finishes after the entrance and after the fade-out alike; only the second
        // may remove the toast.
        connect(entrance_, &QVariantAnimation::finished, this, [this] {
            if (dismissing_)
                remove();
        });

        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { dismiss(); });

        // The toast isn't in the host's layout, so it has to watch the host's events to follow its
        // size.
        host->installEventFilter(this);
        setProgress(0);
        show();
        raise();
        entrance_->start();
        timer_.start(options_.duration);
        QAccessibleEvent announce(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&announce);
    }

    bool dismissing() const { return dismissing_; }

    // The callback may itself show a new toast, which removes this one. That is harmless here,
    // because remove() only schedules the deletion and the object still exists for the dismiss()
    // that follows.
    void runAction() {
        if (dismissing_)
            return;
        options_.onAction();
        dismiss();
    }

    void dismiss() {
        if (dismissing_)
            return;
        dismissing_ = true;
        timer_.stop();
        if (action_)
            action_->setEnabled(false);
        if (undoKey_)
            undoKey_->setEnabled(false);
        // Turned round in mid-entrance, the animation runs back from where it is: dismissed after
        // 50 of its 220 ms, the toast is gone in another 50. When it has already finished it has
        // to be started again, and then runs from the end.
        entrance_->setDirection(QAbstractAnimation::Backward);
        if (entrance_->state() != QAbstractAnimation::Running)
            entrance_->start();
    }

    // Takes the toast away at once, without fading out.
    void remove() {
        // A toast that has already been replaced must not clear the pointers, since they now
        // belong to its successor.
        if (gOnScreen == this) {
            gOnScreen = nullptr;
            gUndo = nullptr;
        }
        // Hidden right away because deleteLater waits for the event loop.
        hide();
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget()) {
            if (event->type() == QEvent::Resize)
                place();
            // Content and overlays added later would cover the toast; raise it once they are in.
            else if (event->type() == QEvent::ChildAdded)
                QTimer::singleShot(0, this, [this] { raise(); });
        }
        return QWidget::eventFilter(watched, event);
    }

    // A theme installed while the toast shows.
    void changeEvent(QEvent *event) override {
        // The label is still null if a palette change arrives before the constructor has made it.
        if (event->type() == QEvent::PaletteChange && label_)
            recolour();
        QWidget::changeEvent(event);
    }

    // The toast stays for as long as the pointer rests on it; leaving starts the full duration
    // again, not the remainder.
    void enterEvent(QEnterEvent *) override { timer_.stop(); }

    void leaveEvent(QEvent *) override {
        if (!dismissing_)
            timer_.start(options_.duration);
    }

    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColorScheme &s = AppTheme::current().scheme();
        const QRectF card = QRectF(rect()).marginsRemoved(shadow_);
        AppTheme::paintRaisedShadow(p, card, kRadius, s, true);
        AppTheme::paintContinuous(p, card, kRadius, s.dark ? s.surfaceContainerHighest : s.surfaceContainerLowest,
                                  s.outlineVariant);
    }

private:
    // The toast at `progress` of its entrance: faded in, and slid down from a quarter of its
    // height above its place unless motion is reduced.
    void setProgress(qreal progress) {
        // Stored first, because place() reads it to work out the slide.
        progress_ = progress;
        opacity_->setOpacity(progress);
        place();
    }

    void recolour() {
        label_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::current().scheme().onSurface.name()));
    }

    void place() {
        QWidget *host = parentWidget();
        // Brings the layout up to date, so the size hints below match the current text and font.
        layout()->activate();
        const QSize room(shadow_.left() + shadow_.right(), shadow_.top() + shadow_.bottom());
        const int available = std::max(160, host->width() - 2 * kSideMargin);
        // As wide as the message on one line, up to the limit; a longer one wraps at the full width.
        const QMargins textMargins = label_->contentsMargins();
        const int oneLine =
            label_->fontMetrics().horizontalAdvance(label_->text()) + textMargins.left() + textMargins.right() + 1;
        // Swaps the label's own hint, which assumes wrapping, for its one-line width and takes off
        // the shadow. The card is then the smallest of this, 420 and the host's width less 32, the
        // last never taken as less than 160.
        const int natural = sizeHint().width() - label_->sizeHint().width() + oneLine - room.width();
        const int cardWidth = std::min({kMaxWidth, available, natural});
        const int width = cardWidth + room.width();
        const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
        const int cardHeight = height - room.height();
        // A card 48 high starts 12 above its place, is 6 above it at half progress and arrives at
        // 1.
        const qreal slide = AppTheme::reduceMotion(this) ? 0 : (1 - progress_) * cardHeight / 4.0;
        setGeometry((host->width() - width) / 2, kTop - shadow_.top() - qRound(slide), width, height);
    }

    ToastOptions options_;
    QMargins shadow_;
    QLabel *label_ = nullptr;
    QPushButton *action_ = nullptr;
    QShortcut *undoKey_ = nullptr;
    QGraphicsOpacityEffect *opacity_ = nullptr;
    QVariantAnimation *entrance_ = nullptr;
    QTimer timer_;
    qreal progress_ = 0;
    bool dismissing_ = false;
};

}  // namespace

// Without a host nothing happens, and a toast that is already showing stays.
void showToast(QWidget *context, const QString &message, const ToastOptions &options) {
    QWidget *host = WindowOverlay::hostOf(context);
    if (!host)
        return;
    // Removed at once, without a fade, so two toasts don't overlap. It clears both pointers, so it
    // has to come before they are set to the new toast.
    if (gOnScreen)
        gOnScreen->remove();
    auto *toast = new Toast(host, message, options);
    gOnScreen = toast;
    gUndo = options.undo && options.onAction ? toast : nullptr;
}

// Returns whether a toast took the undo; it is false when none offers one or when it is already
// fading out.
bool undoFromToast() {
    if (!gUndo || gUndo->dismissing())
        return false;
    gUndo->runAction();
    return true;
}

// There is one toast for the whole process, so a toast in another window counts as none here.
QWidget *currentToast(QWidget *context) {
    QWidget *host = WindowOverlay::hostOf(context);
    return gOnScreen && host && gOnScreen->parentWidget() == host ? gOnScreen.data() : nullptr;
}

}  // namespace pelto
