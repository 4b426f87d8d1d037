#pragma once
// Chats whose replies changed files, as the tool runner leaves them, for the tests of restores and
// of the views that show restore points. Included by tests only.

#include <QString>
#include <optional>

#include "shared/models/chat_message.h"

namespace pelto::restore_testing {

// A finished change of `path` in `round`: the file held `before` (none: the call made it) and the
// call's diff adds `added` lines and removes `removed`.
inline ToolCall fileChange(const QString &path, std::optional<QString> before, qint64 round, int added = 1,
                           int removed = 1, const char *output = R"({"ok":true})") {
    ToolCall call;
    call.request = Json::parse(R"({"toolRequest":{"name":"editFile","ref":"r"}})");
    call.round = round;
    call.output = Json::parse(output);
    QString diff = QStringLiteral("--- a\n+++ b\n@@ -1,%1 +1,%2 @@\n").arg(removed).arg(added);
    for (int i = 0; i < removed; ++i)
        diff += QStringLiteral("-old %1\n").arg(i);
    for (int i = 0; i < added; ++i)
        diff += QStringLiteral("+new %1\n").arg(i);
    call.diff = diff;
    call.snapshot = FileSnapshot{path, std::move(before)};
    return call;
}

inline ChatMessage replyWith(std::vector<ToolCall> calls, const QString &text = QStringLiteral("Done.")) {
    ChatMessage reply(ChatRole::model, text);
    reply.toolCalls = std::move(calls);
    return reply;
}

}  // namespace pelto::restore_testing
