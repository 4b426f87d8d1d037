/*
 * Serves scripted HTTP answers on a loopback port, driven by Qt's event loop. Bytes arriving on a
 * socket collect in its Connection until a whole request is there; the request is then recorded
 * and answered from the queue, the handler or a fallback 404. Plain answers go out in one write,
 * while streamed ones are sent piece by piece, with timers between them. The answering flag ties
 * reading and sending together: while it is set, new bytes are only buffered, and the end of a
 * stream picks them up again.
 */
#include "testing/loopback_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testing_support {

// State of one open socket, owned by the connections_ map through a raw pointer. It is freed when
// the socket disconnects or when the server is destroyed.
struct LoopbackHttpServer::Connection {
    QByteArray buffer;
    bool answering = false;    // a response is being sent
    QList<BodyChunk> pending;  // streamed pieces still to send
    bool closeAfter = false;
    bool hangAtEnd = false;  // the stream is never ended
    // Set once an answer has stalled for good. It lets the disconnect handler count the answer as
    // unfinished although no pieces are pending.
    bool hanging = false;
    QPointer<QTimer> timer;
};

ScriptedResponse ScriptedResponse::json(const QByteArray &body, int status) {
    return text(body, status, "application/json");
}

ScriptedResponse ScriptedResponse::text(const QByteArray &body, int status, const QByteArray &contentType) {
    ScriptedResponse r;
    r.status = status;
    r.reason = status == 200 ? QByteArray("OK") : QByteArray("Status");
    r.body = body;
    r.headers.append(qMakePair(QByteArray("content-type"), contentType));
    return r;
}

// The delay applies before the first piece as well: three pieces at 150 ms leave about 150, 300
// and 450 ms after the head.
ScriptedResponse ScriptedResponse::sse(const QList<QByteArray> &pieces, int delayMs) {
    ScriptedResponse r;
    r.streamed = true;
    r.headers.append(qMakePair(QByteArray("content-type"), QByteArray("text/event-stream")));
    r.headers.append(qMakePair(QByteArray("cache-control"), QByteArray("no-cache")));
    for (const QByteArray &piece : pieces)
        r.chunks.append({piece, delayMs});
    return r;
}

ScriptedResponse &ScriptedResponse::withHeader(const QByteArray &name, const QByteArray &value) {
    headers.append(qMakePair(name, value));
    return *this;
}

LoopbackHttpServer::LoopbackHttpServer(QObject *parent) : QObject(parent), server_(new QTcpServer(this)) {
    // Port 0 lets the system pick a free port, so several servers can run at once; port() reports
    // the one chosen.
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        // The sockets belong to server_ and outlive this loop, so their signals are detached
        // before the state that the slots would look up is freed.
        it.key()->disconnect(this);
        delete it.value();
    }
}

quint16 LoopbackHttpServer::port() const { return server_->serverPort(); }

QString LoopbackHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void LoopbackHttpServer::enqueue(const ScriptedResponse &response) { queue_.push_back(response); }

void LoopbackHttpServer::setHandler(std::function<ScriptedResponse(const RecordedRequest &)> handler) {
    handler_ = std::move(handler);
}

int LoopbackHttpServer::openConnections() const { return static_cast<int>(connections_.size()); }

void LoopbackHttpServer::onNewConnection() {
    // One newConnection signal may stand for several waiting sockets, so the loop drains them all.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        connections_.insert(socket, new Connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Taking the entry out of the map makes later lookups for this socket return null,
            // which respond() and the chunk timer treat as a closed connection.
            Connection *c = connections_.take(socket);
            if (c) {
                ++closed_;
                // A finished answer has cleared answering, so a client that closes an idle
                // connection adds to closed_ alone. Pieces still pending or a deliberate stall
                // mean that the answer was cut short.
                if (c->answering && (!c->pending.isEmpty() || c->hanging))
                    ++closedByClient_;
                if (c->timer)
                    c->timer->stop();
                delete c;
            }
            // The socket is still emitting this signal, so its deletion waits for the event loop.
            socket->deleteLater();
        });
    }
}

static int findHeaderEnd(const QByteArray &buffer) { return buffer.indexOf("\r\n\r\n"); }

