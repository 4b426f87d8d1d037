#pragma once
// Transport failures of the HTTP client: the request got no (complete) answer. An answer with an
// error status is not one of these; it arrives as a response.

#include <QString>
#include <stdexcept>

namespace pelto::llm {

class HttpClientError : public std::runtime_error {
public:
    explicit HttpClientError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The connection failed or broke: refused, reset, closed early, host not found, TLS.
class SocketError : public HttpClientError {
public:
    using HttpClientError::HttpClientError;
};

// The server's answer broke the HTTP protocol.
class HttpProtocolError : public HttpClientError {
public:
    using HttpClientError::HttpClientError;
};

// No answer in time.
class HttpTimeoutError : public HttpClientError {
public:
    using HttpClientError::HttpClientError;
};

}  // namespace pelto::llm
