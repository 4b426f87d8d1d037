#pragma once
// Runs `work(i)` for each i below `count` on up to `threads` threads, the caller's among them, and
// returns when all are done. Items are handed out one at a time, so uneven items share out evenly;
// `work` must not throw. Each item runs once, in no set order, so results go to slots of their own.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace pelto {

template <typename Work>
void parallelFor(std::size_t count, std::size_t threads, const Work &work) {
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    threads = std::min(threads, count);
    std::vector<std::jthread> helpers;
    helpers.reserve(threads);
    // Where the system gives no more threads, the items share out among those there are.
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(worker);
        } catch (const std::system_error &) {
            break;
        }
    }
    worker();
    for (std::jthread &helper : helpers)
        helper.join();
}

// As parallelFor, for `work` that may throw: every item still runs, and once all are done the
// failure of the first item that failed is thrown again.
template <typename Work>
void parallelForThrowing(std::size_t count, std::size_t threads, const Work &work) {
    std::vector<std::exception_ptr> failures(count);
    parallelFor(count, threads, [&](std::size_t i) {
        try {
            work(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// The machine's cores, at least one.
inline std::size_t coreCount() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace pelto
