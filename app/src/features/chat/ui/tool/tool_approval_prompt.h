#pragma once
// The question a waiting tool call's card asks and the answers it offers: what will happen in
// words, then the buttons from "no" to "yes", with the wider answers between.

#include <QString>
#include <optional>
#include <vector>

#include "shared/models/tool_call.h"

namespace pelto {

// The answers, in the order of the card's buttons' meaning: run this call; run it and stop asking
// in this chat; run it and add a project rule for calls like it; run it and let computer use work
// in its app; refuse it.
enum class ToolAnswer { allow, allowAlways, allowRule, allowApp, decline };

struct ToolAnswerButton {
    ToolAnswer answer = ToolAnswer::allow;
    QString label;
    QString rule;  // the project rule, shown monospaced after the label
    QString toolTip;
    bool filled = false;

    bool operator==(const ToolAnswerButton &) const = default;
};

// `title` is the call's title; `projectFolder` the folder a command would run in, if any.
QString approvalQuestion(const ToolCall &call, const QString &title, const std::optional<QString> &projectFolder);

// The buttons left to right: decline first, approve last.
std::vector<ToolAnswerButton> approvalButtons(const ToolCall &call, const std::optional<QString> &projectFolder);

}  // namespace pelto
