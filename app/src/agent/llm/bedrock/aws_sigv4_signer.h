#pragma once
// AWS Signature Version 4 for requests to Amazon Bedrock made with an access key instead of a
// Bedrock API key. The signature covers the method, path, query, the signed headers and the hash
// of the body, so it must be computed over exactly the bytes that are sent.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "agent/llm/http/http_request.h"

namespace pelto::llm {

struct AwsCredentials {
    QString accessKeyId;
    QString secretAccessKey;
    QString sessionToken;  // empty: long-term keys
};

struct AwsScope {
    QString region;   // "us-east-1"
    QString service;  // "bedrock"
};

// Adds `x-amz-date`, `x-amz-content-sha256` (when `withContentHash`), `x-amz-security-token` (with
// a session token) and `Authorization` to a plain request, signing `host` and every header the
// request carries. An existing Authorization header is replaced.
void signAwsRequest(HttpRequest &request, const AwsCredentials &credentials, const AwsScope &scope,
                    const QDateTime &now, bool withContentHash = true);

// The canonical request text the signature is computed over (exposed for tests).
QByteArray awsCanonicalRequest(const HttpRequest &request, QByteArray *signedHeaders = nullptr);

}  // namespace pelto::llm
