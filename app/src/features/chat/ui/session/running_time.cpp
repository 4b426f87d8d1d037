/*
 * Paints a process's elapsed time and exit code as a mouse-transparent label. A one-second timer
 * drives it: each tick checks whether the process still runs, then asks for a new size and a
 * repaint. The text is not stored but worked out from the process whenever size or paint needs it.
 */
#include "features/chat/ui/session/running_time.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <chrono>
#include <cmath>

#include "features/chat/ui/transcript/reasoning_view.h"
#include "shared/theme/tabular_text.h"

namespace pelto {

RunningTime::RunningTime(std::shared_ptr<tools::BackgroundProcess> process, TextStyle style, QWidget *parent)
    : QWidget(parent), style_(std::move(style)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &RunningTime::tick);
    // Comes last because it may start the timer, which needs its interval and connection first.
    setProcess(std::move(process));
}

void RunningTime::setProcess(std::shared_ptr<tools::BackgroundProcess> process) {
    process_ = std::move(process);
    check();
    updateGeometry();
    update();
}

void RunningTime::check() {
    const bool running = process_ && process_->isRunning();
    // An active timer is left alone, as starting it again would restart its current second.
    if (running && !timer_.isActive())
        timer_.start();
    else if (!running)
        timer_.stop();
}

void RunningTime::tick() {
    ++ticks_;
    check();
    updateGeometry();
    update();
}

QString RunningTime::text() const {
    if (!process_)
        return {};
    const QDateTime end = process_->endedAt().value_or(QDateTime::currentDateTime());
    // If the clock was set back, the end can precede the start; the time then reads as zero.
    const qint64 ms = std::max<qint64>(0, process_->startedAt().msecsTo(end));
    QString shown = formatDuration(std::chrono::milliseconds(ms));
    if (const std::optional<int> code = process_->exitCode())
        shown += QStringLiteral(" · ") + QString::number(*code);
    return shown;
}

QColor RunningTime::colour() const {
    const std::optional<int> code = process_ ? process_->exitCode() : std::nullopt;
    return code && *code != 0 ? AppTheme::current().scheme().error : style_.color;
}

QSize RunningTime::sizeHint() const {
    // Rounded up so that a fractional text width is not cut off.
    return {int(std::ceil(TabularText(style_).width(text()))), int(std::ceil(QFontMetricsF(style_.font).height()))};
}

void RunningTime::paintEvent(QPaintEvent *) {
    TextStyle style = style_;
    style.color = colour();
    const TabularText text(style);
    const QFontMetricsF metrics(style.font);
    QPainter painter(this);
    // Drawing starts from the baseline, so the ascent is added to the centred top edge.
    text.draw(painter, QPointF(0, std::round((height() - metrics.height()) / 2 + metrics.ascent())), this->text());
}

}  // namespace pelto
