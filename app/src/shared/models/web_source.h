#pragma once
// A web page the reply found or cited.

#include <QString>
#include <optional>
#include <vector>

#include "shared/core/json.h"

namespace pelto {

struct WebSource {
    QString url;
    std::optional<QString> title;
    bool cited = false;

    Json toJson() const;
    static WebSource fromJson(const Json &json);

    // One source per url, in order of first appearance; a url found again keeps the first title it
    // had and is cited when either is.
    static std::vector<WebSource> merge(const std::vector<WebSource> &first, const std::vector<WebSource> &second);
    // The cited sources, or all of them when none is cited.
    static std::vector<WebSource> shown(const std::vector<WebSource> &sources);
    // The trimmed title, else the url's host, else the url.
    QString label() const;

    bool operator==(const WebSource &) const = default;
};

}  // namespace pelto
