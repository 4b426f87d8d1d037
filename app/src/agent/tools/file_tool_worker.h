#pragma once
// Runs a file tool's disk work (reading files, matching edits, applying hunks) on a thread of its
// own, so a slow disk or a long match never holds up the caller's thread. A refusal the work
// throws comes back as the same FileToolError with its sentence for the model.

#include "agent/tools/file_tool_error.h"
#include "shared/core/result.h"
#include "shared/core/stoppable_worker.h"

#include <QString>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

namespace pelto::tools {

// Long enough for a loose match over the largest file a tool reads whole.
inline constexpr std::chrono::seconds fileToolWorkLimit{120};

template <typename T>
QCoro::Task<T> runFileToolWork(std::function<T()> work) {
    using Outcome = Result<T, QString>;
    std::function<Outcome(const StopToken &)> guarded = [work = std::move(work)](const StopToken &) {
        try {
            return Outcome::success(work());
        } catch (const FileToolError &error) {
            return Outcome::failure(error.message());
        }
    };
    QCoro::Task<Outcome> running = runStoppable<Outcome>(std::move(guarded), std::nullopt, fileToolWorkLimit);
    Outcome outcome = co_await running;
    if (!outcome)
        throw FileToolError(outcome.error());
    co_return std::move(outcome).value();
}

}  // namespace pelto::tools
