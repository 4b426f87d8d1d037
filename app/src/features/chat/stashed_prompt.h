#pragma once
// A prompt the user set aside to send later: its text, attachments and the folder it was written
// for. The stash file holds a JSON array of them.

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "shared/core/json.h"
#include "shared/models/attachment.h"

namespace pelto {

struct StashedPrompt {
    QString id;  // microseconds since the epoch, "-", and a counter of this app run
    QString text;
    std::vector<Attachment> attachments;
    std::optional<QString> folder;
    QDateTime createdAt;  // local time

    // The first line of the text that is not blank, trimmed; else the first attachment's name.
    QString title() const;

    Json toJson() const;
    // Throws RecordFormatError for anything but an object with a string id whose other keys have
    // their types.
    static StashedPrompt fromJson(const Json &json);

    bool operator==(const StashedPrompt &other) const = default;
};

QByteArray encodePromptStash(const std::vector<StashedPrompt> &prompts);
// Entries that can't be read are left out; text that is not a JSON array gives none.
std::optional<std::vector<StashedPrompt>> decodePromptStash(QByteArrayView text);

}  // namespace pelto
