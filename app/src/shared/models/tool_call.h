#pragma once
// A tool call the model made in a reply, with its result and the file change it made.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "shared/core/json.h"
#include "shared/models/file_snapshot.h"

namespace pelto {

struct ToolCall {
    // The model's request as a tool-request part object: {"toolRequest": {"ref", "name", "input"}, ...}.
    Json request = Json::object();
    qint64 offset = 0;  // length of the reply text before the call, in UTF-16 code units
    std::optional<qint64> round;
    std::optional<Json> output;  // none while the call has not finished
    std::optional<QString> diff;
    std::optional<FileSnapshot> snapshot;
    std::optional<QString> seenFileHash;
    // Live state of a running call; never stored.
    std::optional<qint64> toolUses;
    std::optional<QString> progress;
    std::shared_ptr<const ToolCall> subCall;
    std::vector<ToolCall> subagentChanges;
    bool outputCleared = false;

    static const QString clearedOutputText;

    // Throws RecordFormatError when the request has no tool-request object with a text name.
    QString name() const;
    bool hasName() const;
    // The arguments; null when the request has none.
    Json input() const;
    // The output without its media keys `imageData` and `mediaData`.
    std::optional<Json> textOutput() const;
    // What the model gets as the result: the cleared-output text when cleared, else textOutput.
    std::optional<Json> modelOutput() const;
    // The data URLs of the output's media.
    QStringList mediaData() const;

    // The provider's id of the call, which its result has to name; empty when the request has none.
    QString ref() const;

    // The call as a sentence for a model that reads it as text; with a limit, a longer result is cut.
    QString describe(std::optional<qsizetype> limit = std::nullopt) const;

    Json toJson() const;
    static ToolCall fromJson(const Json &json);

    bool operator==(const ToolCall &other) const;
};

}  // namespace pelto
