#pragma once
// Transport failures of the HTTP client: the request got no (complete) answer. An answer with an
// error status is not one of these; it arrives as a response.

#include <QString>
#include <stdexcept>

namespace pelto::llm {

class HttpClientException : public std::runtime_error {
public:
    explicit HttpClientException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The connection failed or broke: refused, reset, closed early, host not found, TLS.
class SocketException : public HttpClientException {
public:
    using HttpClientException::HttpClientException;
};

// The server's answer broke the HTTP protocol.
class HttpProtocolException : public HttpClientException {
public:
    using HttpClientException::HttpClientException;
};

// No answer in time.
class HttpTimeoutException : public HttpClientException {
public:
    using HttpClientException::HttpClientException;
};

}  // namespace pelto::llm
