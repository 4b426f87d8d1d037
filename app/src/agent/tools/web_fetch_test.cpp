/*
 * Fetches pages from a scripted web on a loopback server and compares the JSON that comes back.
 * The server stands in as the HTTP proxy, so each request carries its whole URL, and `answer`
 * picks the response by comparing that URL with the addresses it knows. The fixture's `fetch`
 * hands its current `options` to `fetchUrl`, so a test that needs another wait or a compressed
 * body has to set it before the call. The same-site rule is tested alone, without a server.
 */
#include "agent/tools/web_fetch.h"

#include "testing/loopback_http_server.h"
#include "testing/wait.h"

#include <QFile>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::tools;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;
using testing_support::runTask;
using testing_support::ScriptedResponse;

namespace {

// The same figure as the default of `WebFetchLimits::maxBytes`, 5,242,880 bytes. The fixture
// leaves that limit alone, so a change there has to be made here too.
constexpr qint64 kCap = 5 * 1024 * 1024;

ScriptedResponse redirect(int status, const QByteArray &location) {
    ScriptedResponse response = ScriptedResponse::text("moved", status);
    response.reason = "Moved";
    return response.withHeader("Location", location);
}

// Clears the headers `text` came with, so `contentType` is the one type declared. An empty one
// adds no header, which leaves the fetch to judge the body by its content.
ScriptedResponse typed(const QByteArray &body, const QByteArray &contentType) {
    ScriptedResponse response = ScriptedResponse::text(body);
    response.headers.clear();
    if (!contentType.isEmpty())
        response.headers.append({QByteArray("Content-Type"), contentType});
    return response;
}

// Sends the body in pieces without announcing its length. Pieces are 256 KiB: 5 MiB makes 20 of
// them, and 10 bytes more make a 21st that holds just those 10, since `mid` stops at the end.
ScriptedResponse chunked(const QByteArray &body, const QByteArray &contentType) {
    ScriptedResponse response;
    response.streamed = true;
    response.headers.append({QByteArray("Content-Type"), contentType});
    for (qsizetype at = 0; at < body.size(); at += 256 * 1024)
        response.chunks.append({body.mid(at, 256 * 1024), 0});
    return response;
}

QByteArray gzipped(const QByteArray &bytes) {
    QProcess gzip;
    gzip.start("gzip", {"-c", "-1"});
    gzip.write(bytes);
    // gzip finishes once its input ends. With the channel left open it would wait for more, and
    // the next line would last its full 60 seconds.
    gzip.closeWriteChannel();
    gzip.waitForFinished(60000);
    return gzip.readAllStandardOutput();
}

// A few sites behind one server that the fetch reaches as its HTTP proxy, so every host name of a
// test lands here whatever its port.
class SiteFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A client asks an HTTP proxy for the whole URL, not just a path, so `path` holds scheme,
        // host and port here and `answer` can tell the sites apart.
        server.setHandler([this](const RecordedRequest &request) { return answer(QString::fromLatin1(request.path)); });
        options.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", server.port());
        // Keeps the stall tests short. Their expected messages name this one second, so the two
        // have to change together.
        options.limits.wait = std::chrono::seconds(1);
    }

    // Compares whole URLs, port included, and ends in a 404 for an address it doesn't list. A
    // redirect resolved wrongly therefore gives an error in place of the expected page.
    ScriptedResponse answer(const QString &url) {
        if (url == "http://www.site.test/start")
            return redirect(301, "http://site.test:8081/landing");
        if (url == "http://site.test:8081/landing")
            return typed(
                "<html><head><title>Landing &amp; more</title></head><body><p>Welcome "
                "<a href=\"../guide\">guide</a></p></body></html>",
                "text/html; charset=utf-8");
        if (url == "http://www.site.test/sub")
            return redirect(302, "http://docs.site.test/page");
        if (url == "http://site.test/elsewhere")
            return redirect(307, "mailto:someone@site.test");
        // The last path segment counts the redirects still to come: `/hop/10` leads to `/hop/9`
        // and on to `/hop/0`, ten in all, which is the limit, and `/hop/11` needs one more. The
        // targets are bare paths, so each has to be resolved against the address that sent it.
        if (url.startsWith("http://site.test/hop/")) {
            const int left = url.section('/', -1).toInt();
            return left == 0 ? typed("arrived", "text/plain") : redirect(302, "/hop/" + QByteArray::number(left - 1));
        }
        if (url == "http://site.test/no-location") {
            ScriptedResponse response = typed("Found, but nowhere else", "text/plain");
            response.status = 302;
            response.reason = "Found";
            return response;
        }
        if (url == "http://site.test/missing") {
            ScriptedResponse response = typed("gone", "text/html");
            response.status = 404;
            response.reason = "Not Found";
            return response;
        }
        if (url == "http://site.test/teapot") {
            ScriptedResponse response = typed("", "text/plain");
            response.status = 418;
            response.reason = "";
            return response;
        }
        if (url == "http://site.test/png")
            return typed("\x89PNG", "image/png");
        if (url == "http://site.test/ld")
            return typed(" {\"@type\": \"Thing\"} ", "application/ld+json");
        if (url == "http://site.test/svg")
            return typed("<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml; charset=utf-8");
        if (url == "http://site.test/js")
            return typed("let x = 1;", "application/javascript");
        // This body and the next declare no type and start with whitespace, so telling markup from
        // JSON can't rest on the very first byte. The markup becomes plain text; the JSON is just
        // trimmed.
        if (url == "http://site.test/untyped-html")
            return typed("  \n <p>Hello <b>there</b></p>", "");
        if (url == "http://site.test/untyped-json")
            return typed("\n {\"a\": 1}\n", "");
        if (url == "http://site.test/latin1")
            return typed("caf\xe9 cr\xe8me", "text/plain; charset=ISO-8859-1");
        if (url == "http://site.test/cp1252")
            return typed("\x93quoted\x94 \x80 caf\xe9", "text/plain; charset=\"windows-1252\"");
        if (url == "http://site.test/sjis")
            return typed("\x93\xfa\x96\x7b", "text/plain; charset=Shift_JIS");
        if (url == "http://site.test/bogus-charset")
            return typed("caf\xc3\xa9 \xff", "text/plain; charset=no-such-set");
        // Three bodies around the cap: full with a known length, full in pieces, and 10 bytes
        // over. They are ASCII, so bytes and characters count the same and `totalLength` can be
        // compared with `kCap`.
        if (url == "http://site.test/exact")
            return typed(QByteArray(kCap, 'a'), "text/plain");
        if (url == "http://site.test/exact-chunked")
            return chunked(QByteArray(kCap, 'a'), "text/plain");
        if (url == "http://site.test/over")
            return chunked(QByteArray(kCap + 10, 'a'), "text/plain");
        if (url == "http://site.test/bomb") {
            ScriptedResponse response = typed(bomb, "text/plain");
            return response.withHeader("Content-Encoding", "gzip");
        }
        if (url == "http://site.test/long")
            return typed(QByteArray(250000, 'x'), "text/plain");
        if (url == "http://site.test/stall-head") {
            ScriptedResponse response;
            response.hangBeforeHeaders = true;
            return response;
        }
        // Answers the head and one piece in time, then falls silent, so it's the wait between
        // pieces that runs out.
        if (url == "http://site.test/stall-body") {
            ScriptedResponse response;
            response.streamed = true;
            response.hangAfterChunks = true;
            response.headers.append({QByteArray("Content-Type"), QByteArray("text/plain")});
            response.chunks.append({"first piece", 0});
            return response;
        }
        return ScriptedResponse::text("no such page", 404);
    }

    // Runs the coroutine to its end and returns the tool's result. `options` is copied into the
    // call, so a change made by a test counts from its next fetch.
    Json fetch(const QString &url, qint64 offset = 0, std::shared_ptr<llm::CancelToken> cancel = nullptr) {
        return runTask(fetchUrl(url, std::move(cancel), offset, options), 60000);
    }

    LoopbackHttpServer server;
    WebFetchOptions options;
    QByteArray bomb;
};

