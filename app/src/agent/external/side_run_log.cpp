/*
 * Turns the updates of a side run into a list of steps and tells listeners about them. start
 * clears the list, apply sorts updates by kind into write for streamed text and tool for calls,
 * and finish marks the end. Both helpers extend an existing step where they can: write the last
 * one, tool the one with the same call id. The JSON readers at the top treat a missing or wrongly
 * typed field as absent, so it is skipped and does not throw.
 */
#include "agent/external/side_run_log.h"

namespace pelto {

namespace {

std::optional<QString> nonEmptyText(const Json &object, const char *key) {
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    QString text = found->get<QString>();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Unlike nonEmptyText this lets an empty string through, so a present but empty field can still
// overwrite an earlier value.
std::optional<QString> text(const Json &object, const char *key) {
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? std::optional<QString>(found->get<QString>()) : std::nullopt;
}

const Json &member(const Json &object, const char *key) {
    // Static because the function returns a reference; a local null would be gone by the time the
    // caller reads it.
    static const Json none;
    if (!object.is_object())
        return none;
    const auto found = object.find(key);
    return found != object.end() ? *found : none;
}

// One line per content item the details view can name: text, a diff's path, a terminal's id.
QString textIn(const Json &content) {
    if (!content.is_array())
        return {};
    QStringList lines;
    for (const Json &item : content) {
        if (!item.is_object())
            continue;
        const std::optional<QString> type = text(item, "type");
        if (type == u"content") {
            const Json &inner = member(item, "content");
            if (text(inner, "type") == u"text")
                if (const std::optional<QString> value = text(inner, "text"))
                    lines << *value;
        } else if (type == u"diff") {
            if (const std::optional<QString> path = text(item, "path"))
                lines << QStringLiteral("Diff: ") + *path;
        } else if (type == u"terminal") {
            if (const std::optional<QString> id = text(item, "terminalId"))
                lines << QStringLiteral("Terminal ") + *id;
        }
    }
    return lines.join(u'\n');
}

SideRunStep makeStep(SideRunStepKind kind, QString text) {
    SideRunStep step;
    step.kind = kind;
    step.text = std::move(text);
    return step;
}

}  // namespace

void SideRunLog::start(const QString &prompt) {
    // Listeners are kept, so one added before start follows later runs too.
    steps_.clear();
    steps_.push_back(makeStep(SideRunStepKind::prompt, prompt));
    running_ = true;
    notifyListeners();
}

void SideRunLog::reply(const QString &answer) {
    steps_.push_back(makeStep(SideRunStepKind::text, answer));
    notifyListeners();
}

void SideRunLog::apply(const Json &update) {
    const std::optional<QString> kind = text(update, "sessionUpdate");
    if (kind == u"agent_message_chunk")
        write(SideRunStepKind::text, member(update, "content"));
    else if (kind == u"agent_thought_chunk")
        write(SideRunStepKind::thought, member(update, "content"));
    else if (kind == u"tool_call" || kind == u"tool_call_update")
        tool(update);
    else
        return;
    notifyListeners();
}

void SideRunLog::permission(const Json &toolCall, bool allowed) {
    // Creates the step if the request arrives before the call's first update; a call without an id
    // has no step to mark.
    if (SideRunStep *step = tool(toolCall))
        step->allowed = allowed;
    notifyListeners();
}

void SideRunLog::finish(const std::optional<QString> &error) {
    if (error)
        steps_.push_back(makeStep(SideRunStepKind::error, *error));
    running_ = false;
    notifyListeners();
}

int SideRunLog::addListener(Listener listener) {
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void SideRunLog::removeListener(int id) { listeners_.erase(id); }

void SideRunLog::notifyListeners() {
    // A copy, so that a listener may add or remove listeners while it runs.
    const std::map<int, Listener> listeners = listeners_;
    // Ids only grow, so the map's order is the order of adding. A listener removed during this
    // pass is still called in it, and one added waits for the next change.
    for (const auto &[id, listener] : listeners)
        listener();
}

void SideRunLog::write(SideRunStepKind kind, const Json &content) {
    if (text(content, "type") != u"text")
        return;
    const std::optional<QString> chunk = nonEmptyText(content, "text");
    if (!chunk)
        return;
    // Only the last step can grow. Chunks "a" and "b" of one kind become "ab", but a tool call or
    // another kind between them starts a new step.
    if (!steps_.empty() && steps_.back().kind == kind)
        steps_.back().text += *chunk;
    else
        steps_.push_back(makeStep(kind, *chunk));
}

SideRunStep *SideRunLog::tool(const Json &update) {
    const std::optional<QString> id = text(update, "toolCallId");
    if (!id)
        return nullptr;
    SideRunStep *step = nullptr;
    for (SideRunStep &existing : steps_)
        if (existing.kind == SideRunStepKind::tool && existing.toolCallId == id) {
            step = &existing;
            break;
        }
    if (!step) {
        SideRunStep made = makeStep(SideRunStepKind::tool, QString());
        made.toolCallId = id;
        steps_.push_back(std::move(made));
        // Taken after the push, since adding to the vector may move its elements.
        step = &steps_.back();
    }
    // A non-empty title replaces what is there, while a name only fills the gap, so a later name
    // cannot undo a title.
    if (const std::optional<QString> title = nonEmptyText(update, "title"))
        step->title = title;
    else if (const std::optional<QString> name = nonEmptyText(update, "name"); name && !step->title)
        step->title = name;
    if (const std::optional<QString> kind = text(update, "kind"))
        step->toolKind = kind;
    if (const std::optional<QString> status = text(update, "status"))
        step->status = status;
    // An update with no input or an empty object does not wipe the input recorded earlier.
    if (const Json &input = member(update, "rawInput"); input.is_object() && !input.empty())
        step->input = QString::fromUtf8(toJsonBytes(input, 2));
    // Replaces the earlier summary instead of adding to it; an update whose content yields no text
    // keeps the old one.
    if (const QString summary = textIn(member(update, "content")); !summary.isEmpty())
        step->text = summary;
    // Points into steps_, so callers must use it before another step is added or the list is
    // cleared.
    return step;
}

}  // namespace pelto
