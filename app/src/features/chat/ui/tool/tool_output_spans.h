#pragma once
// A finished tool call's output as the text its opened card shows: the file read, the command's
// streams, the matches found, each piece plain, muted or in the error colour.

#include <QString>
#include <vector>

#include "shared/models/tool_call.h"

namespace pelto {

struct OutputSpan {
    enum class Tone { plain, muted, error };
    QString text;
    Tone tone = Tone::plain;

    bool operator==(const OutputSpan &) const = default;
};

// `title` heads a command's output as "$ {title}".
std::vector<OutputSpan> outputSpans(const ToolCall &call, const QString &title);

}  // namespace pelto