TEST_F(SiteFixture, AnswersAsGolden) {
    struct Case {
        const char *url;
        Json expected;
    };
    // Results are compared whole, so a key too many fails a case as a wrong value does. A redirect
    // to another http site names its target in `redirect` for the model to fetch, while the
    // `mailto:` target and the eleventh hop give just a message. The last two fail on the address
    // itself: one has the wrong scheme and is quoted back with its leading space, the other has no
    // host.
    const std::vector<Case> cases = {
        // www to bare, on another port: the same site, followed; the link resolves against the
        // final address.
        {"http://www.site.test/start", Json{{"url", "http://site.test:8081/landing"},
                                            {"status", 200},
                                            {"contentType", "text/html"},
                                            {"title", "Landing & more"},
                                            {"content", "Welcome [guide](http://site.test:8081/guide)"},
                                            {"totalLength", 44}}},
        {"http://www.site.test/sub",
         Json{{"error",
               "http://www.site.test/sub redirected to another site, http://docs.site.test/page, which "
               "wasn't fetched. To read it, fetch that URL with another `webFetch` call."},
              {"redirect", "http://docs.site.test/page"},
              {"status", 302}}},
        {"http://site.test/elsewhere",
         Json{{"error",
               "http://site.test/elsewhere redirected to `mailto:someone@site.test`, which isn't an http or "
               "https URL."}}},
        {"http://site.test/hop/10", Json{{"url", "http://site.test/hop/0"},
                                         {"status", 200},
                                         {"contentType", "text/plain"},
                                         {"content", "arrived"},
                                         {"totalLength", 7}}},
        {"http://site.test/hop/11", Json{{"error", "http://site.test/hop/11 redirected more than 10 times."}}},
        {"http://site.test/no-location", Json{{"url", "http://site.test/no-location"},
                                              {"status", 302},
                                              {"contentType", "text/plain"},
                                              {"content", "Found, but nowhere else"},
                                              {"totalLength", 23}}},
        {"http://site.test/missing", Json{{"error", "The server answered 404 Not Found."}, {"status", 404}}},
        {"http://site.test/teapot", Json{{"error", "The server answered 418."}, {"status", 418}}},
        {"http://site.test/png", Json{{"error", "http://site.test/png is image/png, not text."}, {"status", 200}}},
        {"http://site.test/ld", Json{{"url", "http://site.test/ld"},
                                     {"status", 200},
                                     {"contentType", "application/ld+json"},
                                     {"content", "{\"@type\": \"Thing\"}"},
                                     {"totalLength", 18}}},
        {"http://site.test/svg", Json{{"url", "http://site.test/svg"},
                                      {"status", 200},
                                      {"contentType", "image/svg+xml"},
                                      {"content", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
                                      {"totalLength", 41}}},
        {"http://site.test/js", Json{{"url", "http://site.test/js"},
                                     {"status", 200},
                                     {"contentType", "application/javascript"},
                                     {"content", "let x = 1;"},
                                     {"totalLength", 10}}},
        {"http://site.test/untyped-html", Json{{"url", "http://site.test/untyped-html"},
                                               {"status", 200},
                                               {"contentType", ""},
                                               {"content", "Hello there"},
                                               {"totalLength", 11}}},
        {"http://site.test/untyped-json", Json{{"url", "http://site.test/untyped-json"},
                                               {"status", 200},
                                               {"contentType", ""},
                                               {"content", "{\"a\": 1}"},
                                               {"totalLength", 8}}},
        {" ftp://site.test/file", Json{{"error", "` ftp://site.test/file` isn't an http or https URL."}}},
        {"http:///nohost", Json{{"error", "`http:///nohost` isn't an http or https URL."}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(fetch(c.url).dump(1), c.expected.dump(1));
    }
}

// Two fetches have to leave exactly two requests. Every host of the test reaches this server, so a
// redirect followed to `docs.site.test` would show up as a third.
TEST_F(SiteFixture, RedirectsAwayAndRefusalsAreNotReadAndOtherSitesNotFetched) {
    fetch("http://www.site.test/sub");
    fetch("http://site.test/png");
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].headers.value("user-agent"), "Mozilla/5.0 (compatible; Pelto)");
    EXPECT_EQ(server.requests()[0].headers.value("accept"),
              "text/html,application/xhtml+xml,text/plain,application/json;q=0.9,*/*;q=0.5");
    for (const RecordedRequest &request : server.requests())
        EXPECT_FALSE(request.path.contains("docs.site.test"));
}

// The same byte means different things from set to set: `\x93` is an opening quote in windows-1252
// but the first half of 日 in Shift_JIS. Reading everything as UTF-8 would fail the first three
// cases. In the last, `\xff` can't occur in UTF-8.
TEST_F(SiteFixture, DecodesTheDeclaredCharacterSet) {
    const struct {
        const char *url;
        QString content;
    } cases[] = {
        {"http://site.test/latin1", QStringLiteral("café crème")},
        {"http://site.test/cp1252", QStringLiteral("\u201cquoted\u201d \u20ac café")},
        {"http://site.test/sjis", QStringLiteral("日本")},
        // An unknown set falls back to UTF-8, with the malformed byte replaced.
        {"http://site.test/bogus-charset", QStringLiteral("café \ufffd")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(fetch(c.url).value("content", QString()), c.content);
    }
}

TEST_F(SiteFixture, CutsTheBodyAtFiveMebibytes) {
    const Json announced = fetch("http://site.test/exact");
    EXPECT_EQ(announced.value("totalLength", 0), kCap);
    EXPECT_FALSE(announced.contains("note"));
    // Without a length, a body that fills the cap can't be told from a longer one.
    const Json unannounced = fetch("http://site.test/exact-chunked");
    EXPECT_EQ(unannounced.value("totalLength", 0), kCap);
    EXPECT_EQ(unannounced.value("note", QString()),
              "The response is larger than 5 MB; only its start was read, so the text ends early.");
    const Json over = fetch("http://site.test/over");
    EXPECT_EQ(over.value("totalLength", 0), kCap);
    EXPECT_TRUE(over.contains("note"));
}

// Reads the process's highest resident memory from a line that Linux writes like `VmHWM:   51200
// kB`. Without the 6 characters of the label and the blanks, the first word is the number, 51200.
// If the line is absent the result is 0.
long peakResidentKiB() {
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The order matters: the 64 MiB source is built, compressed and freed before the peak is reset, so
// it isn't counted, and the fetch is all that runs between the two readings.
TEST_F(SiteFixture, StopsACompressedBodyAtTheCapWithMemoryBounded) {
    constexpr qint64 inflated = 64ll * 1024 * 1024;
    bomb = gzipped(QByteArray(inflated, 'z'));
    // Compressed, the body is far below the 5 MiB cap, so the cap can be reached only by counting
    // inflated bytes.
    ASSERT_LT(bomb.size(), 1024 * 1024);
    {
        // Lets the peak start again from what the process holds now.
        QFile refs("/proc/self/clear_refs");
        ASSERT_TRUE(refs.open(QIODevice::WriteOnly));
        // QFile buffers the write. The end of the block closes the file and so sends it out, which
        // has to happen before the peak is first read.
        refs.write("5");
    }
    const long before = peakResidentKiB();
    const Json result = fetch("http://site.test/bomb");
    // Inflated in full, the body would take 64 MiB as bytes and 128 MiB more as a QString with two
    // bytes a character. The part under the cap takes 5 and 10, and the bound of 96 MiB lies
    // between.
    const long grown = peakResidentKiB() - before;
    EXPECT_EQ(result.value("totalLength", 0), kCap) << result.dump().substr(0, 300);
    EXPECT_TRUE(result.contains("note"));
    // The cap's bytes, their text and its pieces: tens of MiB, far below what the body inflates to.
    EXPECT_LT(grown, 96 * 1024) << "KiB";
}

// Both waits end in the same message. The piece already received from `stall-body` is dropped: the
// result holds an error and no `content`.
TEST_F(SiteFixture, GivesUpOnAStalledServer) {
    EXPECT_EQ(fetch("http://site.test/stall-head").dump(),
              Json({{"error", "http://site.test/stall-head didn't answer within 1 seconds."}}).dump());
    EXPECT_EQ(fetch("http://site.test/stall-body").dump(),
              Json({{"error", "http://site.test/stall-body didn't answer within 1 seconds."}}).dump());
}

TEST_F(SiteFixture, ACancelStopsTheFetchUnderWay) {
    // Long enough that the time limit can't end the fetch before the cancel does.
    options.limits.wait = std::chrono::seconds(30);
    auto cancel = std::make_shared<llm::CancelToken>();
    // The cancel is timed from the request's arrival, 50 ms later, so it meets a fetch that is
    // already waiting for the head.
    QObject::connect(&server, &LoopbackHttpServer::requestReceived, cancel.get(),
                     [cancel] { QTimer::singleShot(50, cancel.get(), [cancel] { cancel->cancel(); }); });
    EXPECT_EQ(fetch("http://site.test/stall-head", 0, cancel).dump(),
              Json({{"error", "The fetch was stopped."}}).dump());
}

// Of 250,000 characters, offset 200,000 leaves 50,000, less than a page, so `truncated` is absent.
// An offset past the end gives empty text and no error, and a negative one reads from the start.
// `totalLength` stays that of the whole text.
TEST_F(SiteFixture, ReadsALongTextInPages) {
    const struct {
        qint64 offset;
        int length;
        bool truncated;
    } cases[] = {{0, 100000, true}, {200000, 50000, false}, {300000, 0, false}, {-5, 100000, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        const Json result = fetch("http://site.test/long", c.offset);
        EXPECT_EQ(result.value("content", QString()).size(), c.length);
        EXPECT_EQ(result.value("totalLength", 0), 250000);
        EXPECT_EQ(result.contains("truncated"), c.truncated);
    }
}

// A `url` that is missing, blank or not a string gets the same message. The offset 4.9 is cut to
// 4, not rounded to 5: `let x = 1;` without its first 4 characters is `x = 1;`, while
// `totalLength` still counts all 10.
TEST_F(SiteFixture, TheToolChecksItsInput) {
    const genkit::Tool tool = webFetchTool(options);
    const struct {
        Json input;
        Json expected;
    } cases[] = {
        {Json::object(), Json{{"error", "`url` is required."}}},
        {Json{{"url", "  "}}, Json{{"error", "`url` is required."}}},
        {Json{{"url", 3}}, Json{{"error", "`url` is required."}}},
        {Json{{"url", "http://site.test/js"}, {"offset", "four"}}, Json{{"error", "`offset` must be a number."}}},
        {Json{{"url", "http://site.test/js"}, {"offset", 4.9}}, Json{{"url", "http://site.test/js"},
                                                                     {"status", 200},
                                                                     {"contentType", "application/javascript"},
                                                                     {"content", "x = 1;"},
                                                                     {"totalLength", 10}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.dump());
        EXPECT_EQ(runTask(tool.run(c.input, {})).dump(), c.expected.dump());
    }
}

TEST(SameFetchSite, IgnoresWwwSchemeAndPortButNotSubdomains) {
    const struct {
        const char *first;
        const char *second;
        bool same;
    } cases[] = {
        {"https://www.example.org/a", "http://example.org:8080/b", true},
        {"https://WWW.Example.ORG/", "https://example.org/", true},
        {"https://example.org/", "https://docs.example.org/", false},
        {"https://www.www.example.org/", "https://example.org/", false},
        {"https://example.org/", "https://example.com/", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sameFetchSite(QUrl(c.first), QUrl(c.second)), c.same) << c.first << " " << c.second;
}

}  // namespace
