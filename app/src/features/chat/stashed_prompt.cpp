/*
 * Converts set-aside prompts to JSON bytes and back, and derives a title for each. The list
 * functions wrap the per-prompt ones: encoding gathers `toJson` results into one array, and
 * decoding runs `fromJson` on each element, where a RecordFormatError costs only that element.
 * Optional parts are left out of the JSON when unset, and reading accepts their absence.
 */
#include "features/chat/stashed_prompt.h"

#include <QRegularExpression>

#include "shared/core/text_trim.h"
#include "shared/models/record_reader.h"

namespace pelto {

QString StashedPrompt::title() const {
    // The two-character break stands first in the pattern, so "a\r\nb" splits into two pieces and
    // not three. Being static, the pattern is built once and shared by later calls.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : text.split(lineBreak)) {
        const QStringView trimmed = trimBlanks(line);
        if (!trimmed.isEmpty())
            return trimmed.toString();
    }
    return attachments.empty() ? QString() : attachments.front().name();
}

Json StashedPrompt::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["text"] = text;
    if (!attachments.empty()) {
        Json list = Json::array();
        for (const Attachment &attachment : attachments)
            list.push_back(attachment.toJson());
        json["attachments"] = std::move(list);
    }
    if (folder)
        json["folder"] = *folder;
    json["createdAt"] = createdAt.toString(Qt::ISODateWithMs);
    return json;
}

StashedPrompt StashedPrompt::fromJson(const Json &json) {
    if (!json.is_object())
        throw RecordFormatError(QStringLiteral("A stashed prompt is not an object."));
    const RecordReader reader(json, "a stashed prompt");
    StashedPrompt prompt;
    prompt.id = reader.requiredString("id");
    prompt.text = reader.stringOrEmpty("text");
    if (const Json *list = reader.optionalObjectArray("attachments"))
        for (const Json &item : *list)
            prompt.attachments.push_back(Attachment::fromJson(item));
    prompt.folder = reader.optionalString("folder");
    const std::optional<QString> created = reader.optionalString("createdAt");
    // A missing or unparsable time doesn't reject the prompt: it falls back to the epoch, so the
    // text survives and the entry counts as very old.
    QDateTime at = created ? QDateTime::fromString(*created, Qt::ISODateWithMs) : QDateTime();
    if (!at.isValid())
        at = QDateTime::fromMSecsSinceEpoch(0);
    prompt.createdAt = at.toLocalTime();
    return prompt;
}

QByteArray encodePromptStash(const std::vector<StashedPrompt> &prompts) {
    Json list = Json::array();
    for (const StashedPrompt &prompt : prompts)
        list.push_back(prompt.toJson());
    return toJsonBytes(list);
}

// The two empty outcomes differ: "[]" gives an empty vector, while broken text or "{}" gives
// nullopt, so a caller can tell an empty stash from an unreadable one.
std::optional<std::vector<StashedPrompt>> decodePromptStash(QByteArrayView text) {
    const std::optional<Json> json = parseJson(text);
    if (!json || !json->is_array())
        return std::nullopt;
    std::vector<StashedPrompt> prompts;
    for (const Json &item : *json) {
        try {
            prompts.push_back(StashedPrompt::fromJson(item));
        } catch (const RecordFormatError &) {
            // One broken entry must not cost the user the others.
        }
    }
    return prompts;
}

}  // namespace pelto
