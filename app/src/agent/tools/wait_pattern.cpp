#include "agent/tools/wait_pattern.h"

#include "agent/tools/grep_matcher.h"
#include "shared/core/stoppable_worker.h"

namespace pelto::tools {

namespace {

// Ordinary patterns over the 2 MiB a command keeps take a few thousand steps; a million is far past
// them and still ends within a fraction of a second.
constexpr uint32_t kMatchLimit = 1'000'000;

GrepPatternOptions patternOptions() {
    GrepPatternOptions options;
    options.matchLimit = kMatchLimit;
    return options;
}

}  // namespace

std::shared_ptr<const WaitPattern> WaitPattern::compile(const QString &pattern, QString *errorMessage) {
    if (!GrepMatcher::compile(pattern, patternOptions(), errorMessage))
        return nullptr;
    return std::shared_ptr<const WaitPattern>(new WaitPattern(pattern));
}

QCoro::Task<WaitPattern::Outcome> WaitPattern::searchIn(QString text) const {
    // A matcher belongs to one thread, so the worker compiles its own.
    std::function<Outcome(const StopToken &)> work = [pattern = pattern_, text = std::move(text)](const StopToken &) {
        QString ignored;
        const std::unique_ptr<GrepMatcher> matcher = GrepMatcher::compile(pattern, patternOptions(), &ignored);
        if (!matcher)
            return Outcome::none;
        const QByteArray bytes = text.toUtf8();
        GrepMatchSpan span;
        switch (matcher->find(bytes, 0, span)) {
        case GrepMatcher::Outcome::found:
            return Outcome::found;
        case GrepMatcher::Outcome::none:
            return Outcome::none;
        case GrepMatcher::Outcome::limitReached:
            break;
        }
        return Outcome::tooSlow;
    };
    try {
        QCoro::Task<Outcome> running = runStoppable<Outcome>(std::move(work), std::nullopt, std::chrono::seconds(10));
        co_return co_await running;
    } catch (const IsolateStoppedError &) {
        co_return Outcome::tooSlow;
    }
}

QString WaitPattern::tooSlowText() {
    return QStringLiteral(
        "waitFor took too long to search the output (the pattern backtracks too much), so the read stopped; use a "
        "simpler pattern, for example a plain word of the line you wait for.");
}

}  // namespace pelto::tools
