/*
 * Judges by scheme and host text alone, with no DNS lookup, so over http a name other than
 * localhost is refused.
 */
#include "agent/llm/http/secret_transport.h"

#include <QHostAddress>

namespace pelto::llm {

bool mayCarrySecrets(const QUrl &url) {
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

}  // namespace pelto::llm
