/*
 * Checks the loopback server with Qt's own HTTP client in the same thread, so waitUntil has to let
 * both sides make progress. The tests cover what is recorded of a request, the timing of streamed
 * pieces, the count of aborted streams, and the choice between handler and 404. Each test has its
 * own server, so queues and counters start empty.
 */
#include "testing/loopback_http_server.h"
#include "testing/wait.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

TEST(LoopbackHttpServer, RecordsRequestsAndStreamsPiecesAsSent) {
    LoopbackHttpServer server;
    server.enqueue(ScriptedResponse::json(R"({"ok":true})", 201));
    // Used by the second request, as the queue is served in order. The 150 ms before each piece
    // keep them from reaching the client together.
    server.enqueue(ScriptedResponse::sse({"data: one\n\n", "data: two\n\n", "data: [DONE]\n\n"}, 150));
    QNetworkAccessManager manager;

    QNetworkRequest first(QUrl(server.baseUrl() + "/v1/a?x=1"));
    first.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = manager.post(first, QByteArray(R"({"q":1})"));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    EXPECT_EQ(reply->readAll(), QByteArray(R"({"ok":true})"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].path, "/v1/a?x=1");
    EXPECT_EQ(server.requests()[0].headers.value("content-type"), "application/json");
    EXPECT_EQ(server.requests()[0].body, R"({"q":1})");

    QElapsedTimer clock;
    clock.start();
    QList<qint64> arrivals;
    QByteArray streamed;
    QNetworkReply *stream = manager.get(QNetworkRequest(QUrl(server.baseUrl() + "/stream")));
    QObject::connect(stream, &QNetworkReply::readyRead, [&] {
        streamed += stream->readAll();
        arrivals.append(clock.elapsed());
    });
    ASSERT_TRUE(waitUntil([&] { return stream->isFinished(); }));
    // Collects bytes that no readyRead call has taken yet; it adds nothing when all were read.
    streamed += stream->readAll();
    EXPECT_EQ(streamed, "data: one\n\ndata: two\n\ndata: [DONE]\n\n");
    ASSERT_GE(arrivals.size(), 3);  // each piece arrived on its own
    // Two gaps of 150 ms lie between the first and the last piece, about 300 ms; asking for 250
    // leaves room for timer and delivery jitter.
    EXPECT_GE(arrivals.last() - arrivals.first(), 250);
    reply->deleteLater();
    stream->deleteLater();
}

TEST(LoopbackHttpServer, SeesTheClientAbortAStream) {
    LoopbackHttpServer server;
    // The long delay leaves both pieces pending when the client aborts, which makes the server
    // count the answer as unfinished.
    server.enqueue(ScriptedResponse::sse({"data: a\n\n", "data: b\n\n"}, 2000));
    QNetworkAccessManager manager;
    QNetworkReply *stream = manager.get(QNetworkRequest(QUrl(server.baseUrl() + "/s")));
    // Aborting earlier could close the connection before the server had read the request, and then
    // no answer would be under way.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    stream->abort();
    EXPECT_TRUE(waitUntil([&] { return server.connectionsClosedByClient() == 1; }, 2000));
    // The disconnect handler drops the connection from the map before it raises the counter, so no
    // further wait is needed.
    EXPECT_EQ(server.openConnections(), 0);
    stream->deleteLater();
}

TEST(LoopbackHttpServer, UnscriptedRequestsGetA404OrTheHandler) {
    LoopbackHttpServer server;
    QNetworkAccessManager manager;
    QNetworkReply *missing = manager.get(QNetworkRequest(QUrl(server.baseUrl() + "/none")));
    ASSERT_TRUE(waitUntil([&] { return missing->isFinished(); }));
    EXPECT_EQ(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    // The handler is installed only after the first request got its 404. Nothing is queued, so the
    // next request reaches the handler.
    server.setHandler([](const RecordedRequest &r) { return ScriptedResponse::text("echo " + r.path); });
    QNetworkReply *echo = manager.get(QNetworkRequest(QUrl(server.baseUrl() + "/p")));
    ASSERT_TRUE(waitUntil([&] { return echo->isFinished(); }));
    EXPECT_EQ(echo->readAll(), "echo /p");
    missing->deleteLater();
    echo->deleteLater();
}

}  // namespace
