/*
 * Looks up and edits the field list by linear scans that ignore the case of names.
 */
#include "agent/llm/http/http_headers.h"

namespace pelto::llm {

namespace {

bool sameName(const QByteArray &a, const QByteArray &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

std::optional<QByteArray> HttpHeaders::value(const QByteArray &name) const {
    for (const auto &field : fields_)
        if (sameName(field.first, name))
            return field.second;
    return std::nullopt;
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value) {
    bool placed = false;
    // The index moves on only past a kept field, because removeAt shifts the next one into its
    // place. With A, b, a, setting A rewrites the first, keeps b and removes the last.
    for (qsizetype i = 0; i < fields_.size();) {
        if (!sameName(fields_[i].first, name)) {
            ++i;
            continue;
        }
        if (placed) {
            fields_.removeAt(i);
            continue;
        }
        fields_[i] = {name, value};
        placed = true;
        ++i;
    }
    if (!placed)
        fields_.append({name, value});
}

void HttpHeaders::remove(const QByteArray &name) {
    fields_.removeIf([&](const auto &field) { return sameName(field.first, name); });
}

}  // namespace pelto::llm
