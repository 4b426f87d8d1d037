#pragma once
// The time limits of one network reply. Without them a model request whose connection stalls (a
// handshake that never completes, a server that reads the request and goes quiet, a stream that
// stops halfway) would wait until the user gave up, and the retry policy would never see the
// time-out it knows how to handle.

#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>

class QNetworkReply;

namespace pelto::llm {

// How long a reply may stall before it fails with HttpTimeoutError.
//
// `connect` runs from the moment a socket starts connecting until the request has gone out: the
// TCP and TLS handshakes and the writing of the request. 30 s: a reachable server completes both
// handshakes in well under a second, a slow mobile link in a few; a connection attempt that has
// not got through in 30 s is lost (the system's own SYN retries would go on for two minutes).
//
// `idle` bounds every other silence, each byte in either direction starting it afresh: waiting
// for a free connection, the wait for the response head, and each gap inside a streamed body.
// 10 minutes, the read limit the providers' own client libraries use. It has to be that long
// because the head of an answer that isn't streamed comes only once the whole answer is written,
// and a local model may take minutes over a long prompt before its first byte. A streamed answer
// from a hosted provider is never silent that long: the providers send keep-alive events (pings)
// through long reasoning pauses, so a stream that does go quiet for 10 minutes has stalled.
struct NetworkTimeouts {
    std::chrono::milliseconds connect = std::chrono::seconds(30);
    std::chrono::milliseconds idle = std::chrono::minutes(10);
};

// Watches a reply's progress signals and calls `onExpired` once, with the HttpTimeoutError to
// raise, when a limit runs out. The call comes from the event loop, never from inside the
// timer's own signal, so the owner may drop the deadline there.
class ReplyDeadline {
public:
    ReplyDeadline(QNetworkReply *reply, NetworkTimeouts timeouts, std::function<void(std::exception_ptr)> onExpired);
    ~ReplyDeadline();
    ReplyDeadline(const ReplyDeadline &) = delete;
    ReplyDeadline &operator=(const ReplyDeadline &) = delete;

    // No more limits: the reply ended or was stopped.
    void stop();

private:
    enum class Phase { connecting, idle };
    void restart(Phase phase);
    void expire();

    QString host_;
    NetworkTimeouts timeouts_;
    std::function<void(std::exception_ptr)> onExpired_;
    QTimer timer_;
    Phase phase_ = Phase::idle;
    bool stopped_ = false;
};

}  // namespace pelto::llm
