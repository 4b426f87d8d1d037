/*
 * Stores web sources as JSON records, joins two lists of them and picks what to display. `toJson`
 * and `fromJson` mirror each other, while `merge` treats the url as a source's identity, comparing
 * it as an exact string. `shown` and `label` only read.
 */
#include "shared/models/web_source.h"

#include <QUrl>

#include "shared/models/record_reader.h"
#include "shared/models/record_writer.h"

namespace pelto {

Json WebSource::toJson() const {
    Json json = recordObject(3);
    json["url"] = url;
    // An absent title and a false `cited` are left out of the record, so reading must accept both
    // as missing.
    if (title)
        json["title"] = *title;
    if (cited)
        json["cited"] = true;
    return json;
}

WebSource WebSource::fromJson(const Json &json) {
    const RecordReader reader(json, "a web source");
    return {reader.requiredString("url"), reader.optionalString("title"), reader.flag("cited")};
}

std::vector<WebSource> WebSource::merge(const std::vector<WebSource> &first, const std::vector<WebSource> &second) {
    std::vector<WebSource> merged;
    // Searches the list being built, so each result must be used before the next `push_back`,
    // which can invalidate iterators.
    const auto find = [&merged](const QString &url) {
        return std::find_if(merged.begin(), merged.end(), [&url](const WebSource &s) { return s.url == url; });
    };
    for (const WebSource &source : first) {
        if (auto it = find(source.url); it != merged.end())
            *it = source;
        else
            merged.push_back(source);
    }
    for (const WebSource &source : second) {
        // Fills gaps only: an existing title stays, and `cited` can turn true but never back to
        // false.
        if (auto it = find(source.url); it != merged.end())
            *it = {it->url, it->title ? it->title : source.title, it->cited || source.cited};
        else
            merged.push_back(source);
    }
    return merged;
}

std::vector<WebSource> WebSource::shown(const std::vector<WebSource> &sources) {
    std::vector<WebSource> cited;
    for (const WebSource &source : sources)
        if (source.cited)
            cited.push_back(source);
    return cited.empty() ? sources : cited;
}

QString WebSource::label() const {
    if (title) {
        const QString trimmed = title->trimmed();
        // A title of nothing but spaces counts as none.
        if (!trimmed.isEmpty())
            return trimmed;
    }
    const QUrl parsed(url, QUrl::StrictMode);
    if (parsed.isValid() && !parsed.host().isEmpty())
        return parsed.host();
    return url;
}

}  // namespace pelto
