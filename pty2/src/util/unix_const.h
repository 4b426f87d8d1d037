#pragma once

#include <cerrno>
#include <csignal>
#include <poll.h>

namespace pelto::pty2 {

// Signal, poll and error numbers the binding uses, as this platform's C library defines them.
struct UnixConst {
    int sigint = SIGINT;
    int sigterm = SIGTERM;
    int sighup = SIGHUP;
    int sigkill = SIGKILL;
    int sigusr1 = SIGUSR1;
    int sigusr2 = SIGUSR2;
    short pollin = POLLIN;
    short pollout = POLLOUT;
    short pollerr = POLLERR;
    short pollhup = POLLHUP;
    short pollnval = POLLNVAL;
    int eintr = EINTR;
    int eagain = EAGAIN;
};

inline constexpr UnixConst consts{};

// The most output the reader gathers into one batch.
inline constexpr int kPtyChunkSize = 81920;

}  // namespace pelto::pty2
