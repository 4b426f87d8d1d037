// AWS Signature Version 4, checked against AWS's published test suite (the documented example
// keys), and Bedrock requests signed over the bytes that reach a loopback server.
#include <QCryptographicHash>
#include <gtest/gtest.h>

#include "agent/llm/bedrock/aws_sigv4_signer.h"
#include "agent/llm/bedrock/bedrock_signing_client.h"
#include "agent/llm/http/http_errors.h"
#include "agent/llm/http/network_http_client.h"
#include "agent/llm/model_test_support.h"
#include "testing/loopback_http_server.h"

using namespace pelto::llm;
using namespace pelto::llm::test_support;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;

namespace {

// There is no session token here, so signing adds no x-amz-security-token; a test that needs one
// sets it on a copy.
const AwsCredentials kExampleKeys{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", QString()};
// The fixed UTC time makes the signature repeatable, since both the x-amz-date header and the
// credential scope derive from it: 12:36:00 on 30 August 2015 becomes 20150830T123600Z and
// 20150830.
const QDateTime kExampleTime(QDate(2015, 8, 30), QTime(12, 36, 0), Qt::UTC);

}  // namespace

TEST(AwsSigV4Signer, GetVanillaOfTheAwsTestSuite) {
    HttpRequest request;
    request.method = "GET";
    request.url = QUrl("https://example.amazonaws.com/");
    // Passing false keeps x-amz-content-sha256 off the request. With it, one more signed header
    // would enter the canonical text and the expected signature would no longer match.
    signAwsRequest(request, kExampleKeys, AwsScope{"us-east-1", "service"}, kExampleTime, false);
    EXPECT_EQ(request.headers.value("x-amz-date"), "20150830T123600Z");
    // The blank line after the path is the empty query, and the blank line after the headers
    // closes their block. The request sets no body, so the last line is the hash of empty input.
    EXPECT_EQ(awsCanonicalRequest(request),
              "GET\n/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\nhost;x-amz-date\n"
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(request.headers.value("authorization"),
              "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
              "SignedHeaders=host;x-amz-date, "
              "Signature=5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31");
}

TEST(AwsSigV4Signer, CanonicalFormOfQueriesPathsAndHeaders) {
    HttpRequest request;
    request.method = "POST";
    // The URL covers four rules at once: the colon in the path becomes %3A, the query is sorted by
    // name so a comes before b, %20 stays as it is, and the port remains part of host.
    request.url = QUrl("http://127.0.0.1:8080/model/anthropic.claude-v2:1/invoke?b=2&a=x%20y");
    // Two spellings of one header name merge into a single line, in the order given. Outer spaces
    // are trimmed and inner runs shrink to one, so the values become "two words,second".
    // Content-Length stays out of the signed headers.
    request.headers = {{"X-Custom", "  two   words "}, {"x-custom", "second"}, {"Content-Length", "9"}};
    request.body = "{\"a\":1}";
    // The canonical text is built without signing first, so it has no x-amz-date line; host comes
    // from the URL, as the request sets no such header.
    EXPECT_EQ(awsCanonicalRequest(request),
              "POST\n/model/anthropic.claude-v2%3A1/invoke\na=x%20y&b=2\nhost:127.0.0.1:8080\n"
              "x-custom:two words,second\n\nhost;x-custom\n" +
                  QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex());
}

TEST(BedrockSigningClient, SignsTheBytesThatAreSent) {
    LoopbackHttpServer server;
    server.enqueue(ScriptedResponse::json("{}"));
    AwsCredentials keys = kExampleKeys;
    keys.sessionToken = "session-token";
    // The injected clock lets the test sign a second time with the very time the client used.
    BedrockSigningClient client(std::make_shared<NetworkHttpClient>(), keys, "us-west-2", [] { return kExampleTime; });
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(server.baseUrl() + "/v1/messages");
    request.headers = {{"x-api-key", "unused"}, {"content-type", "application/json"}};
    request.body = R"({"model":"anthropic.claude-sonnet-5-5","messages":[]})";
    const HttpResponse response = runTask(client.send(request));
    EXPECT_EQ(response.status, 200);

    // The server's view: rebuild the request from what arrived and sign it again with the same key.
    const auto received = server.requests().first();
    EXPECT_FALSE(received.headers.contains("x-api-key"));
    EXPECT_EQ(received.headers.value("x-amz-security-token"), "session-token");
    // Only the headers the client signed are copied. One that the transport added by itself would
    // change the list of signed headers, and with it the signature.
    HttpRequest seen;
    seen.method = received.method;
    seen.url = QUrl(server.baseUrl() + QString::fromUtf8(received.path));
    seen.body = received.body;
    seen.headers = {{"content-type", received.headers.value("content-type")},
                    {"x-amz-date", received.headers.value("x-amz-date")},
                    {"x-amz-content-sha256", received.headers.value("x-amz-content-sha256")},
                    {"x-amz-security-token", received.headers.value("x-amz-security-token")}};
    signAwsRequest(seen, keys, AwsScope{"us-west-2", "bedrock"}, kExampleTime);
    EXPECT_EQ(received.headers.value("authorization"), seen.headers.value("authorization"));
    // This hash is taken from the body the server received, so it checks the header without
    // relying on the signer.
    EXPECT_EQ(received.headers.value("x-amz-content-sha256"),
              QCryptographicHash::hash(received.body, QCryptographicHash::Sha256).toHex());
}

TEST(BedrockSigningClient, RefusesPlainHttpAwayFromThisComputer) {
    // No clock is passed because the address is refused before the time is read, and no server is
    // needed because nothing is sent.
    BedrockSigningClient client(std::make_shared<NetworkHttpClient>(), kExampleKeys, "us-east-1");
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl("http://bedrock.example.com/v1/messages");
    const std::optional<HttpClientError> error = as<HttpClientError>(failureWithin(client.send(request)));
    // The assertion stops the test before the next line would dereference an empty optional.
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().startsWith("Bedrock endpoints must use https"));
}
