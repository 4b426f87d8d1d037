// Vertex AI access: endpoints, tokens from a stand-in `gcloud` first on PATH (cached 45 minutes,
// fetched again after a 401), and Messages requests rewritten into rawPredict calls against a
// loopback server.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "agent/llm/anthropic/anthropic_model.h"
#include "agent/llm/anthropic_endpoints.h"
#include "agent/llm/chat_http_client.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/http/http_errors.h"
#include "agent/llm/http/network_http_client.h"
#include "agent/llm/model_test_support.h"
#include "agent/llm/vertex/gcloud_vertex_credentials.h"
#include "agent/llm/vertex/vertex_claude_client.h"
#include "testing/loopback_http_server.h"

using namespace pelto::llm;
using namespace pelto::llm::test_support;
using namespace pelto::genkit;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;
using namespace std::chrono_literals;

namespace {

// A `gcloud` stand-in that counts its calls in a file and answers as the real one does.
class FakeGcloud {
public:
    // The script logs its arguments before anything else, so a call counts even when `behaviour`
    // exits early. The token number is the count of token calls logged so far, this one included:
    // the first call prints ya29.token-1, the second ya29.token-2. A test can thus tell a cached
    // token from a fresh one.
    explicit FakeGcloud(const QByteArray &behaviour = {}) {
        const QString script = dir_.filePath("gcloud");
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "#!/bin/sh\n"
            "echo \"$*\" >> \"$(dirname \"$0\")/calls\"\n" +
            behaviour +
            "case \"$1 $2\" in\n"
            "  'auth print-access-token') n=$(grep -c print-access-token \"$(dirname \"$0\")/calls\"); "
            "echo \"ya29.token-$n\" ;;\n"
            "  'config get-value') echo 'fake-project' ;;\n"
            "  *) echo \"unknown: $*\" >&2; exit 2 ;;\n"
            "esac\n");
        file.close();
        // The script is run as a program, so it needs the execute permission.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        savedPath_ = qgetenv("PATH");
        // Put in front of the old PATH, not in its place, because the script itself needs tools
        // such as grep and dirname.
        qputenv("PATH", QFile::encodeName(dir_.path()) + ":" + savedPath_);
    }
    // Each instance restores the PATH it found, so overlapping ones must be destroyed in reverse
    // order, as locals of one scope are.
    ~FakeGcloud() { qputenv("PATH", savedPath_); }

