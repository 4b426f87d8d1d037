#include "shared/widgets/web_image_fetch.h"

#include "testing/loopback_http_server.h"
#include "testing/wait.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

using namespace pelto;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;
using testing_support::waitUntil;

namespace {

ScriptedResponse image(int size) { return ScriptedResponse::text(QByteArray(size, 'i'), 200, "image/png"); }

// A body without announced length, sent in pieces at once. `extra` bytes past them come with a
// last piece that would follow only after a minute, so the server is still sending when a capped
// client gives up.
ScriptedResponse chunked(int pieces, int pieceSize, int extra = 0) {
    ScriptedResponse response;
    response.streamed = true;
    for (int i = 0; i < pieces; ++i)
        response.chunks.append({QByteArray(pieceSize, 'p'), 0});
    if (extra > 0) {
        response.chunks.append({QByteArray(extra, 'x'), 0});
        response.chunks.append({QByteArray("late"), 60000});
    }
    return response;
}

ScriptedResponse headOnly(qint64 announced) {
    ScriptedResponse response;
    response.hangAfterHeaders = true;
    response.headers.append({"content-length", QByteArray::number(announced)});
    return response;
}

// Every way a fetch ends, at a cap of 1,000 bytes: the bytes up to the cap arrive whole, one byte
// more (announced or received) stops the transfer and closes the connection, and each failure says
// what went wrong in one sentence.
TEST(WebImageFetch, EndsWithTheWholeBodyOrOneSentence) {
    WebImageLimits limits;
    limits.maxBytes = 1000;
    limits.stall = std::chrono::milliseconds(300);
    struct Case {
        const char *name;
        ScriptedResponse response;
        qint64 bytes;           // the body's size when it arrives
        const char *failure;    // otherwise the start of the sentence
        bool closesConnection;  // checked where the server still has more to send
    };
    const char *tooLarge = "The image at %1 is larger than 1000 B, so its download was stopped.";
    const QList<Case> cases = {
        {"announced, at the cap", image(1000), 1000, nullptr, false},
        {"announced, one past", image(1001), 0, tooLarge, false},
        {"announced past, nothing sent after the head", headOnly(1001), 0, tooLarge, true},
        {"chunked, at the cap", chunked(10, 100), 1000, nullptr, false},
        {"chunked, one past", chunked(10, 100, 1), 0, tooLarge, true},
        {"stalled under the cap", headOnly(500), 0, "The server stopped sending the image at %1.", true},
        {"empty", ScriptedResponse::text({}, 200, "image/png"), 0, "The image at %1 is empty.", false},
        {"not found", ScriptedResponse::text("gone", 404), 0, "Could not fetch the image at %1: ", false},
    };
    for (const Case &c : cases) {
        LoopbackHttpServer server;
        server.enqueue(c.response);
        QNetworkAccessManager network;
        const QUrl address(server.baseUrl() + QStringLiteral("/picture.png"));
        const WebImageFetch fetched = runTask(fetchWebImage(network, address, limits));
        if (!c.failure) {
            EXPECT_TRUE(fetched.ok()) << c.name << ": " << fetched.failure.toStdString();
            EXPECT_EQ(fetched.bytes.size(), c.bytes) << c.name;
        } else {
            EXPECT_TRUE(fetched.failure.startsWith(QString::fromUtf8(c.failure).arg(address.toDisplayString())))
                << c.name << ": " << fetched.failure.toStdString();
            EXPECT_TRUE(fetched.bytes.isEmpty()) << c.name;
        }
        if (c.closesConnection)
            EXPECT_TRUE(waitUntil([&server] { return server.connectionsClosedByClient() == 1; })) << c.name;
    }
}

}  // namespace
