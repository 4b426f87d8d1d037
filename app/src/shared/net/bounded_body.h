#pragma once
// Reading a network reply's body into memory without letting the server decide how much memory
// that takes: the body is taken in as it arrives, through a small read buffer, and the transfer is
// stopped the moment the limit is reached, which closes the connection. Whether a server that
// stops sending is given up on is the request's transfer time-out (see boundedRequest).

#include <QByteArray>
#include <QNetworkRequest>
#include <chrono>
#include <functional>

#include <QCoro/QCoroTask>

class QNetworkReply;

namespace pelto {

struct BoundedBody {
    QByteArray bytes;           // at most the limit
    bool reachedLimit = false;  // reading stopped at the limit; more may have followed
    bool dropped = false;       // the head said the body wasn't wanted, so none was read
};

// A request whose reply fails with OperationCanceledError when nothing arrives for `stall`: no
// connection, no head, or a gap between two pieces of the body.
QNetworkRequest boundedRequest(const QUrl &address, std::chrono::milliseconds stall);

// Reads `reply` (just sent) to its end, keeping at most `maxBytes` of its body. `wanted`, when
// given, sees the head before any piece of the body is taken; false stops the transfer there. The reply is left to the
// caller, finished, for its status, headers and error.
QCoro::Task<BoundedBody> readBoundedBody(QNetworkReply *reply, qint64 maxBytes,
                                         std::function<bool(const QNetworkReply &)> wanted = {});

}  // namespace pelto
