/*
 * Turns a finished tool call's output into toned text spans by recognising its shape. Text and
 * other non-object values become one plain span. An object is tried as a file result first, then
 * as a subagent's or a search's result by tool name, and last as a command's streams, which accept
 * any object. The file and search readers return nothing when the shape does not fit, and that
 * sends the object on to the next reader.
 */
#include "features/chat/ui/tool/tool_output_spans.h"

#include "agent/llm/wire_json.h"
#include "agent/tools/loose_match.h"
#include "features/chat/ui/tool/tool_call_titles.h"
#include "l10n/app_localizations.h"
#include "shared/models/trimmed_end.h"

namespace pelto {

namespace {

using Tone = OutputSpan::Tone;

// Outside agents put what they like in these fields; a non-text value is shown as its JSON.
std::optional<QString> freeFormTextAt(const Json &map, const char *key) {
    // A null field counts as missing, so it never shows as the word "null".
    if (!map.contains(key) || map[key].is_null())
        return std::nullopt;
    return map[key].is_string() ? map[key].get<QString>() : compactJson(map[key]);
}

std::optional<std::vector<OutputSpan>> fileOutputSpans(const ToolCall &call, const QString &name, const Json &map) {
    // A web fetch has no file path, but its output is read by the same fields as a file's.
    if (!toolCallFilePath(call) && name != u"webFetch")
        return std::nullopt;
    if (const std::optional<QString> error = llm::textAt(map, "error"))
        return std::vector<OutputSpan>{{*error, Tone::error}};
    std::optional<QString> content = llm::textAt(map, "content");
    if (!content)
        return std::nullopt;
    // Empty content is an answer in itself and shows the no-output text. Missing content returned
    // nothing above, so another reader gets its turn.
    if (content->isEmpty())
        return std::vector<OutputSpan>{{AppLocalizations::current().toolNoOutput(), Tone::plain}};
    // The numbers are stripped only when the output says at which line it starts. If they cannot
    // be stripped, the text stays as it came.
    if (name == u"readFile" && map.contains("startLine") && map["startLine"].is_number_integer())
        if (const std::optional<QString> bare = tools::withoutLineNumbers(*content, map["startLine"].get<qint64>()))
            content = *bare;
    return std::vector<OutputSpan>{{*content, Tone::plain}};
}

std::vector<OutputSpan> subagentOutputSpans(const Json &map) {
    const AppLocalizations &texts = AppLocalizations::current();
    std::vector<OutputSpan> spans;
    if (map.contains("changedFiles") && map["changedFiles"].is_array() && !map["changedFiles"].empty()) {
        const Json &files = map["changedFiles"];
        spans.push_back({texts.toolChangedFiles(qint64(files.size())), Tone::muted});
        // The count span carries no line break, so the list opens with one, and it closes with a
        // blank line before the summary: files a and b give "\na\nb\n\n".
        QString list = QStringLiteral("\n");
        for (const Json &file : files)
            list += (file.is_string() ? file.get<QString>() : compactJson(file)) + u'\n';
        spans.push_back({list + u'\n', Tone::plain});
    }
    // Without a summary the run is shown in the error tone, even when no error text is there and
    // the no-output text stands in.
    if (const std::optional<QString> summary = llm::textAt(map, "summary"))
        spans.push_back({*summary, Tone::plain});
    else
        spans.push_back({freeFormTextAt(map, "error").value_or(texts.toolNoOutput()), Tone::error});
    return spans;
}

std::optional<std::vector<OutputSpan>> searchOutputSpans(const Json &map) {
    if (const std::optional<QString> error = llm::textAt(map, "error"))
        return std::vector<OutputSpan>{{*error, Tone::error}};
    if (const std::optional<QString> text = llm::textAt(map, "map"))
        return std::vector<OutputSpan>{{*text, Tone::plain}};
    // The first of these keys that is present decides. If its value is not an array the search
    // gives up, without trying the later keys, and the output is shown as a command's.
    for (const char *key : {"entries", "files", "matches"}) {
        if (!map.contains(key))
            continue;
        const Json &items = map[key];
        if (!items.is_array())
            return std::nullopt;
        if (items.empty())
            return std::vector<OutputSpan>{{AppLocalizations::current().toolNoOutput(), Tone::plain}};
        QStringList lines;
        for (const Json &item : items)
            lines << (item.is_string() ? item.get<QString>() : compactJson(item));
        return std::vector<OutputSpan>{{lines.join(u'\n'), Tone::plain}};
    }
    return std::nullopt;
}

std::vector<OutputSpan> commandOutputSpans(const Json &map, const QString &title) {
    std::vector<OutputSpan> spans{{QStringLiteral("$ ") + title + u'\n', Tone::muted}};
    bool any = false;
    // "output" is read only when "stdout" is missing or null. An empty "stdout" still wins over
    // it.
    const std::optional<QString> out =
        freeFormTextAt(map, "stdout") ? freeFormTextAt(map, "stdout") : freeFormTextAt(map, "output");
    if (out && !trimmedEnd(*out).isEmpty()) {
        spans.push_back({trimmedEnd(*out) + u'\n', Tone::plain});
        any = true;
    }
    if (const std::optional<QString> err = freeFormTextAt(map, "stderr"); err && !trimmedEnd(*err).isEmpty()) {
        spans.push_back({trimmedEnd(*err) + u'\n', Tone::error});
        any = true;
    }
    // Unlike the two streams, an error counts even when it is empty, and it is not trimmed.
    if (const std::optional<QString> error = freeFormTextAt(map, "error")) {
        spans.push_back({*error + u'\n', Tone::error});
        any = true;
    }
    if (!any)
        spans.push_back({AppLocalizations::current().toolNoOutput(), Tone::muted});
    return spans;
}

}  // namespace

std::vector<OutputSpan> outputSpans(const ToolCall &call, const QString &title) {
    const std::optional<Json> output = call.textOutput();
    if (!output)
        return {};
    if (output->is_string())
        return {{trimmedEnd(output->get<QString>()), Tone::plain}};
    if (!output->is_object())
        return {{compactJson(*output), Tone::plain}};
    const QString name = call.hasName() ? call.name() : QString();
    if (auto spans = fileOutputSpans(call, name, *output))
        return *spans;
    if (name == u"explore" || name == u"task")
        return subagentOutputSpans(*output);
    if (name == u"listDirectory" || name == u"glob" || name == u"grep" || name == u"repoMap" || name == u"codeNav")
        if (auto spans = searchOutputSpans(*output))
            return *spans;
    return commandOutputSpans(*output, title);
}

}  // namespace pelto
