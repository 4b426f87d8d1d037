/*
 * Converts crash reports to and from JSON and shortens their error for display. Reading is
 * stricter about the id and the time than about the rest: absent text fields get a default, while
 * a present one of the wrong type usually rejects the whole report.
 */
#include "app/crash/crash_report.h"

namespace pelto {

namespace {

constexpr qsizetype kSummaryLength = 120;

QString isoTime(const QDateTime &time) {
    const QDateTime utc = time.toUTC();
    QString text = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return text + u'Z';
}

// Missing and null both give the fallback. Another type throws, which fromJson catches and turns
// into no report.
QString textOr(const Json &json, const char *key, const QString &fallback) {
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return fallback;
    if (!found->is_string())
        throw std::invalid_argument(key);
    return found->get<QString>();
}

}  // namespace

Json CrashReport::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["time"] = isoTime(time);
    json["source"] = source;
    json["error"] = error;
    json["stack"] = stack;
    // The key is left out when there is no context, so reading the object back gives none again
    // and not an empty text.
    if (context)
        json["context"] = *context;
    json["version"] = version;
    json["system"] = system;
    Json lines = Json::array();
    for (const QString &line : log)
        lines.push_back(line);
    json["log"] = std::move(lines);
    return json;
}

std::optional<CrashReport> CrashReport::fromJson(const Json &json) {
    if (!json.is_object() || !json.contains("id") || !json["id"].is_string() || !json.contains("time") ||
        !json["time"].is_string())
        return std::nullopt;
    CrashReport report;
    report.id = json["id"].get<QString>();
    report.time = QDateTime::fromString(json["time"].get<QString>(), Qt::ISODateWithMs);
    if (!report.time.isValid())
        return std::nullopt;
    try {
        report.source = textOr(json, "source", QStringLiteral("unknown"));
        report.error = textOr(json, "error", {});
        report.stack = textOr(json, "stack", {});
        // Unlike the fields read through textOr, a context of another type is ignored and the
        // report is kept.
        if (json.contains("context") && json["context"].is_string())
            report.context = json["context"].get<QString>();
        report.version = textOr(json, "version", {});
        report.system = textOr(json, "system", {});
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
    // An entry that is not text is kept as its JSON form, so the number 5 becomes "5"; a log that
    // is not an array leaves the list empty.
    if (const auto lines = json.find("log"); lines != json.end() && lines->is_array())
        for (const Json &line : *lines)
            report.log << (line.is_string() ? line.get<QString>() : QString::fromStdString(line.dump()));
    return report;
}

QString CrashReport::summary() const {
    const QString first = error.section(u'\n', 0, 0).trimmed();
    if (first.size() <= kSummaryLength)
        return first;
    // A first line of 121 characters becomes its first 117 and "…", 118 in all.
    return first.left(kSummaryLength - 3) + QStringLiteral("…");
}

}  // namespace pelto
