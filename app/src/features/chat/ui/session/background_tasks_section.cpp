/*
 * Builds a card of background commands in two steps. `splitBackgroundTasks` sorts the processes
 * into running and finished and records the exit codes, then `buildBackgroundTasks` makes the
 * header count, the running rows and, if there are finished commands, a toggle row with their rows
 * behind it. The inputs can be compared for equality, while the dot's colour is read from the live
 * process. Callbacks are copied into the rows' handlers, and those wrapped in a lambda here are
 * tested before they are called.
 */
#include "features/chat/ui/session/background_tasks_section.h"

#include "features/chat/ui/session/running_time.h"
#include "features/chat/ui/session/session_icons.h"
#include "features/chat/ui/session/session_marks.h"
#include "features/chat/ui/session/session_row.h"
#include "features/chat/ui/session/session_styles.h"
#include "features/chat/ui/session/span_line.h"
#include "l10n/app_locale.h"
#include "l10n/session_texts.h"
#include "shared/theme/monospace_font.h"

namespace pelto {

namespace {

constexpr qreal kCommandSize = 12.5;

SessionDot::Colour dotColour(const ProcessPtr &process) {
    // Holds the process weakly so that a dot does not keep it alive, and asks for the exit code on
    // each call, so the colour can change after the row was built.
    return [weak = std::weak_ptr<tools::BackgroundProcess>(process)](const AppColorScheme &scheme) {
        const ProcessPtr held = weak.lock();
        const std::optional<int> code = held ? held->exitCode() : std::nullopt;
        // No code means the process has not reported one or the object is gone; both give the same
        // colour.
        if (!code)
            return sessionOk(scheme);
        // An exit code of 0 gives the quiet outline colour, any other, such as 1, the error
        // colour.
        return *code != 0 ? scheme.error : scheme.outline;
    };
}

QWidget *commandRow(const ProcessPtr &process, const BackgroundTaskActions &actions, const SessionTexts &texts) {
    const ThemeData &theme = AppTheme::current();
    SessionRowParts parts;
    parts.leading = new SessionDot(dotColour(process));
    TextStyle command = sessionTitle(theme);
    command.font = monospaceFont(kCommandSize);
    parts.title = new SpanLine({{process->title(), command}});
    parts.trailing = new RunningTime(process, sessionFigures(theme));
    parts.toolTip = texts.showInTerminal() + u'\n' + process->command();
    const int id = process->id();
    parts.onTap = [show = actions.showTab, id] {
        if (show)
            show(id);
    };
    // The process is asked directly here, so the action follows its state at this moment and not
    // the half of the inputs it came from. The stop handler shares ownership of the process;
    // closing needs just the id.
    if (process->isRunning())
        parts.hoverAction = SessionRowAction{session_icons::stop, texts.stop(), [stop = actions.stop, process] {
                                                 if (stop)
                                                     stop(process);
                                             }};
    else
        parts.hoverAction = SessionRowAction{session_icons::close, texts.close(), [close = actions.close, id] {
                                                 if (close)
                                                     close(id);
                                             }};
    auto *row = new SessionRow(std::move(parts));
    row->setObjectName(QStringLiteral("command:") + QString::number(id));
    return row;
}

QWidget *finishedToggle(const BackgroundTasksInputs &inputs, const BackgroundTaskActions &actions,
                        const SessionTexts &texts) {
    SessionRowParts parts;
    parts.glyph = inputs.showFinished ? session_icons::chevronDown : session_icons::chevronEnd;
    parts.title = new SpanLine(
        {{texts.finishedCount(formatCount(qint64(inputs.finished.size()))), sessionMuted(AppTheme::current())}});
    parts.onTap = actions.flipShowFinished;
    // The ids are copied now, so a click closes the commands that were finished when the row was
    // built, and the loop does not depend on a list that closing may change.
    std::vector<int> ids;
    for (const auto &[process, code] : inputs.finished)
        ids.push_back(process->id());
    parts.hoverAction = SessionRowAction{session_icons::clear, texts.clearFinished(), [close = actions.close, ids] {
                                             if (close)
                                                 for (int id : ids)
                                                     close(id);
                                         }};
    auto *row = new SessionRow(std::move(parts));
    row->setObjectName(QStringLiteral("finishedToggle"));
    return row;
}

}  // namespace

BackgroundTasksInputs splitBackgroundTasks(const std::vector<ProcessPtr> &processes, bool showFinished) {
    BackgroundTasksInputs inputs;
    inputs.showFinished = showFinished;
    for (const ProcessPtr &process : processes) {
        // The code is read once, and that one value both picks the half and is stored, so the two
        // cannot disagree. Codes of none, 0 and 1 put the first process in `running` and the other
        // two in `finished`. The pointers must not be null.
        const std::optional<int> code = process->exitCode();
        (code ? inputs.finished : inputs.running).emplace_back(process, code);
    }
    return inputs;
}

SessionSectionContent buildBackgroundTasks(const BackgroundTasksInputs &inputs, const BackgroundTaskActions &actions) {
    const SessionTexts texts = SessionTexts::current();
    SessionSectionContent content;
    // While at least one command runs, the header counts just the running ones; otherwise it gives
    // the number of finished ones.
    const qint64 running = qint64(inputs.running.size());
    content.trailing = figuresLine({{running > 0 ? texts.runningCount(formatCount(running))
                                                 : texts.finishedCount(formatCount(qint64(inputs.finished.size()))),
                                     sessionFigures(AppTheme::current())}});
    for (const auto &[process, code] : inputs.running)
        content.body << commandRow(process, actions, texts);
    // The toggle appears even while commands are running, but not when it would stand for zero
    // finished ones.
    if (!inputs.finished.empty()) {
        content.body << finishedToggle(inputs, actions, texts);
        // The finished half is in tab order, so walking it backwards puts the last tab first.
        if (inputs.showFinished)
            for (auto it = inputs.finished.rbegin(); it != inputs.finished.rend(); ++it)
                content.body << commandRow(it->first, actions, texts);
    }
    return content;
}

}  // namespace pelto
