#pragma once
// The one-line title and the icon of a tool call, as its card, the group header and the approval
// bar show them. A title comes from the call's tool name and input alone and is never translated.

#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

#include "shared/models/tool_call.h"

namespace pelto {

// The title with paths shown relative to `folder` (as the model wrote them when there is none).
// Asked on every repaint of every card, so the last title of each call object is kept.
QString titleOf(const ToolCall &call, const std::optional<QString> &folder);
// The title with paths as the model wrote them.
QString toolCallDisplayTitle(const ToolCall &call);
// How many titles were worked out rather than found kept: what a test counts to see the cache work.
int toolCallTitlesComputed();

// The path a file tool (readFile, writeFile, editFile, applyPatch) names; none for other tools or
// an input without a text `path`.
std::optional<QString> toolCallFilePath(const ToolCall &call);

// A JSON value as one line without blanks, as titles and outputs print it.
QString compactJson(const Json &value);

// A patch's title from the paths it touches: up to three, then how many more.
QString patchTitle(const QStringList &paths);

// An icon of AppIcons by what the tool does: reads a file, lists a folder, searches, edits, ...
char16_t toolIconFor(const QString &name, const Json &input);

// The monospaced text of every tool-call view: titles, commands, output, paths.
QFont toolCallMonoFont(int pixelSize = 12);

}  // namespace pelto
