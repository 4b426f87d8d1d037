#pragma once
// The project's JSON type: insertion-ordered so rewriting another program's settings file keeps its
// key order. QString and QByteArray (as UTF-8 text) convert to and from it directly.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

using Json = nlohmann::ordered_json;

namespace nlohmann {

template <>
struct adl_serializer<QString> {
    template <typename BasicJson>
    static void to_json(BasicJson &j, const QString &s) {
        j = s.toStdString();
    }
    template <typename BasicJson>
    static void from_json(const BasicJson &j, QString &s) {
        const auto &str = j.template get_ref<const typename BasicJson::string_t &>();
        s = QString::fromUtf8(str.data(), static_cast<qsizetype>(str.size()));
    }
};

template <>
struct adl_serializer<QByteArray> {
    template <typename BasicJson>
    static void to_json(BasicJson &j, const QByteArray &b) {
        j = std::string(b.constData(), static_cast<size_t>(b.size()));
    }
    template <typename BasicJson>
    static void from_json(const BasicJson &j, QByteArray &b) {
        const auto &str = j.template get_ref<const typename BasicJson::string_t &>();
        b = QByteArray(str.data(), static_cast<qsizetype>(str.size()));
    }
};

template <>
struct adl_serializer<QStringList> {
    template <typename BasicJson>
    static void to_json(BasicJson &j, const QStringList &list) {
        j = BasicJson::array();
        for (const QString &s : list)
            j.push_back(s);
    }
    template <typename BasicJson>
    static void from_json(const BasicJson &j, QStringList &list) {
        list.clear();
        for (const auto &item : j)
            list.append(item.template get<QString>());
    }
};

}  // namespace nlohmann

namespace pelto {

// Parses text into Json, returning nullopt (never throwing) when it is not JSON. The tree is the one
// the JSON library's own parser builds (a number without a sign is unsigned, a repeated key keeps
// its first place and its last value, an integer too large for 64 bits becomes the nearest
// double), built several times faster. A byte order mark at the start is skipped and a zero byte
// ends the text. Documents nested more than 1024 deep are refused: copying, comparing and writing
// a tree are recursive and would run out of stack on them.
std::optional<Json> parseJson(QByteArrayView text);

// Compact UTF-8 serialisation; invalid UTF-8 in strings is replaced rather than thrown on.
QByteArray toJsonBytes(const Json &json, int indent = -1);

}  // namespace pelto
