#pragma once
// The vocabulary shared by everything that reads and runs hooks: the twelve events of a reply at
// which the user's hooks from their coding-agent settings run, the three kinds of handler, one
// configured handler (`AgentHook`) with the summary, fingerprint and matcher test derived from it,
// and the outcome a hook gives. All of it is plain values, so the parser, the approvals and the
// runner agree on one meaning without depending on each other.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace pelto::hooks {

enum class HookEvent {
    preToolUse,
    postToolUse,
    postToolUseFailure,
    permissionRequest,
    stop,
    userPromptSubmit,
    sessionStart,
    sessionEnd,
    preCompact,
    notification,
    subagentStart,
    subagentStop,
};

enum class HookType { command, http, prompt };
enum class HookScope { user, project };
enum class HookDecision { none, allow, ask, block };

QList<HookEvent> allHookEvents();
QString eventName(HookEvent event);
std::optional<HookEvent> hookEventNamed(const QString &name);
// The label of what a matcher is tested against; none when the event ignores matchers.
std::optional<QString> matcherTarget(HookEvent event);
// Whether a hook that fails and asks to block on failure may block this event.
bool blocksOnFailure(HookEvent event);
bool isToolEvent(HookEvent event);
// Whether a handler type runs on the event at all.
bool eventSupports(HookEvent event, HookType type);

QString typeName(HookType type);
std::optional<HookType> hookTypeNamed(const QString &name);
int defaultTimeoutSeconds(HookType type);

// The other agent's name for one of our tools; names it does not know map to themselves.
QString claudeToolName(const QString &tool);

struct HookOutcome {
    std::optional<QString> context;
    HookDecision decision = HookDecision::none;
    std::optional<QString> reason;

    bool isEmpty() const { return !context && decision == HookDecision::none && !reason; }
    bool operator==(const HookOutcome &) const = default;
};

struct AgentHook {
    std::optional<QString> problem;  // why it never runs; it is still listed
    std::optional<HookEvent> event;  // none: the settings name an event we do not know
    QString eventName;               // as written; kept for hooks with a problem
    HookType type = HookType::command;
    QString typeName;  // as written, for hooks with a problem; empty for runnable ones
    QString matcher;
    QString command;
    std::optional<QStringList> args;
    bool async = false;
    QString url;
    QMap<QString, QString> headers;
    QStringList allowedEnvVars;
    QString prompt;
    std::optional<QString> model;
    std::optional<int> timeout;  // whole seconds
    HookScope scope = HookScope::user;
    QString source;  // the settings file it came from
    bool blockOnFailure = false;
    QStringList ignoredKeys;

    bool isRunnable() const { return !problem && event.has_value(); }
    QString typeSettingsName() const;
    QString writtenEventName() const;
    // One line for lists and log lines; also the key that de-duplicates hooks of one event.
    QString summary() const;
    // A compact JSON array naming every value the hook holds, so any change asks for approval again.
    QString fingerprint() const;
    // Whether the hook applies to a tool name, source, reason, trigger, notification or agent type.
    bool matches(const QString &target) const;

    bool operator==(const AgentHook &other) const {
        return fingerprint() == other.fingerprint() && scope == other.scope && source == other.source;
    }
};

// Combines what equality compares, so equal hooks fall together in a set.
size_t qHash(const AgentHook &hook, size_t seed = 0);

}  // namespace pelto::hooks
