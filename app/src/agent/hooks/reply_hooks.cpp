/*
 * Runs the configured hooks of a chat event and folds their answers into one outcome. Each public
 * event method builds the fields of its event and hands them to one shared runner, which picks the
 * matching hooks, adds the common fields, starts them together and collects the results in order.
 * A single hook is a model question, an HTTP post or a shell command, and each kind reports either
 * an outcome or a failure text. Failures are logged, and block only where the hook and the event
 * both allow it.
 */
#include "agent/hooks/reply_hooks.h"

#include <QProcessEnvironment>
#include <QUrl>
#include <vector>

#include "agent/hooks/hook_outcomes.h"
#include "agent/llm/http/http_errors.h"
#include "agent/tools/process_helpers.h"
#include "shared/core/app_log.h"

namespace pelto::hooks {

namespace {

// SessionEnd hooks run while a chat or the app is going away, so they get a short default and a cap.
constexpr std::chrono::milliseconds sessionEndDefault{1500};
// Applies to the environment variable as well as to the hook's own time-out.
constexpr std::chrono::milliseconds sessionEndCap{60000};

// An output that starts like an object but does not decode would otherwise be read as plain text
// and silently mean nothing; naming it lets the user see why their hook had no effect.
std::optional<QString> malformedJson(const QString &output) {
    const QString trimmed = output.trimmed();
    // Plain text is a legal output, so only something that opens like an object is held to being
    // one.
    if (!trimmed.startsWith(u'{'))
        return std::nullopt;
    const std::optional<Json> decoded = parseJson(trimmed.toUtf8());
    if (decoded && decoded->is_object())
        return std::nullopt;
    return QStringLiteral("Its output isn't valid JSON.");
}

}  // namespace

// Uses the same runnable and event tests as the runner but not the matcher, so true doesn't
// promise that a hook will run for a particular tool.
bool ReplyHooks::has(HookEvent event) const {
    for (const AgentHook &hook : hooks)
        if (hook.isRunnable() && hook.event == event)
            return true;
    return false;
}

// For SessionEnd a hook's own setting beats the environment variable, which beats the default of
// 1.5 seconds. A variable of 5000 gives 5 seconds and one of 90000 gives 60; a hook set to 120
// seconds is also held to 60. Other events use the hook's setting or its type's default, without a
// cap here.
std::chrono::milliseconds ReplyHooks::timeoutOf(const AgentHook &hook) const {
    if (hook.event == HookEvent::sessionEnd) {
        std::chrono::milliseconds timeout = sessionEndDefault;
        bool ok = false;
        const qlonglong fromEnvironment =
            qEnvironmentVariable("CLAUDE_CODE_SESSIONEND_HOOKS_TIMEOUT_MS").toLongLong(&ok);
        // Text that isn't a number, zero and negative values are ignored, and the default stays.
        if (ok && fromEnvironment >= 1)
            timeout = std::chrono::milliseconds(std::min<qlonglong>(fromEnvironment, sessionEndCap.count()));
        if (hook.timeout)
            timeout = std::chrono::seconds(*hook.timeout);
        return std::min(timeout, sessionEndCap);
    }
    return std::chrono::seconds(hook.timeout.value_or(defaultTimeoutSeconds(hook.type)));
}

// Takes the hook and input by value, since the task goes on after the call that started it. A
// result with a failure may still carry an outcome; one with neither means the hook had nothing to
// say.
QCoro::Task<ReplyHooks::RunResult> ReplyHooks::runOne(AgentHook hook, HookEvent event, QString input) const {
    const std::chrono::milliseconds timeout = timeoutOf(hook);
    switch (hook.type) {
    case HookType::prompt: {
        if (!askModel)
            co_return RunResult{QStringLiteral("No model to ask here."), std::nullopt};
        QString answer;
        try {
            const ModelAsker &ask = *askModel;
            answer = co_await ask(promptHookQuestion(hook.prompt, input), hook.model, timeout);
        } catch (const HookModelTimeoutError &) {
            co_return RunResult{"The model took longer than " + durationText(timeout) + ".", std::nullopt};
        } catch (const std::exception &error) {
            co_return RunResult{QString::fromUtf8(error.what()), std::nullopt};
        }
        const std::optional<HookOutcome> outcome = promptHookOutcome(event, answer);
        // The answer is quoted in the failure, so the user can see what the model said instead.
        if (!outcome)
            co_return RunResult{QString::fromUtf8("The model didn't answer with {\"ok\": \u2026}: ") + answer,
                                std::nullopt};
        co_return RunResult{std::nullopt, outcome};
    }
    case HookType::http: {
        const QUrl url(hook.url);
        if (!url.isValid() || !url.scheme().startsWith(u"http"))
            co_return RunResult{hook.url + " isn't an http or https address.", std::nullopt};
        QMap<QString, QString> environment;
        for (const QString &entry : QProcessEnvironment::systemEnvironment().toStringList()) {
            const qsizetype equals = entry.indexOf(u'=');
            // Split at the first "=", so "A=b=c" gives A the value "b=c". An entry that begins
            // with "=" has no name and is skipped.
            if (equals > 0)
                environment.insert(entry.left(equals), entry.mid(equals + 1));
        }
        const std::optional<QMap<QString, QString>> login = co_await commandEnvironment();
        // Inserted second on purpose: where both have a variable, the command environment's value
        // replaces the process's own.
        if (login)
            environment.insert(*login);
        QMap<QString, QString> headers;
        // The allowed names go along with the environment, so the expansion can tell which
        // variables this hook may use.
        for (auto it = hook.headers.begin(); it != hook.headers.end(); ++it)
            headers.insert(it.key(), expandHeaderValue(it.value(), hook.allowedEnvVars, environment));
        HookPostResult posted;
        try {
            posted = co_await post(hook.url, headers, input, timeout);
        } catch (const llm::HttpTimeoutError &) {
            co_return RunResult{"The hook took longer than " + durationText(timeout) + ".", std::nullopt};
        } catch (const std::exception &error) {
            co_return RunResult{QString::fromUtf8(error.what()), std::nullopt};
        }
        if (posted.status < 200 || posted.status > 299)
            co_return RunResult{QString("It answered with status %1.").arg(posted.status), std::nullopt};
        const QString body = posted.body.trimmed();
        // An empty body with a good status is a success without an outcome, so it must be caught
        // before the JSON check, which would call it a failure.
        if (body.isEmpty())
            co_return RunResult{};
        const std::optional<Json> decoded = parseJson(body.toUtf8());
        if (!decoded || !decoded->is_object())
            co_return RunResult{QStringLiteral("Its response isn't a JSON object."), std::nullopt};
        // Exit code 0 and no error text let the body be judged by the same rules as the output of
        // a command that succeeded.
        co_return RunResult{std::nullopt, hookOutcome(event, 0, QString(), body)};
    }
    case HookType::command: {
        // With `args` the command line is put together from the parts; without them the command
        // goes to the shell as the user wrote it. An empty list still counts as given.
        const QString commandLine = hook.args ? execCommandLine(hook.command, *hook.args, cwd) : hook.command;
        HookProcessRequest request;
        request.commandLine = commandLine;
        request.input = input;
        request.workingFolder = cwd;
        request.timeout = timeout;
        // An async hook is started and left to itself: the reply gets an empty result at once, so
        // its output and exit code can't block or change anything. The only trace is a log line
        // when it fails.
        if (hook.async) {
            const ProcessRunner runner = runProcess;
            const QString name = eventName(event);
            QCoro::Task<HookProcessResult> started = runner(request);
            // Both callbacks hold copies of the texts they log, because this coroutine has ended
            // by the time they run.
            std::move(started).then(
                [name, commandLine](const HookProcessResult &result) {
                    if (result.exitCode != 0)
                        appLog(QString("The async %1 hook `%2` failed: %3").arg(name, commandLine, result.errorText));
                },
                [name, commandLine](const std::exception &error) {
                    appLog(QString("The async %1 hook `%2` failed: %3")
                               .arg(name, commandLine, QString::fromUtf8(error.what())));
                });
            co_return RunResult{};
        }
        const HookProcessResult result = co_await runProcess(request);
        // Looked at only after success; with another exit code the error text matters more than
        // the shape of the output.
        if (result.exitCode == 0)
            if (const std::optional<QString> malformed = malformedJson(result.output))
                co_return RunResult{malformed, std::nullopt};
        const HookOutcome outcome = hookOutcome(event, result.exitCode, result.errorText, result.output);
        // 0 and 2 are regular answers, not failures. Any other code, such as 1, is reported as a
        // failure but keeps its outcome, which the caller uses unless the failure itself blocks.
        if (result.exitCode != 0 && result.exitCode != 2)
            co_return RunResult{result.errorText, outcome};
        co_return RunResult{std::nullopt, outcome};
    }
    }
    co_return RunResult{};
}

// Without a target the matchers aren't consulted, so every runnable hook of the event takes part.
// Hooks run side by side, but their results are combined in the order they were picked, whichever
// finishes first.
QCoro::Task<HookOutcome> ReplyHooks::runAll(HookEvent event, std::optional<QString> target, Json fields) const {
    QList<AgentHook> picked;
    QStringList keys;
    for (const AgentHook &hook : hooks) {
        if (!hook.isRunnable() || hook.event != event || (target && !hook.matches(*target)))
            continue;
        // Hooks of the same type, summary and model count as one, even from different files.
        const QString key = typeName(hook.type) + ":" + hook.summary() + ":" + hook.model.value_or("null");
        const qsizetype at = keys.indexOf(key);
        if (at >= 0) {
            // The later hook replaces the earlier but keeps its place. With a and b from the
            // user's file and a again from the project's, the list is the project's a, then the
            // user's b.
            picked[at] = hook;
        } else {
            keys.append(key);
            picked.append(hook);
        }
    }
    // Leaves before any input is built, so an event without hooks costs little.
    if (picked.isEmpty())
        co_return HookOutcome{};

    Json input = Json::object();
    input["session_id"] = sessionId;
    if (cwd)
        input["cwd"] = *cwd;
    // Two checks: the function may not be set, and it may have no mode to give. The key is left
    // out in both cases, not sent as null.
    if (permissionMode)
        if (const std::optional<QString> mode = permissionMode())
            input["permission_mode"] = *mode;
    input["hook_event_name"] = eventName(event);
    // Copied last, so an event's own field would replace a common one of the same name.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        input[it.key()] = it.value();
    const QString inputText = QString::fromUtf8(toJsonBytes(input));

    // Tasks start at once, so awaiting them in turn still runs the hooks side by side.
    std::vector<QCoro::Task<RunResult>> running;
    running.reserve(picked.size());
    for (const AgentHook &hook : picked)
        running.push_back(runOne(hook, event, inputText));
    QList<HookOutcome> outcomes;
    for (qsizetype i = 0; i < picked.size(); ++i) {
        const RunResult result = co_await std::move(running[size_t(i)]);
        const AgentHook &hook = picked[i];
        if (!result.failure) {
            // A success without an outcome, such as an async start, still adds a default one.
            outcomes.append(result.outcome.value_or(HookOutcome{}));
            continue;
        }
        const QString failure = result.failure->trimmed();
        const QString name = QString("The %1 hook `%2` failed").arg(eventName(event), hook.summary());
        // Logged whether or not the failure goes on to block.
        appLog(name + ": " + *result.failure);
        // The hook must ask for it and the event must allow it. The block's reason is the same
        // sentence as the log line, ending in a full stop when there is no failure text.
        if (hook.blockOnFailure && blocksOnFailure(event))
            outcomes.append(
                {std::nullopt, HookDecision::block, failure.isEmpty() ? name + "." : name + ": " + failure});
        else
            outcomes.append(result.outcome.value_or(HookOutcome{}));
    }
    co_return combineHookOutcomes(outcomes);
}

// The app's own tool name is what the matchers get, while the hook's input carries the translated
// name and arguments.
QCoro::Task<HookOutcome> ReplyHooks::beforeTool(QString tool, Json input, std::optional<QString> toolUseId) const {
    Json fields = {{"tool_name", claudeToolName(tool)}, {"tool_input", claudeToolInput(tool, input, cwd)}};
    if (toolUseId)
        fields["tool_use_id"] = *toolUseId;
    co_return co_await runAll(HookEvent::preToolUse, tool, std::move(fields));
}

// The tool's response is passed on as it is. The id and duration are left out when unknown, so a
// hook can't mistake a placeholder for a real value.
QCoro::Task<HookOutcome> ReplyHooks::afterTool(QString tool, Json input, Json response,
                                               std::optional<QString> toolUseId,
                                               std::optional<qint64> durationMs) const {
    Json fields = {{"tool_name", claudeToolName(tool)},
                   {"tool_input", claudeToolInput(tool, input, cwd)},
                   {"tool_response", response}};
    if (toolUseId)
        fields["tool_use_id"] = *toolUseId;
    if (durationMs)
        fields["duration_ms"] = *durationMs;
    co_return co_await runAll(HookEvent::postToolUse, tool, std::move(fields));
}

// Takes an error text where the success event has the response; callers choose between the two,
// since nothing here inspects the output.
QCoro::Task<HookOutcome> ReplyHooks::afterToolFailure(QString tool, Json input, QString error,
                                                      std::optional<QString> toolUseId,
                                                      std::optional<qint64> durationMs) const {
    Json fields = {{"tool_name", claudeToolName(tool)}, {"tool_input", claudeToolInput(tool, input, cwd)}};
    if (toolUseId)
        fields["tool_use_id"] = *toolUseId;
    fields["error"] = error;
    // Sent as a fixed value; this method has no way to report an interrupted call.
    fields["is_interrupt"] = false;
    if (durationMs)
        fields["duration_ms"] = *durationMs;
    co_return co_await runAll(HookEvent::postToolUseFailure, tool, std::move(fields));
}

QCoro::Task<HookOutcome> ReplyHooks::atPermissionRequest(QString tool, Json input) const {
    Json fields = {{"tool_name", claudeToolName(tool)},
                   {"tool_input", claudeToolInput(tool, input, cwd)},
                   {"permission_suggestions", Json::array()}};
    co_return co_await runAll(HookEvent::permissionRequest, tool, std::move(fields));
}

// For a new session the SessionStart hooks finish before the UserPromptSubmit hooks start. Both
// outcomes are then combined, so what a start hook adds goes along with the message.
QCoro::Task<HookOutcome> ReplyHooks::beforePrompt(QString prompt, bool newSession) const {
    HookOutcome start;
    if (newSession) {
        const QString source = QStringLiteral("startup");
        Json startFields = Json::object();
        startFields["source"] = source;
        // The source is both the matcher's target and a field, so a hook can be limited to
        // "startup".
        start = co_await runAll(HookEvent::sessionStart, source, std::move(startFields));
        // A SessionStart hook cannot stop a message; its block drops its whole outcome.
        if (start.decision == HookDecision::block)
            start = {};
    }
    Json submitFields = Json::object();
    submitFields["prompt"] = prompt;
    // No target here, so a matcher has no effect on this event. Its block is kept, unlike the one
    // above.
    const HookOutcome submit = co_await runAll(HookEvent::userPromptSubmit, std::nullopt, std::move(submitFields));
    co_return combineHookOutcomes({start, submit});
}

// The trigger is sent as a field and is also what the matchers are tested against.
QCoro::Task<HookOutcome> ReplyHooks::beforeCompact(QString trigger) const {
    Json fields = Json::object();
    fields["trigger"] = trigger;
    fields["custom_instructions"] = "";
    co_return co_await runAll(HookEvent::preCompact, trigger, std::move(fields));
}

// The reason serves as the matcher's target too. Each hook of this event is held to the shorter
// session-end time-outs.
QCoro::Task<HookOutcome> ReplyHooks::atSessionEnd(QString reason) const {
    Json fields = Json::object();
    fields["reason"] = reason;
    co_return co_await runAll(HookEvent::sessionEnd, reason, std::move(fields));
}

// The caller says whether the reply is already continuing because of a stop hook; the flag is only
// passed on, so hooks can use it to avoid holding the reply forever.
QCoro::Task<HookOutcome> ReplyHooks::atStop(bool stopHookActive, std::optional<QString> lastAssistantMessage) const {
    Json fields = {{"stop_hook_active", stopHookActive}};
    if (lastAssistantMessage)
        fields["last_assistant_message"] = *lastAssistantMessage;
    // Both lists are sent empty, whatever the chat is doing.
    fields["background_tasks"] = Json::array();
    fields["session_crons"] = Json::array();
    co_return co_await runAll(HookEvent::stop, std::nullopt, std::move(fields));
}

// Matchers are tested against the agent's type, not its id, which may be absent.
QCoro::Task<HookOutcome> ReplyHooks::atSubagentStart(QString agentType, std::optional<QString> agentId) const {
    Json fields = Json::object();
    if (agentId)
        fields["agent_id"] = *agentId;
    fields["agent_type"] = agentType;
    co_return co_await runAll(HookEvent::subagentStart, agentType, std::move(fields));
}

// The report goes out under the same key as the last message of a Stop event, so one script can
// read both. The active flag is fixed to false here.
QCoro::Task<HookOutcome> ReplyHooks::atSubagentStop(QString agentType, std::optional<QString> agentId,
                                                    std::optional<QString> report) const {
    Json fields = {{"stop_hook_active", false}};
    if (agentId)
        fields["agent_id"] = *agentId;
    fields["agent_type"] = agentType;
    if (report)
        fields["last_assistant_message"] = *report;
    co_return co_await runAll(HookEvent::subagentStop, agentType, std::move(fields));
}

// The type decides which matchers apply; the two methods below differ only in the type and texts
// they pass.
QCoro::Task<HookOutcome> ReplyHooks::notify(QString type, QString message, std::optional<QString> title) const {
    Json fields = {{"message", message}};
    if (title)
        fields["title"] = *title;
    fields["notification_type"] = type;
    co_return co_await runAll(HookEvent::notification, type, std::move(fields));
}

QCoro::Task<HookOutcome> ReplyHooks::atIdle() const {
    const QString type = QStringLiteral("idle_prompt");
    const QString message = QStringLiteral("Claude is waiting for your input");
    co_return co_await notify(type, message, std::nullopt);
}

QCoro::Task<HookOutcome> ReplyHooks::atPermissionPrompt(QString tool) const {
    const QString type = QStringLiteral("permission_prompt");
    // The message shows the translated tool name, but the target stays the notification type, so a
    // matcher can't pick out single tools here.
    const QString message = "Claude needs your permission to use " + claudeToolName(tool);
    const QString title = QStringLiteral("Permission needed");
    co_return co_await notify(type, message, title);
}

}  // namespace pelto::hooks
