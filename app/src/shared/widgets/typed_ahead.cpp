/*
 * Balances key presses against growth of the field's text and finishes a shared future once none
 * are outstanding. keyDown raises the count, textChanged lowers it, and settled hands out the
 * future, which a timer ends if the text never catches up.
 */
#include "shared/widgets/typed_ahead.h"

#include <QKeyEvent>

namespace pelto {

TypedAhead::TypedAhead(QObject *parent) : QObject(parent) {
    limit_.setSingleShot(true);
    limit_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire up to 5 % early
    limit_.setInterval(kLimitMs);
    connect(&limit_, &QTimer::timeout, this, [this] {
        // Keys that never became text are written off, so they don't hold up the next submit.
        pending_ = 0;
        complete();
    });
}

// Anyone still waiting is released when the object goes away.
TypedAhead::~TypedAhead() { complete(); }

void TypedAhead::keyDown(const QKeyEvent &event) {
    if (event.type() != QEvent::KeyPress)
        return;  // key-down and key-repeat both arrive as presses
    const QString text = event.text();
    if (text.isEmpty())
        return;
    const char16_t first = text.at(0).unicode();
    if (first <= 31 || first == 127)
        return;
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return;
    ++pending_;
}

void TypedAhead::textChanged(const QString &text) {
    const std::optional<QString> before = lastText_;
    lastText_ = text;
    // The first text reported only sets the baseline to compare with.
    if (!before || *before == text || pending_ <= 0)
        return;
    const int grown = int(text.size() - before->size());
    // With 3 pending, "a" becoming "abc" leaves 1. A change that doesn't lengthen the text still
    // settles one key.
    pending_ = std::max(0, pending_ - std::max(1, grown));
    if (pending_ == 0)
        complete();
}

QFuture<void> TypedAhead::settled() {
    if (pending_ == 0) {
        QFutureInterface<void> done;
        done.reportStarted();
        done.reportFinished();
        return done.future();
    }
    // Later callers share the first one's future and its time limit, which they don't extend.
    if (!waiter_) {
        waiter_.emplace();
        waiter_->reportStarted();
        limit_.start();
    }
    return waiter_->future();
}

void TypedAhead::complete() {
    limit_.stop();
    if (!waiter_)
        return;
    waiter_->reportFinished();
    waiter_.reset();
}

}  // namespace pelto
