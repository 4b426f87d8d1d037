/*
 * Signs an HTTP request with AWS Signature Version 4. The request is first reduced to a canonical
 * text, whose hash goes with the time and scope into a string to sign; a key derived from the
 * secret signs that string, and the result becomes the Authorization header. The server repeats
 * the same steps on what it receives, so one differing byte in the canonical text makes it refuse
 * the request. Signed headers, URL and body must not change after signing.
 */
#include "agent/llm/bedrock/aws_sigv4_signer.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QUrlQuery>
#include <algorithm>
#include <map>

namespace pelto::llm {

namespace {

QByteArray sha256Hex(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Takes the key first, while Qt's function takes the message first. The result is raw bytes, as
// each step of the key derivation uses the previous digest as its key.
QByteArray hmac(const QByteArray &key, const QByteArray &message) {
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// RFC 3986 encoding as AWS wants it: unreserved characters stay, everything else is %XX.
QByteArray uriEncode(const QByteArray &bytes, bool keepSlash) {
    return bytes.toPercentEncoding(keepSlash ? QByteArray("/~") : QByteArray("~"), QByteArray());
}

// A space in the path is "%20" in the URL and becomes "%2520" here. Slashes stay, since they
// separate the segments.
QByteArray canonicalPath(const QUrl &url) {
    const QByteArray path = url.path(QUrl::FullyDecoded).toUtf8();
    if (path.isEmpty())
        return "/";
    // Services other than S3 encode each segment twice: once in the URL, once here.
    return uriEncode(url.path(QUrl::FullyEncoded).toUtf8(), true);
}

// Sorting comes after encoding, because the standard orders parameters by their encoded names,
// then by value. A parameter without a value still gets its "=".
QByteArray canonicalQuery(const QUrl &url) {
    std::vector<std::pair<QByteArray, QByteArray>> pairs;
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        pairs.emplace_back(uriEncode(key.toUtf8(), false), uriEncode(value.toUtf8(), false));
    std::sort(pairs.begin(), pairs.end());
    QByteArrayList parts;
    for (const auto &[key, value] : pairs)
        parts.append(key + '=' + value);
    return parts.join('&');
}

// Must equal the Host header that is sent, which leaves out a scheme's default port: https on 443
// gives the bare name, https on 8443 gives the name with ":8443".
QByteArray hostOf(const QUrl &url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    const int port = url.port();
    const bool defaultPort = port < 0 || (url.scheme() == QLatin1String("https") && port == 443) ||
                             (url.scheme() == QLatin1String("http") && port == 80);
    if (!defaultPort)
        host += ':' + QByteArray::number(port);
    return host;
}

}  // namespace

QByteArray awsCanonicalRequest(const HttpRequest &request, QByteArray *signedHeaders) {
    // The map keeps the lower-case names sorted, as the standard demands for both the header lines
    // and the signed list. Repeated headers share one entry and are joined with commas.
    std::map<QByteArray, QByteArrayList> headers;
    headers[QByteArray("host")] = {hostOf(request.url)};
    for (const auto &[name, value] : request.headers.fields()) {
        const QByteArray lower = name.toLower();
        // The host is already taken from the URL, and a signature can't cover the header that
        // carries it.
        if (lower == "host" || lower == "authorization" || lower == "content-length")
            continue;
        headers[lower].append(value.simplified());
    }
    QByteArray canonicalHeaders;
    QByteArrayList names;
    for (const auto &[name, values] : headers) {
        canonicalHeaders += name + ':' + values.join(',') + '\n';
        names.append(name);
    }
    const QByteArray signedList = names.join(';');
    if (signedHeaders)
        *signedHeaders = signedList;
    // A hash already given in the header is used as it stands, so the header and the canonical
    // text agree.
    const QByteArray payloadHash = request.headers.value("x-amz-content-sha256").value_or(sha256Hex(request.body));
    return request.method + '\n' + canonicalPath(request.url) + '\n' + canonicalQuery(request.url) + '\n' +
           canonicalHeaders + '\n' + signedList + '\n' + payloadHash;
}

void signAwsRequest(HttpRequest &request, const AwsCredentials &credentials, const AwsScope &scope,
                    const QDateTime &now, bool withContentHash) {
    // Day and time stamp come from one instant in UTC; two clock readings around midnight could
    // disagree, and the scope would not match the stamp.
    const QDateTime utc = now.toUTC();
    const QByteArray date = utc.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const QByteArray stamp = utc.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    // Removed first so that signing a request again doesn't leave two Authorization headers.
    request.headers.remove("authorization");
    request.headers.set("x-amz-date", stamp);
    if (withContentHash)
        request.headers.set("x-amz-content-sha256", sha256Hex(request.body));
    if (!credentials.sessionToken.isEmpty())
        request.headers.set("x-amz-security-token", credentials.sessionToken.toUtf8());

    QByteArray signedHeaders;
    // Has to follow the header changes above, or the date, content hash and session token would be
    // missing from the signature.
    const QByteArray canonical = awsCanonicalRequest(request, &signedHeaders);
    const QByteArray credentialScope =
        date + '/' + scope.region.toUtf8() + '/' + scope.service.toUtf8() + "/aws4_request";
    const QByteArray stringToSign = "AWS4-HMAC-SHA256\n" + stamp + '\n' + credentialScope + '\n' + sha256Hex(canonical);
    // Each step narrows the key: to one day, then a region, then a service. The order is fixed by
    // the standard.
    QByteArray key = hmac("AWS4" + credentials.secretAccessKey.toUtf8(), date);
    key = hmac(key, scope.region.toUtf8());
    key = hmac(key, scope.service.toUtf8());
    key = hmac(key, "aws4_request");
    const QByteArray signature = hmac(key, stringToSign).toHex();
    request.headers.append("Authorization", "AWS4-HMAC-SHA256 Credential=" + credentials.accessKeyId.toUtf8() + '/' +
                                                credentialScope + ", SignedHeaders=" + signedHeaders +
                                                ", Signature=" + signature);
}

}  // namespace pelto::llm
