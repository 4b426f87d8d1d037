#pragma once
// `webFetch`: the model reads one web page or other text resource over http or https. The tool
// fetches the address itself, follows redirects only within the same site, refuses bodies that
// aren't text, reads at most 5 MiB and returns the page's readable text 100,000 characters at a
// time, with an offset to read on.

#include <QNetworkProxy>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/llm/genkit/tool_registry.h"
#include "agent/llm/http/cancel_token.h"

namespace pelto::tools {

inline constexpr char kWebFetchName[] = "webFetch";

struct WebFetchLimits {
    qint64 maxBytes = 5 * 1024 * 1024;
    // For the head, and for each gap between pieces of the body.
    std::chrono::milliseconds wait{30000};
    int maxRedirects = 10;
    qsizetype pageLength = 100000;
};

struct WebFetchOptions {
    WebFetchLimits limits;
    // Unset: the application's proxy settings.
    std::optional<QNetworkProxy> proxy;
};

// Fetches `url` and gives the tool's result: the page's text from `offset` on, or {"error": ...}
// with `status` and `redirect` where they tell the model more.
QCoro::Task<Json> fetchUrl(QString url, std::shared_ptr<llm::CancelToken> cancel, qint64 offset,
                           WebFetchOptions options = {});

// The same host, ignoring letter case and one leading "www."; scheme and port don't count.
bool sameFetchSite(const QUrl &first, const QUrl &second);

// A media type the tool reads as text.
bool isTextMediaType(QStringView type);

genkit::Tool webFetchTool(WebFetchOptions options = {});
std::shared_ptr<const genkit::Tool> defineWebFetchTool(genkit::ToolRegistry &registry);

}  // namespace pelto::tools
