/*
 * Describes hook events and types and decides whether a hook applies to a target. One table holds
 * the facts about events, and small functions read it by event or search it by name. AgentHook
 * builds on them in matches, which tests its matcher against a target, and in fingerprint, which
 * writes the definition as JSON text that also feeds the hash. A hook without a known event falls
 * back to the name in eventName, so it can still be fingerprinted.
 */
#include "agent/hooks/agent_hook.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include "shared/core/json.h"

namespace pelto::hooks {

namespace {

struct EventInfo {
    HookEvent event;
    const char *name;
    const char *target;  // null: matchers are ignored
    bool blocks;
};

// infoOf uses the enum's numeric value as the index, so the rows must follow the declaration order
// of HookEvent; a new event needs its row at the matching place.
constexpr EventInfo events[] = {
    {HookEvent::preToolUse, "PreToolUse", "tool name", true},
    {HookEvent::postToolUse, "PostToolUse", "tool name", true},
    {HookEvent::postToolUseFailure, "PostToolUseFailure", "tool name", true},
    {HookEvent::permissionRequest, "PermissionRequest", "tool name", true},
    {HookEvent::stop, "Stop", nullptr, false},
    {HookEvent::userPromptSubmit, "UserPromptSubmit", nullptr, true},
    {HookEvent::sessionStart, "SessionStart", "source", false},
    {HookEvent::sessionEnd, "SessionEnd", "reason", false},
    {HookEvent::preCompact, "PreCompact", "trigger", false},
    {HookEvent::notification, "Notification", "notification type", false},
    {HookEvent::subagentStart, "SubagentStart", "agent type", false},
    {HookEvent::subagentStop, "SubagentStop", "agent type", false},
};

const EventInfo &infoOf(HookEvent event) { return events[static_cast<int>(event)]; }

// Tells a list of names from a regular expression. The limit of 128 is needed because
// isLetterOrNumber also accepts letters outside ASCII.
bool isPlainMatcher(const QString &matcher) {
    for (const QChar c : matcher) {
        const bool ascii = c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_' || c == u'|' || c == u'-');
        if (!ascii)
            return false;
    }
    return true;
}

}  // namespace

QList<HookEvent> allHookEvents() {
    QList<HookEvent> all;
    for (const EventInfo &info : events)
        all.append(info.event);
    return all;
}

QString eventName(HookEvent event) { return QString::fromLatin1(infoOf(event).name); }

std::optional<HookEvent> hookEventNamed(const QString &name) {
    for (const EventInfo &info : events)
        if (name == QLatin1String(info.name))
            return info.event;
    return std::nullopt;
}

std::optional<QString> matcherTarget(HookEvent event) {
    if (!infoOf(event).target)
        return std::nullopt;
    return QString::fromLatin1(infoOf(event).target);
}

bool blocksOnFailure(HookEvent event) { return infoOf(event).blocks; }

bool isToolEvent(HookEvent event) {
    return event == HookEvent::preToolUse || event == HookEvent::postToolUse ||
           event == HookEvent::postToolUseFailure || event == HookEvent::permissionRequest;
}

// The command type is accepted for each event, http for each but sessionStart, and prompt only for
// those named below. So sessionEnd takes command and http, and sessionStart takes command alone.
bool eventSupports(HookEvent event, HookType type) {
    switch (type) {
    case HookType::command:
        return true;
    case HookType::http:
        return event != HookEvent::sessionStart;
    case HookType::prompt:
        return isToolEvent(event) || event == HookEvent::stop || event == HookEvent::subagentStop ||
               event == HookEvent::userPromptSubmit;
    }
    return false;
}

QString typeName(HookType type) {
    switch (type) {
    case HookType::command:
        return QStringLiteral("command");
    case HookType::http:
        return QStringLiteral("http");
    case HookType::prompt:
        return QStringLiteral("prompt");
    }
    return {};
}

std::optional<HookType> hookTypeNamed(const QString &name) {
    for (HookType type : {HookType::command, HookType::http, HookType::prompt})
        if (typeName(type) == name)
            return type;
    return std::nullopt;
}

int defaultTimeoutSeconds(HookType type) { return type == HookType::prompt ? 30 : 600; }

// A tool without an entry keeps its own name. Two tools share "Task", so the mapping cannot be
// reversed.
QString claudeToolName(const QString &tool) {
    static const QMap<QString, QString> names = {
        {"runTerminalCommand", "Bash"},
        {"readFile", "Read"},
        {"writeFile", "Write"},
        {"editFile", "Edit"},
        {"glob", "Glob"},
        {"grep", "Grep"},
        {"listDirectory", "LS"},
        {"webFetch", "WebFetch"},
        {"webSearch", "WebSearch"},
        {"explore", "Task"},
        {"task", "Task"},
        {"updateTodos", "TodoWrite"},
    };
    return names.value(tool, tool);
}

// The member typeName hides the function of that name, hence the namespace in front.
QString AgentHook::typeSettingsName() const { return typeName.isEmpty() ? hooks::typeName(type) : typeName; }

QString AgentHook::writtenEventName() const { return event ? hooks::eventName(*event) : eventName; }

QString AgentHook::summary() const {
    // A hook with a problem or no known event may have no command, address or prompt; the summary
    // would then be blank, so the type name stands in.
    if ((problem || !event) && command.isEmpty() && url.isEmpty() && prompt.isEmpty())
        return typeSettingsName();
    switch (type) {
    case HookType::command:
        return args && !args->isEmpty() ? command + u' ' + args->join(u' ') : command;
    case HookType::http:
        return "POST " + url;
    case HookType::prompt:
        return prompt;
    }
    return {};
}

QString AgentHook::fingerprint() const {
    Json array = Json::array();
    array.push_back(writtenEventName());
    array.push_back(matcher);
    // Plain command hooks get a short form without the later fields: event PreToolUse, matcher
    // "Bash", command "x" and timeout 5 give those four values in that order.
    if (type == HookType::command && !args && !async && !problem) {
        array.push_back(command);
        array.push_back(timeout.value_or(60));
        if (blockOnFailure)
            array.push_back("block");
        return QString::fromUtf8(toJsonBytes(array));
    }
    array.push_back(typeSettingsName());
    array.push_back(command);
    if (args)
        array.push_back(*args);
    if (async)
        array.push_back("async");
    array.push_back(url);
    Json headerObject = Json::object();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        headerObject[it.key().toStdString()] = it.value();
    array.push_back(headerObject);
    array.push_back(allowedEnvVars);
    array.push_back(prompt);
    // Null holds the place of a missing model or timeout, so the two cannot be mistaken for each
    // other.
    array.push_back(model ? Json(*model) : Json(nullptr));
    array.push_back(timeout ? Json(*timeout) : Json(nullptr));
    if (blockOnFailure)
        array.push_back("block");
    if (problem)
        array.push_back(*problem);
    return QString::fromUtf8(toJsonBytes(array));
}

bool AgentHook::matches(const QString &target) const {
    // Without an event, or with one that has no target, the matcher is not looked at.
    if (!event || !matcherTarget(*event))
        return true;
    const QString trimmed = matcher.trimmed();
    if (trimmed.isEmpty() || trimmed == u"*")
        return true;
    // Tool events are tried under both names, so a matcher may say "editFile" or "Edit".
    QStringList candidates{target};
    if (isToolEvent(*event))
        candidates.append(claudeToolName(target));
    // Names are compared whole and by case: "Edit|Write" matches the tool editFile through "Edit",
    // but a tool called MultiEdit does not match.
    if (isPlainMatcher(trimmed)) {
        const QStringList pieces = trimmed.split(u'|');
        for (const QString &candidate : candidates)
            if (pieces.contains(candidate))
                return true;
        return false;
    }
    // The group makes both anchors hold for each alternative; without it "a.*|b" would accept a
    // text that merely ends in b. An invalid expression matches nothing.
    const QRegularExpression pattern("^(?:" + trimmed + ")$");
    if (!pattern.isValid())
        return false;
    for (const QString &candidate : candidates)
        if (pattern.match(candidate).hasMatch())
            return true;
    return false;
}

size_t qHash(const AgentHook &hook, size_t seed) {
    // Scope and source are mixed in, so the same definition from two places normally hashes
    // differently. Hooks that compare equal must agree in these three parts, or hashed containers
    // would miss them.
    return qHashMulti(seed, hook.fingerprint(), int(hook.scope), hook.source);
}

}  // namespace pelto::hooks
