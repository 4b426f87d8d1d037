#pragma once
// The app's side of the bridge to the runner. The runner exports plain C entry points from its
// executable under fixed names; the app finds them by name in its own process, so an entry point
// that is missing only turns its feature off. Every request carries an id and the one reply
// callback, and is answered exactly once, later, possibly on another thread: the callback queues
// the reply to the UI thread, where it completes the request's task and frees the runner's buffers.
//
// Ownership across the bridge: argument memory belongs to the request's arena and is freed as soon
// as the entry point returns; the reply's error, JSON and bytes are the runner's `malloc` buffers,
// handed over with the call and freed here after reading, whatever the outcome.

#include <cstdint>
#include <functional>
#include <qcoro/qcorotask.h>

#include "shared/platform/native_arena.h"
#include "shared/platform/native_reply.h"

namespace pelto {

// The reply callback: (id, error or null, JSON text or null, bytes or null, number of bytes).
using NativeReplyCallback = void (*)(std::int64_t id, char *error, char *json, void *bytes, std::intptr_t length);
// A request entry point that takes nothing beyond the id and the reply callback.
using NativeRequestEntry = void (*)(std::int64_t id, NativeReplyCallback done);

class AppNative {
public:
    // Gets the id, the reply callback and the arena; converts its arguments into the arena and calls
    // the entry point before returning.
    using Body = std::function<void(std::int64_t id, NativeReplyCallback done, NativeArena &arena)>;

    // The process's own symbol table when it exports `name`, else null (the feature is off).
    static void *library(const char *name);
    // The exported symbol `name`, or null when the process lacks it.
    static void *symbol(const char *name);
    // The request entry point `name` without own arguments, or null when the process lacks it.
    static NativeRequestEntry request(const char *name);
    // One request: completes with the reply or fails with NativeCallException, or with what `body`
    // threw. Call on the UI thread.
    static QCoro::Task<NativeReply> call(Body body);
    // Runs `work` on the UI thread's event loop, later, whichever thread calls it; for the runner's
    // listener callbacks. Without an application object the work is dropped.
    static void toUiThread(std::function<void()> work);

private:
    static void replied(std::int64_t id, char *error, char *json, void *bytes, std::intptr_t length);
    static void settle(std::int64_t id, char *error, char *json, void *bytes, std::intptr_t length);
};

}  // namespace pelto
