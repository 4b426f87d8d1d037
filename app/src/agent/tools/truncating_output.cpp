/*
 * Keeps the start and end of a command's output and drops the middle. Chunks fill head_ first and
 * then go to tail_, while written_ counts them all, so toString can tell how much is gone.
 * truncateOutputStart keeps only the end of a finished text.
 */
#include "agent/tools/truncating_output.h"

namespace pelto {

namespace {

// The last `length` characters of `text`, one fewer when they would begin with a low surrogate.
QString lastCharacters(const QString &text, qsizetype length) {
    if (text.size() <= length)
        return text;
    QString end = text.right(length);
    if (end.at(0).isLowSurrogate())
        end.remove(0, 1);
    return end;
}

}  // namespace

void TruncatingOutput::write(const QString &chunk) {
    if (chunk.isEmpty())
        return;
    written_ += chunk.size();
    QString rest = chunk;
    if (!headClosed_ && head_.size() < kHeadLength) {
        const qsizetype room = kHeadLength - head_.size();
        if (chunk.size() <= room) {
            head_ += chunk;
            return;
        }
        qsizetype take = room;
        if (chunk.at(take - 1).isHighSurrogate())
            --take;
        head_ += chunk.left(take);
        rest = chunk.mid(take);
        // The head stopped one short to keep a pair whole. Without this flag the next chunk would
        // fill that gap, ahead of text already in tail_.
        if (take < room)
            headClosed_ = true;
    }
    tail_ += rest;
    if (tail_.size() > kTailSlack)
        tail_ = lastCharacters(tail_, kTailLength);
}

QString TruncatingOutput::toString() const {
    if (written_ <= kHeadLength + kTailLength)
        return head_ + tail_;
    // For 20000 characters written, a head of 8000 and an end of 8000 leave 4000 out, including
    // those write already dropped.
    const QString end = lastCharacters(tail_, kTailLength);
    const qsizetype leftOut = written_ - head_.size() - end.size();
    return head_ + QStringLiteral("\n… (") + QString::number(leftOut) + QStringLiteral(" characters left out) …\n") +
           end;
}

QString truncateOutputStart(const QString &text, qint64 droppedBefore) {
    constexpr qsizetype kKept = TruncatingOutput::kHeadLength + TruncatingOutput::kTailLength;
    if (text.size() <= kKept && droppedBefore <= 0)
        return text;
    const QString end = text.size() <= kKept ? text : lastCharacters(text, kKept);
    return QStringLiteral("… (") + QString::number(std::max<qint64>(droppedBefore, 0) + text.size() - end.size()) +
           QStringLiteral(" earlier characters)\n") + end;
}

}  // namespace pelto