    // One entry per call, with the arguments joined by spaces. The log does not exist until the
    // first call, which reads as an empty list.
    QStringList calls() const {
        QFile file(dir_.filePath("calls"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
    QByteArray savedPath_;
};

GenerateRequest helloRequest() {
    GenerateRequest request;
    request.messages = {Message{Role::user, {Part::makeText("Hello")}}};
    return request;
}

// A streamed Messages answer whose only text is "Hi there". The blank line after each data line is
// what ends a server-sent event.
QByteArray messagesAnswer() {
    return "event: message_start\ndata: "
           "{\"type\":\"message_start\",\"message\":{\"id\":\"m\",\"usage\":{\"input_tokens\":3}}}\n\n"
           "event: content_block_start\ndata: "
           "{\"type\":\"content_block_start\",\"index\":0,\"content_block\":{\"type\":\"text\",\"text\":\"\"}}\n\n"
           "event: content_block_delta\ndata: "
           "{\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"Hi "
           "there\"}}\n\n"
           "event: message_delta\ndata: "
           "{\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"},\"usage\":{\"output_tokens\":2}}\n\n";
}

}  // namespace

// Covers a bare project, a region with stray spaces, a multi-region with its own host shape, and a
// trailing slash with no region after it.
TEST(VertexEndpoint, ProjectAndRegionForms) {
    struct Case {
        const char *setting;
        const char *url;
    };
    for (const Case &c : {
             Case{"my-proj", "https://aiplatform.googleapis.com/v1/projects/my-proj/locations/global"},
             Case{"my-proj/ us-east5 ",
                  "https://us-east5-aiplatform.googleapis.com/v1/projects/my-proj/locations/us-east5"},
             Case{"my-proj/eu", "https://aiplatform.eu.rep.googleapis.com/v1/projects/my-proj/locations/eu"},
             Case{"my-proj/", "https://aiplatform.googleapis.com/v1/projects/my-proj/locations/global"},
         })
        EXPECT_EQ(vertexEndpoint(c.setting).toString(), c.url) << c.setting;
}

TEST(GcloudVertexCredentials, TokenCachedFortyFiveMinutesAndRenewedAfterInvalidation) {
    FakeGcloud gcloud;
    qint64 now = 1'000'000;
    GcloudVertexCredentials credentials("", "p", {}, [&] { return now; });
    EXPECT_EQ(runTask(credentials.accessToken()), "ya29.token-1");
    // The expiry is 1,000,000 + 2,700,000 = 3,700,000, so this is the last millisecond at which
    // the first token is still used.
    now += GcloudVertexCredentials::kTokenLifetimeMs - 1;
    EXPECT_EQ(runTask(credentials.accessToken()), "ya29.token-1");
    // Now the clock equals the expiry, which already counts as expired.
    now += 1;
    EXPECT_EQ(runTask(credentials.accessToken()), "ya29.token-2");
    // The clock stands still here, so only the invalidation can cause the third call.
    credentials.invalidateToken();
    EXPECT_EQ(runTask(credentials.accessToken()), "ya29.token-3");
    EXPECT_EQ(gcloud.calls().size(), 3);

    // A configured token is used as it is, and the program is never asked.
    GcloudVertexCredentials configured(" my-token ", "p", {}, [&] { return now; });
    // Invalidation drops only looked-up tokens, so the configured one must survive it.
    configured.invalidateToken();
    EXPECT_EQ(runTask(configured.accessToken()), "my-token");
    EXPECT_EQ(gcloud.calls().size(), 3);
}

TEST(GcloudVertexCredentials, ProjectFromGcloudAndItsFailures) {
    FakeGcloud gcloud;
    GcloudVertexCredentials credentials("", "");
    EXPECT_EQ(runTask(credentials.endpoint()).toString(),
              "https://aiplatform.googleapis.com/v1/projects/fake-project/locations/global");
    // The second request is answered from the kept lookup, hence a single call in the log.
    runTask(credentials.endpoint());
    EXPECT_EQ(gcloud.calls(), QStringList{"config get-value project"});

    FakeGcloud unset("[ \"$1\" = config ] && { echo '(unset)'; exit 0; }\n");
    GcloudVertexCredentials noProject("", "");
    std::optional<ModelError> error = as<ModelError>(failureWithin(noProject.endpoint()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), StatusCode::failedPrecondition);
    EXPECT_EQ(error->message(),
              "No Google Cloud project is set. Enter one in the Vertex AI settings, or run "
              "`gcloud config set project PROJECT_ID`.");
    // A failed lookup is not kept.
    failureWithin(noProject.endpoint());
    // Two failed requests make two calls: had the failure been kept, the second would have been
    // answered without running the program.
    EXPECT_EQ(unset.calls().size(), 2);
}

TEST(RunGcloud, MissingFailingAndOverrunningProgram) {
    {
        // PATH is cut down to an empty directory, so that a gcloud installed on the machine can't
        // be found.
        const QByteArray saved = qgetenv("PATH");
        QTemporaryDir empty;
        qputenv("PATH", QFile::encodeName(empty.path()));
        const std::optional<ModelError> error =
            as<ModelError>(failureWithin(runGcloud({"auth", "print-access-token"})));
        // Restored before the first ASSERT, which would leave the test at once and keep the broken
        // PATH for the tests that follow.
        qputenv("PATH", saved);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), StatusCode::failedPrecondition);
        EXPECT_TRUE(error->message().startsWith("The Google Cloud CLI (gcloud) wasn't found."));
    }
    {
        // The program's error output has to appear in the message, without its final line break.
        FakeGcloud gcloud("echo 'ERROR: not logged in' >&2; exit 1\n");
        const std::optional<ModelError> error =
            as<ModelError>(failureWithin(runGcloud({"auth", "print-access-token"})));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), StatusCode::unauthenticated);
        EXPECT_EQ(error->message(), "`gcloud auth print-access-token` failed: ERROR: not logged in");
    }
    {
        // With exec, sleep takes the place of the shell, so killing the process ends the sleep
        // too. Otherwise it could live on as a child and hold the output pipe open. The 300 ms
        // limit runs out long before the 30 seconds.
        FakeGcloud gcloud("exec sleep 30\n");
        const std::optional<ModelError> error =
            as<ModelError>(failureWithin(runGcloud({"auth", "print-access-token"}, 300ms)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), StatusCode::deadlineExceeded);
        EXPECT_EQ(error->message(), "`gcloud auth print-access-token` didn't finish.");
    }
}