void LoopbackHttpServer::onReadyRead(QTcpSocket *socket) {
    Connection *c = connections_.value(socket);
    if (!c)
        return;
    c->buffer += socket->readAll();
    // Takes one request per pass, so requests sent back to back are answered in order. Nothing is
    // removed from the buffer until a request is complete; an incomplete one is parsed again from
    // its start when more bytes come.
    while (!c->answering) {
        const int headerEnd = findHeaderEnd(c->buffer);
        if (headerEnd < 0)
            return;
        RecordedRequest request;
        // Splitting at the newline leaves a carriage return on each line, which the trimming below
        // removes.
        const QList<QByteArray> lines = c->buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const int bodyStart = headerEnd + 4;
        if (request.headers.value("transfer-encoding").toLower() == "chunked") {
            // Decode a chunked request body; wait for more bytes when it is incomplete.
            int pos = bodyStart;
            QByteArray body;
            bool complete = false;
            while (true) {
                const int lineEnd = c->buffer.indexOf("\r\n", pos);
                if (lineEnd < 0)
                    break;
                bool ok = false;
                // The size is hexadecimal and anything after a semicolon is ignored: "1a;x" gives
                // 26.
                const int size = c->buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toInt(&ok, 16);
                if (!ok)
                    break;
                // A chunk counts only when its data and the line break after it have arrived,
                // hence the second 2.
                if (c->buffer.size() < lineEnd + 2 + size + 2)
                    break;
                body += c->buffer.mid(lineEnd + 2, size);
                pos = lineEnd + 2 + size + 2;
                if (size == 0) {
                    complete = true;
                    break;
                }
            }
            if (!complete)
                return;
            request.body = body;
            c->buffer.remove(0, pos);
        } else {
            // A request without a content-length has length 0 and is complete at the blank line.
            const int length = request.headers.value("content-length", "0").toInt();
            if (c->buffer.size() < bodyStart + length)
                return;
            request.body = c->buffer.mid(bodyStart, length);
            c->buffer.remove(0, bodyStart + length);
        }
        // Recorded before the answer is chosen, so a handler or a slot on the signal already finds
        // this request in requests().
        requests_.append(request);
        emit requestReceived(request);
        ScriptedResponse response;
        if (!queue_.empty()) {
            response = queue_.front();
            queue_.pop_front();
        } else if (handler_) {
            response = handler_(request);
        } else {
            response = ScriptedResponse::text("no scripted response", 404);
        }
        respond(socket, response);
    }
}

void LoopbackHttpServer::respond(QTcpSocket *socket, const ScriptedResponse &response) {
    Connection *c = connections_.value(socket);
    if (!c)
        return;
    if (response.hangBeforeHeaders) {
        c->answering = true;
        c->hanging = true;
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " " + response.reason + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // A streamed body is framed by its chunks and a plain one by its length. A plain answer that
    // stalls after the head announces no length, since no body will follow.
    if (response.streamed)
        head += "transfer-encoding: chunked\r\n";
    else if (!response.hangAfterHeaders)
        head += "content-length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (response.closeAfter)
        head += "connection: close\r\n";
    head += "\r\n";
    c->answering = true;
    c->closeAfter = response.closeAfter;
    if (response.hangAfterHeaders) {
        c->hanging = true;
        socket->write(head);
        return;
    }
    if (!response.streamed) {
        socket->write(head + response.body);
        // Cleared as soon as the bytes are handed to the socket, so the loop in onReadyRead can go
        // on with the next buffered request.
        c->answering = false;
        if (c->closeAfter)
            socket->disconnectFromHost();
        return;
    }
    socket->write(head);
    socket->flush();
    c->pending = response.chunks;
    c->hangAtEnd = response.hangAfterChunks;
    sendNextChunk(socket);
}

void LoopbackHttpServer::sendNextChunk(QTcpSocket *socket) {
    Connection *c = connections_.value(socket);
    if (!c)
        return;
    // Frames a piece as its size in hexadecimal, a line break, the data and another line break:
    // the 11 bytes of "data: one\n\n" are preceded by "b". Empty pieces are skipped, because a
    // chunk of size zero would end the body.
    auto writeChunk = [socket](const BodyChunk &chunk) {
        if (!chunk.data.isEmpty())
            socket->write(QByteArray::number(chunk.data.size(), 16) + "\r\n" + chunk.data + "\r\n");
    };
    while (!c->pending.isEmpty() && c->pending.first().delayMs <= 0)
        writeChunk(c->pending.takeFirst());
    if (c->pending.isEmpty() && c->hangAtEnd) {
        socket->flush();
        c->hanging = true;
        return;
    }
    if (c->pending.isEmpty()) {
        socket->write("0\r\n\r\n");
        socket->flush();
        // Must be cleared before onReadyRead is called below, whose loop runs only while no answer
        // is under way. That call serves a request which arrived during the stream and would
        // otherwise wait for further bytes.
        c->answering = false;
        if (c->closeAfter)
            socket->disconnectFromHost();
        else if (!c->buffer.isEmpty())
            onReadyRead(socket);
        return;
    }
    socket->flush();
    // The socket is the parent, so a waiting timer is destroyed along with it.
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    c->timer = timer;
    connect(timer, &QTimer::timeout, this, [this, socket, timer, writeChunk] {
        timer->deleteLater();
        Connection *conn = connections_.value(socket);
        if (!conn || conn->pending.isEmpty())
            return;
        // This piece has served its delay, so it is written here; left in the list, sendNextChunk
        // would wait for it again.
        writeChunk(conn->pending.takeFirst());
        sendNextChunk(socket);
    });
    timer->start(c->pending.first().delayMs);
}

}  // namespace testing_support
