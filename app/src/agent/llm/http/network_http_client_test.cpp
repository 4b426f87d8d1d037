// The platform client's time limits against a loopback server that stalls in each way a real one
// can: before its head, after it, and halfway through a streamed body.
#include "agent/llm/http/network_http_client.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <gtest/gtest.h>

#include "agent/llm/http/http_errors.h"
#include "testing/loopback_http_server.h"
#include "testing/wait.h"

using namespace pelto::llm;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;
using testing_support::waitUntil;
using namespace std::chrono_literals;

namespace {

struct Result {
    QByteArray body;  // what arrived before the end or the failure
    std::exception_ptr failure;
    qint64 elapsedMs = 0;
};

QCoro::Task<Result> fetch(HttpClient &client, QString url) {
    Result result;
    QElapsedTimer clock;
    clock.start();
    try {
        HttpRequest request;
        request.url = QUrl(url);
        HttpResponse response = co_await client.send(std::move(request));
        for (auto it = co_await response.body.begin(); it != response.body.end(); co_await ++it)
            result.body += *it;
    } catch (...) {
        result.failure = std::current_exception();
    }
    result.elapsedMs = clock.elapsed();
    co_return result;
}

QString timeoutMessage(const std::exception_ptr &failure) {
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const HttpTimeoutError &e) {
        return e.message();
    } catch (...) {
    }
    return {};
}

ScriptedResponse stalling(ScriptedResponse response, bool ScriptedResponse::*stall) {
    response.*stall = true;
    return response;
}

}  // namespace

TEST(NetworkHttpClient, StalledRepliesFailWithATimeOutOnceTheIdleLimitPasses) {
    LoopbackHttpServer server;
    NetworkHttpClient client(NetworkTimeouts{5s, 600ms});
    const QList<QByteArray> events = {"data: {\"type\":\"ping\"}\n\n", "data: {\"type\":\"message_start\"}\n\n"};
    struct Case {
        const char *name;
        ScriptedResponse response;
        QByteArray arrived;
    };
    const Case cases[] = {
        {"no answer at all", stalling(ScriptedResponse::sse({}), &ScriptedResponse::hangBeforeHeaders), ""},
        {"the head, then nothing", stalling(ScriptedResponse::sse({}), &ScriptedResponse::hangAfterHeaders), ""},
        {"some events, then nothing", stalling(ScriptedResponse::sse(events), &ScriptedResponse::hangAfterChunks),
         events.join()},
        {"events 100 ms apart, then nothing",
         stalling(ScriptedResponse::sse(events, 100), &ScriptedResponse::hangAfterChunks), events.join()},
    };
    int stalls = 0;
    for (const Case &c : cases) {
        server.enqueue(c.response);
        const Result result = runTask(fetch(client, server.baseUrl() + "/v1/messages"), 10000);
        EXPECT_EQ(timeoutMessage(result.failure), "127.0.0.1 sent nothing for 0.6 s.") << c.name;
        EXPECT_EQ(result.body, c.arrived) << c.name;
        EXPECT_GE(result.elapsedMs, 550) << c.name;
        EXPECT_LT(result.elapsedMs, 5000) << c.name;  // the connect limit, and far below the default idle one
        // The stalled connection is closed, not left to the server.
        ++stalls;
        EXPECT_TRUE(waitUntil([&] { return server.connectionsClosedByClient() == stalls; }, 2000)) << c.name;
    }
}

TEST(NetworkHttpClient, TheIdleLimitCountsSilenceNotTheWholeAnswer) {
    LoopbackHttpServer server;
    NetworkHttpClient client(NetworkTimeouts{5s, 1s});
    // Twelve pieces 150 ms apart: no gap comes near the limit, the whole answer takes almost twice it.
    QList<QByteArray> pieces;
    for (int i = 0; i < 12; ++i)
        pieces.append("data: {\"n\":" + QByteArray::number(i) + "}\n\n");
    server.enqueue(ScriptedResponse::sse(pieces, 150));
    const Result result = runTask(fetch(client, server.baseUrl() + "/v1/messages"), 10000);
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.body, pieces.join());
    EXPECT_GT(result.elapsedMs, 1500);
}

TEST(NetworkHttpClient, AHandshakeThatNeverCompletesFailsWithinTheConnectLimit) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    // The loopback server speaks plain HTTP: it takes the TLS greeting for the start of a request
    // and waits for the rest, so the handshake stalls with the connection open.
    LoopbackHttpServer server;
    NetworkHttpClient client(NetworkTimeouts{300ms, 1min});
    const Result result =
        runTask(fetch(client, QStringLiteral("https://127.0.0.1:%1/v1/messages").arg(server.port())), 10000);
    EXPECT_EQ(timeoutMessage(result.failure), "No connection to 127.0.0.1 within 0.3 s.");
    EXPECT_GE(result.elapsedMs, 250);
    EXPECT_LT(result.elapsedMs, 5000);
    EXPECT_TRUE(server.requests().isEmpty());
}