// A model wired through the whole chain to a loopback server. Members are built in the order they
// are declared: the server must exist before `credentials` asks for its URL, and `credentials`
// before `chain` takes a share of it.
class VertexChain : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    FakeGcloud gcloud;
    // A full URL as the project is used as the endpoint, so gcloud is asked only for tokens. The
    // doubled slash at the end checks that trailing slashes are removed before the model path is
    // added. Plain http is accepted because the server is on this computer.
    std::shared_ptr<GcloudVertexCredentials> credentials =
        std::make_shared<GcloudVertexCredentials>("", server.baseUrl() + "/v1/projects/p/locations/us-east5//");
    std::shared_ptr<HttpClient> chain = chatHttpClient(
        [] { return false; }, std::make_shared<VertexClaudeClient>(std::make_shared<NetworkHttpClient>(), credentials));
    // The "@" in the model id is there to check the percent-encoding in the path.
    AnthropicModel model{
        "vertex-claude", "claude-sonnet-5@2026", {"", QString::fromLatin1(kVertexPlaceholderBaseUrl), chain}};
};

// The first answer rejects the token and the second streams a reply, so the caller should see only
// the reply.
TEST_F(VertexChain, RejectedTokenIsRenewedOnceAndTheCallRepeated) {
    server.enqueue(ScriptedResponse::json(R"({"error":{"code":401,"message":"expired"}})", 401));
    server.enqueue(ScriptedResponse::sse({messagesAnswer()}));
    const GenerateResponse response = runTask(generate(model, helloRequest()));
    EXPECT_EQ(response.text(), "Hi there");

    ASSERT_EQ(server.requests().size(), 2);
    const auto first = server.requests().at(0);
    const auto second = server.requests().at(1);
    // One slash before "publishers", "%40" encoded just once, and the streaming method because the
    // body asks for a stream.
    EXPECT_EQ(first.path,
              "/v1/projects/p/locations/us-east5/publishers/anthropic/models/claude-sonnet-5%402026:streamRawPredict");
    // The numbers show that the retry ran gcloud again and did not resend the rejected token.
    EXPECT_EQ(first.headers.value("authorization"), "Bearer ya29.token-1");
    EXPECT_EQ(second.headers.value("authorization"), "Bearer ya29.token-2");
    EXPECT_FALSE(second.headers.contains("x-api-key"));
    EXPECT_FALSE(second.headers.contains("anthropic-version"));
    const Json body = Json::parse(second.body.toStdString());
    EXPECT_EQ(body["anthropic_version"], "vertex-2023-10-16");
    EXPECT_FALSE(body.contains("model"));
    EXPECT_EQ(body["stream"], true);
    // The exact list also shows that no project lookup was made.
    EXPECT_EQ(gcloud.calls(), (QStringList{"auth print-access-token", "auth print-access-token"}));

    // The fresh token is kept for the next call.
    server.enqueue(ScriptedResponse::sse({messagesAnswer()}));
    runTask(generate(model, helloRequest()));
    EXPECT_EQ(server.requests().at(2).headers.value("authorization"), "Bearer ya29.token-2");
    EXPECT_EQ(gcloud.calls().size(), 2);
}

// Two rejections in a row: the client stops after its second attempt and the 401 surfaces as an
// unauthenticated error.
TEST_F(VertexChain, SecondRejectionReachesTheCaller) {
    server.enqueue(ScriptedResponse::json(R"({"error":{"message":"no"}})", 401));
    server.enqueue(ScriptedResponse::json(R"({"error":{"message":"still no"}})", 401));
    const std::optional<ModelError> error = as<ModelError>(failureWithin(generate(model, helloRequest())));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), StatusCode::unauthenticated);
    // The tokens begin with "ya29", so this checks that none leaks into the message shown to the
    // user.
    EXPECT_FALSE(error->message().contains("ya29"));
    EXPECT_EQ(server.requests().size(), 2);
}

// Both refusals happen inside VertexClaudeClient, before the inner client is called.
TEST(VertexClaudeClient, RefusesOtherRequestsAndTokensInTheClear) {
    LoopbackHttpServer server;
    auto client =
        std::make_shared<VertexClaudeClient>(std::make_shared<NetworkHttpClient>(),
                                             std::make_shared<GcloudVertexCredentials>("tok", "http://example.com/v1"));
    // Aimed at the placeholder host but not a Messages POST, so it is refused before the endpoint
    // is looked at.
    HttpRequest list;
    list.url = QUrl(QString::fromLatin1(kVertexPlaceholderBaseUrl) + "/models");
    std::optional<HttpClientError> error = as<HttpClientError>(failureWithin(client->send(list)));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().startsWith("Vertex AI serves only Messages API requests."));

    // A valid Messages request this time, so it gets as far as the endpoint check, which refuses
    // plain http to another computer.
    HttpRequest messages;
    messages.method = "POST";
    messages.url = QUrl(QString::fromLatin1(kVertexPlaceholderBaseUrl) + "/messages");
    messages.body = R"({"model":"claude","stream":true})";
    error = as<HttpClientError>(failureWithin(client->send(messages)));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().contains("must use https"));
}
