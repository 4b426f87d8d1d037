/*
 * Turns settings JSON into one flat list of hooks, read from up to three files in a fixed order.
 * loadAgentHooks wraps the reading in a piece of work for runStoppable, readFile fetches one file
 * within its boundary, and parseClaudeHooks walks events, groups and handlers down to parseHook.
 * Parts of an unexpected shape are skipped one by one, so the hooks around them survive. A handler
 * that can't be run is still returned, with a problem text, while one without its command, URL or
 * prompt is dropped.
 */
#include "agent/hooks/hook_settings.h"

#include <QFileInfo>
#include <cmath>

#include "agent/permissions/found_files.h"
#include "shared/core/app_log.h"
#include "shared/core/file_inside_folder.h"
#include "shared/core/json.h"
#include "shared/core/stoppable_worker.h"

namespace pelto::hooks {

namespace {

// Settings files are small; one beyond this is not a settings file we should parse.
constexpr qint64 maxSettingsBytes = 4 << 20;

// These names only choose the wording of the problem: a listed event is reported as one the app
// lacks, any other unknown name as no hook event at all.
const QStringList unsupportedEvents = {
    "Setup",
    "UserPromptExpansion",
    "PermissionDenied",
    "PostToolBatch",
    "MessageDisplay",
    "TaskCreated",
    "TaskCompleted",
    "StopFailure",
    "TeammateIdle",
    "InstructionsLoaded",
    "ConfigChange",
    "CwdChanged",
    "DirectoryAdded",
    "FileChanged",
    "WorktreeCreate",
    "WorktreeRemove",
    "PostCompact",
    "PreModelSwitch",
    "PostModelSwitch",
    "Elicitation",
    "ElicitationResult",
};

// A value of another type counts as missing, so callers see an empty text in both cases.
QString textOf(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<QString>() : QString();
}

// Values that are not text keep their JSON spelling, so the number 8080 becomes "8080" and true
// becomes "true".
QString asText(const Json &value) {
    return value.is_string() ? value.get<QString>() : QString::fromUtf8(toJsonBytes(value));
}

// Gives the first problem found, or none when the hook can run. The order matters: eventSupports
// needs both the event and the type, so each name must be known before the pair is checked.
std::optional<QString> problemOf(const QString &eventName, const QString &type, const Json &handler) {
    const std::optional<HookEvent> event = hookEventNamed(eventName);
    if (!event)
        return unsupportedEvents.contains(eventName)
                   ? QString("Pelto has no %1 event.").arg(eventName)
                   : QString("%1 isn't one of Claude Code's hook events.").arg(eventName);
    const std::optional<HookType> hookType = hookTypeNamed(type);
    if (!hookType)
        return type == u"agent" || type == u"mcp_tool" ? QString("Pelto doesn't run %1 hooks.").arg(type)
                                                       : QString("%1 isn't one of Claude Code's hook types.").arg(type);
    if (!eventSupports(*event, *hookType))
        return QString("Claude Code doesn't run %1 hooks on %2.").arg(type, eventName);
    // Refused and not merely listed as ignored, unlike the keys at the end of parseHook: the mere
    // presence of one, whatever its value, makes the hook a problem.
    for (const char *key : {"if", "asyncRewake"})
        if (handler.contains(key))
            return QString("Pelto can't follow its `%1`.").arg(QString::fromLatin1(key));
    // Hooks run in bash; one written for another shell would be run by the wrong interpreter.
    const QString shell = textOf(handler, "shell");
    if (*hookType == HookType::command && !shell.isEmpty() && shell != u"bash")
        return QString("Pelto runs hooks in bash, not %1.").arg(shell);
    return std::nullopt;
}

// There are three results: nothing for a handler without its main text, a hook with a problem and
// few other fields, or a complete hook. Callers must look at `problem` before using the type or
// the options, which are not filled in when it is set.
std::optional<AgentHook> parseHook(const QString &eventName, const QString &matcher, const Json &handler,
                                   HookScope scope, const QString &source) {
    const auto typeFound = handler.find("type");
    const QString type =
        typeFound != handler.end() && typeFound->is_string() ? typeFound->get<QString>() : QStringLiteral("command");
    AgentHook hook;
    hook.command = textOf(handler, "command");
    hook.url = textOf(handler, "url");
    hook.prompt = textOf(handler, "prompt");
    // Checked before problemOf, so a blank command is dropped even under an unknown event. An
    // unknown type matches none of the three tests and goes on to get its problem text.
    if ((type == u"command" && hook.command.trimmed().isEmpty()) || (type == u"http" && hook.url.trimmed().isEmpty()) ||
        (type == u"prompt" && hook.prompt.trimmed().isEmpty()))
        return std::nullopt;
    hook.event = hookEventNamed(eventName);
    hook.matcher = matcher;
    hook.scope = scope;
    hook.source = source;
    hook.problem = problemOf(eventName, type, handler);
    if (hook.problem) {
        // The names are kept as written, since an unknown event or type has no enum value to stand
        // for it.
        hook.eventName = eventName;
        hook.typeName = type;
        return hook;
    }
    // problemOf found nothing wrong, so the type name is known and the optional holds a value.
    hook.type = *hookTypeNamed(type);
    if (hook.type == HookType::command) {
        const auto args = handler.find("args");
        if (args != handler.end() && args->is_array()) {
            QStringList list;
            // Items are converted and not skipped, so positions stay as written: ["-p", 8080]
            // becomes "-p" and "8080".
            for (const Json &item : *args)
                list.append(asText(item));
            hook.args = list;
        }
        const auto async = handler.find("async");
        hook.async = async != handler.end() && async->is_boolean() && async->get<bool>();
    }
    const auto headers = handler.find("headers");
    if (headers != handler.end() && headers->is_object())
        for (auto it = headers->begin(); it != headers->end(); ++it)
            hook.headers.insert(QString::fromStdString(it.key()), asText(it.value()));
    const auto allowed = handler.find("allowedEnvVars");
    if (allowed != handler.end() && allowed->is_array())
        for (const Json &item : *allowed)
            if (item.is_string())
                hook.allowedEnvVars.append(item.get<QString>());
    const QString model = textOf(handler, "model");
    if (!model.trimmed().isEmpty()) {
        hook.model = model;
        // The model is still stored for other types, but it is also listed as ignored.
        if (hook.type != HookType::prompt)
            hook.ignoredKeys.append("model");
    }
    const auto timeout = handler.find("timeout");
    // Checked before the arithmetic: a huge or non-finite number from the file must not overflow.
    if (timeout != handler.end() && timeout->is_number()) {
        const double seconds = timeout->get<double>();
        // Rounded up to whole seconds, so 0.2 gives 1 and not 0, and 2.5 gives 3. The cap comes
        // before the cast, so 1e9 gives 1000000. Zero and negative numbers leave the hook's
        // default in place.
        if (std::isfinite(seconds) && seconds > 0)
            hook.timeout = static_cast<int>(std::ceil(std::min(seconds, 1e6)));
    }
    // Prompt hooks never get this flag, even when the file asks for it.
    hook.blockOnFailure = hook.type != HookType::prompt && textOf(handler, "onFailure") == u"block";
    for (const char *key : {"statusMessage", "continueOnBlock"})
        if (handler.contains(key))
            hook.ignoredKeys.append(QString::fromLatin1(key));
    return hook;
}

// `boundary`: the folder the file must really lie in, so a project's settings file linked to one
// elsewhere cannot bring in hooks that nobody put in the project.
QList<AgentHook> readFile(const QString &path, HookScope scope, const QString &boundary) {
    // Having no settings file is normal, so it gives an empty list without a log line.
    if (!QFileInfo::exists(path))
        return {};
    // The errors caught here are logged and end in an empty list, so one broken file does not keep
    // the hooks of the others from loading.
    try {
        const QByteArray bytes = readFoundFile(path, boundary, maxSettingsBytes);
        if (bytes.size() > maxSettingsBytes)
            throw HookSettingsError(QString("The file is larger than %1 bytes.").arg(maxSettingsBytes));
        return parseClaudeHooks(bytes, scope, path);
    } catch (const RefusedFileError &refused) {
        appLog(QString("Skipped the hooks in %1: %2.").arg(path, refused.reason()));
    } catch (const FileSystemError &error) {
        appLog(QString("Failed to read the hooks in %1: %2.").arg(path, error.reason()));
    } catch (const AppError &error) {
        appLog(QString("Failed to read the hooks in %1: %2").arg(path, error.message()));
    }
    return {};
}

}  // namespace

// Throws only for text that isn't JSON. Valid JSON of another shape, such as an array or an object
// without `hooks`, gives an empty list.
QList<AgentHook> parseClaudeHooks(const QByteArray &text, HookScope scope, const QString &source) {
    const std::optional<Json> decoded = parseJson(text);
    if (!decoded)
        throw HookSettingsError(QStringLiteral("It isn't valid JSON."));
    if (!decoded->is_object())
        return {};
    const auto hooksFound = decoded->find("hooks");
    if (hooksFound == decoded->end() || !hooksFound->is_object())
        return {};
    const Json &hooksObject = *hooksFound;
    // Known events come first, in the order of allHookEvents, whatever their order in the file.
    // Unknown names follow, so their hooks can be reported too.
    QStringList keys;
    for (HookEvent event : allHookEvents())
        if (hooksObject.contains(eventName(event).toStdString()))
            keys.append(eventName(event));
    for (auto it = hooksObject.begin(); it != hooksObject.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (!hookEventNamed(key))
            keys.append(key);
    }
    QList<AgentHook> result;
    for (const QString &key : keys) {
        // The keys were taken from this same object, so the lookup on a constant object finds each
        // of them.
        const Json &groups = hooksObject[key.toStdString()];
        if (!groups.is_array())
            continue;
        for (const Json &group : groups) {
            if (!group.is_object())
                continue;
            const auto handlers = group.find("hooks");
            if (handlers == group.end() || !handlers->is_array())
                continue;
            // The matcher belongs to the group and is copied into each of its hooks; without one
            // it is empty.
            const QString matcher = textOf(group, "matcher");
            for (const Json &handler : *handlers) {
                if (!handler.is_object())
                    continue;
                if (std::optional<AgentHook> hook = parseHook(key, matcher, handler, scope, source))
                    result.append(*hook);
            }
        }
    }
    return result;
}

QCoro::Task<QList<AgentHook>> loadAgentHooks(QString folder, std::optional<QString> userHome) {
    // Folder and home are captured by value, so the work owns its copies wherever it runs. The
    // stop token is not looked at, so once begun the work goes through all the files.
    std::function<QList<AgentHook>(const StopToken &)> work = [folder, userHome](const StopToken &) {
        QList<AgentHook> hooks;
        // The user's hooks precede the project's, and the local project file comes last. Each file
        // is bounded by the folder it was looked up in, and without a home the first is left out.
        if (userHome)
            hooks += readFile(*userHome + "/.claude/settings.json", HookScope::user, *userHome);
        hooks += readFile(folder + "/.claude/settings.json", HookScope::project, folder);
        hooks += readFile(folder + "/.claude/settings.local.json", HookScope::project, folder);
        return hooks;
    };
    co_return co_await runStoppable<QList<AgentHook>>(std::move(work));
}

}  // namespace pelto::hooks
