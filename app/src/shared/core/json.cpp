#include "shared/core/json.h"

namespace pelto {

std::optional<Json> parseJson(const QByteArray &text) {
    Json value = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QByteArray toJsonBytes(const Json &json, int indent) {
    const std::string text = json.dump(indent, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace pelto
