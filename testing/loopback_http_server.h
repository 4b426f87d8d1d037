#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace testing_support {

// A request as the server received it; header names are lower case.
struct RecordedRequest {
    QByteArray method;
    QByteArray path;  // with the query
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// One piece of a streamed body, sent after waiting `delayMs` from the previous piece.
struct BodyChunk {
    QByteArray data;
    int delayMs = 0;
};

// A scripted answer. A body given as `chunks` is streamed with chunked transfer encoding, so a
// client sees each piece as it is sent; a plain `body` goes out with a content-length.
struct ScriptedResponse {
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QList<BodyChunk> chunks;
    bool streamed = false;           // true: use `chunks`
    bool closeAfter = false;         // close the connection once sent
    bool hangBeforeHeaders = false;  // read the request, then send nothing (a server that stalls)
    bool hangAfterHeaders = false;   // send the head, then nothing more (a stalled stream)
    bool hangAfterChunks = false;    // stream the chunks, then neither more nor the end (a stream
                                     // that stalls midway)

    static ScriptedResponse json(const QByteArray &body, int status = 200);
    static ScriptedResponse text(const QByteArray &body, int status = 200,
                                 const QByteArray &contentType = "text/plain");
    // A text/event-stream answer whose events are sent one by one, `delayMs` apart.
    static ScriptedResponse sse(const QList<QByteArray> &pieces, int delayMs = 0);
    ScriptedResponse &withHeader(const QByteArray &name, const QByteArray &value);
};

// An HTTP/1.1 server on 127.0.0.1 for tests of anything that talks HTTP: provider clients, web
// fetches, MCP over HTTP. Answers come from a queue of scripted responses or from a handler; every
// request is recorded.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const;
    QString baseUrl() const;  // http://127.0.0.1:<port>

    void enqueue(const ScriptedResponse &response);
    // Used when the queue is empty; without one, such a request gets a 404.
    void setHandler(std::function<ScriptedResponse(const RecordedRequest &)> handler);

    QList<RecordedRequest> requests() const { return requests_; }
    int openConnections() const;
    // Connections the client closed before the server had finished its answer.
    int connectionsClosedByClient() const { return closedByClient_; }
    int connectionsClosed() const { return closed_; }

signals:
    void requestReceived(const testing_support::RecordedRequest &request);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const ScriptedResponse &response);
    void sendNextChunk(QTcpSocket *socket);

    QTcpServer *server_ = nullptr;
    std::deque<ScriptedResponse> queue_;
    std::function<ScriptedResponse(const RecordedRequest &)> handler_;
    QList<RecordedRequest> requests_;
    QMap<QTcpSocket *, Connection *> connections_;
    int closedByClient_ = 0;
    int closed_ = 0;
};

}  // namespace testing_support
