/*
 * Swaps pages in a stacked layout and fades between still pictures of them. push() and pop() both
 * go through transition(), which grabs the two pages, switches the layout at once and then lets
 * the animation drive the curtain above it. The real page change is therefore finished before the
 * fade starts, and the fade only affects what is painted.
 */
#include "shared/theme/fade_page_stack.h"

#include "shared/theme/app_theme.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVariantAnimation>

namespace pelto {

namespace {
// Share of the run given to the fade-out; the two pictures are never drawn together.
constexpr qreal kSplit = 0.3;
}

// Covers the stack during a change and paints the two pages' pictures over the theme's surface.
class FadePageStack::Curtain : public QWidget {
public:
    using QWidget::QWidget;
    QPixmap from, to;
    qreal t = 0;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), AppTheme::current().scheme().surface);
        if (t < kSplit) {
            p.setOpacity(outgoingOpacity(t));
            p.drawPixmap(0, 0, from);
        } else {
            p.setOpacity(incomingOpacity(t));
            p.drawPixmap(0, 0, to);
        }
    }
};

qreal FadePageStack::outgoingOpacity(qreal t) {
    if (t >= kSplit)
        return 0;
    // At t = 0.15 the phase is half done, InCubic gives 0.125 and the opacity is 0.875.
    return 1 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(std::clamp(t / kSplit, 0.0, 1.0));
}

qreal FadePageStack::incomingOpacity(qreal t) {
    if (t <= kSplit)
        return 0;
    // Rescales the remaining 0.7 to 0..1: t = 0.65 gives 0.5, which OutCubic lifts to 0.875.
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::clamp((t - kSplit) / (1 - kSplit), 0.0, 1.0));
}

FadePageStack::FadePageStack(QWidget *parent, int durationMs)
    : QWidget(parent), pages_(new QStackedLayout(this)), curtain_(new Curtain(this)),
      progress_(new QVariantAnimation(this)), durationMs_(durationMs) {
    pages_->setContentsMargins(0, 0, 0, 0);
    curtain_->hide();
    progress_->setStartValue(0.0);
    progress_->setEndValue(1.0);
    connect(progress_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        curtain_->t = v.toReal();
        curtain_->update();
    });
    connect(progress_, &QVariantAnimation::finished, this, [this] { curtain_->hide(); });
}

QWidget *FadePageStack::currentPage() const { return pages_->currentWidget(); }

int FadePageStack::depth() const { return pages_->count(); }

bool FadePageStack::transitioning() const { return curtain_->isVisible(); }

void FadePageStack::push(QWidget *page) {
    // Read before addWidget(), because the layout makes the first page added to it current.
    QWidget *from = currentPage();
    pages_->addWidget(page);
    transition(from, page, nullptr);
}

void FadePageStack::pop() {
    // The last page is never popped.
    if (depth() < 2)
        return;
    QWidget *top = currentPage();
    QWidget *below = pages_->widget(pages_->indexOf(top) - 1);
    transition(top, below, top);
}

void FadePageStack::transition(QWidget *from, QWidget *to, QWidget *removeAfter) {
    progress_->stop();
    const int duration = AppTheme::movement(this, durationMs_);
    if (from && duration > 0 && isVisible()) {
        // The pictures are copies, so the fade can outlive a popped page.
        curtain_->from = from->grab();
        pages_->setCurrentWidget(to);
        to->resize(size());
        curtain_->to = to->grab();
    }
    pages_->setCurrentWidget(to);
    if (removeAfter) {
        pages_->removeWidget(removeAfter);
        // removeWidget() doesn't delete the page; deferring that lets a page's own signal handler
        // call pop().
        removeAfter->deleteLater();
    }
    if (!from || duration == 0 || !isVisible()) {
        // Stopping a fade midway doesn't emit finished, so the curtain could still be showing
        // here.
        curtain_->hide();
        return;
    }
    curtain_->setGeometry(rect());
    curtain_->t = 0;
    curtain_->show();
    curtain_->raise();
    progress_->setDuration(duration);
    progress_->start();
}

}  // namespace pelto
