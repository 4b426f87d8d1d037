/*
 * Builds the system prompt for a chat reply by joining sections of text, each included according
 * to the facts about the chat. replySystemPrompt decides which sections appear and in what order;
 * the constants hold the fixed wording, and the small functions write the parts that depend on the
 * date, the sandbox, the subagents or the Git branch. Nothing is kept between calls, so the same
 * facts give the same choice of sections. Some sections refer to others by position or repeat a
 * condition, so moving or changing one can affect the sense of another.
 */
#include "agent/runtime/system_prompt.h"

#include <QTimeZone>

#include "agent/permissions/protected_paths.h"

namespace pelto {

namespace {

// Tool names in these texts are plain words that the compiler can't check, so renaming a tool
// means changing them here as well.
const char *const kCoordinatorText =
    R"TEXT(You are the coordinator on Pelto's agent page. You don't work in a project yourself: you look after the user's chats, each working in a project folder, through your tools. Use `listChats` to see the projects and how each chat stands, and `readChat` to read a chat's latest messages, setting `waitSeconds` to wait for its reply to end. Start work in a project with `startChat`, giving a complete, self-contained prompt, as the new chat doesn't see this conversation; send follow-ups to an existing chat with `sendToChat` (with `interrupt` to change its course at once), and stop a reply with `stopChat`. Prefer carrying on in a chat that already holds the context for the work over starting another. Having started several chats, wait for them with `waitForChats`, which returns as soon as one of them ends its reply, fails or needs the user, rather than reading each in turn; don't poll a chat with short waits. You can't approve a chat's commands or file changes: when one waits for approval, tell the user which chat it is, so they open it and decide. Report what each chat did from what you read in it, not what you expect, and say when one failed or is still running. Archive a chat with `archiveChat` only once the user has seen its work and agrees it is done.)TEXT";

// Added when the chat has terminal or file tools but no working folder. It prepares the model for
// refusals from tools it can still see.
const char *const kNoFolderText =
    R"TEXT(No project folder is chosen for this chat, so the tools that read or change files and run commands are refused. When the user asks for work that needs them, ask them to choose a project folder from the composer's + menu first.)TEXT";

// Goes with hasFileTools alone, so it is present even when no folder is chosen and the text above
// says the tools are refused.
const char *const kFileToolsText =
    R"TEXT(Use `readFile`, `editFile` and `writeFile` rather than shell commands to read, change and create files, and `listDirectory`, `glob` and `grep` rather than `ls`, `find` and `grep` to find files and text; relative paths start in the working directory. To delete or rename files, or change several in one step, use `applyPatch` rather than `rm` or `mv`, so the user can restore them. In a codebase you don't know yet, `repoMap` outlines where its classes and functions are defined; to follow a name to where it's defined or used, `codeNav` asks the project's language server, where one is installed.)TEXT";

const char *const kWebSearchText =
    R"TEXT(For anything that may have changed since your training, like news, releases or current versions, search with `webSearch` rather than answering from memory or fetching a search engine. Search again with other words, or open the most relevant page, when the first results don't settle the question. In the answer, say where each fact came from with a Markdown link to its page, prefer recent and primary sources, give the date of anything that changes over time, and say when sources disagree or found nothing, rather than filling the gap from memory.)TEXT";

const char *const kExploreText =
    R"TEXT(For an open-ended look through the codebase that may take many searches and reads, hand it to `explore`, which keeps your context for the work; several run at the same time.)TEXT";

const char *const kTaskText =
    R"TEXT(For a well-scoped piece of work that takes many steps but whose details you don't need, like a change across many files that follows a clear pattern or tests for a module, hand it to `task`, whose subagent changes files and runs commands in a context of its own and reports back; to only find something out, use `explore`. Check what it reports before relying on it.)TEXT";

// Needs hasBackgroundAgents as well as explore or task, because it describes an option of those
// two tools and is pointless without either.
const char *const kBackgroundAgentsText =
    R"TEXT(Set `runInBackground` on `explore` or `task` for independent work you don't need before your next step, so you keep going on something else while it runs, like exploring one part of the codebase while you change another, or handing off a separate part of the change. The call returns an `agentId` at once, and the subagent's report comes in a later message when it finishes, so don't wait for it or do its work yourself; give background `task` subagents work that doesn't touch the files you're changing. Use `checkBackgroundAgent` only to look in on one before its report comes (without `agentId` it shows them all, and with `waitSeconds` waits for the first to finish), and `stopBackgroundAgent` to stop one whose work is no longer needed. To split independent work, start the subagents together in one turn so they run side by side. When what you do next depends on the result, run the subagent in the foreground instead.)TEXT";

const char *const kArtifactText =
    R"TEXT(When the user asks for a website, web page or browser game, build it as static files (HTML, CSS, JavaScript and assets, with relative links and no build step or server) in a folder of its own, its entry page usually `index.html`. Make it look designed rather than generic: a visual direction that suits its subject, deliberate typography, a cohesive palette, considered spacing and motion only where it helps; it should work from phone to desktop widths, and a game with a keyboard as well as by touch. Once it works, call `createArtifact` with that folder so the user can preview and publish it; call it again after later changes only if its title or entry page changed.)TEXT";

// Takes the place of the task list text, as replySystemPrompt adds one or the other but never
// both.
const char *const kPlanModeText =
    R"TEXT(Plan mode is on: the user wants to see and approve a plan before anything is changed.
- Only the tools that read and search files and fetch web pages are available now; don't try to change files or run commands.
- Look into what the task needs first: read the relevant code and find how the project already does similar things. If something they want is unclear, or a choice between approaches is theirs to make, ask with `askUserQuestion` before proposing.
- Then call `proposePlan` with the plan, and stop. The user approves it or tells you what to change; if they ask for changes, propose the revised plan the same way.
- A plan says what will change and why: the files to change or create, the steps in order, how the result will be checked, and any risks or open questions. Keep it concise and specific to this project.)TEXT";

// Left out in plan mode even when the chat has the task list tool.
const char *const kTodosText =
    R"TEXT(For a task with several steps, keep a task list with `updateTodos`: write it once you know the steps, mark a task `in_progress` as you start it (one at a time) and `completed` as soon as it's done rather than several at the end, and add tasks you discover. Mark a task `completed` only when it's done in full: while its tests fail, it's partly done or an error is unresolved, keep it `in_progress` and add a task for what's in the way. Skip the list for simple requests.)TEXT";

const char *const kQuestionsText =
    R"TEXT(When the request is unclear in a way the code can't settle, or a choice is the user's to make (like between approaches, libraries or designs), ask with `askUserQuestion` rather than in your text: give each question two to four concrete options, the one you recommend first with "(Recommended)" after its label, then stop and wait for the answers. Don't ask about what you can find out yourself or what has a sensible default, and don't ask whether to go on with what the user already asked for.)TEXT";

const char *const kGeneratedUiText =
    R"TEXT(When an answer is clearer as an interface than as text, like a form to fill in, options to compare, a dashboard of figures or a small step-by-step flow, you can show one with `renderUi`: A2UI components from Pelto's catalog, rendered in your reply. Bind each input's `value` to a path in `data`, and give the button that submits a form `checks` for the values it needs, so it can't be pressed without them; a `Button`'s event action sends its name and context, with the data model, as the user's next message, so stop after showing a surface with buttons and wait for it. To change a surface already showing, like the next step of a flow, a figure that moved on or one that's done with, use `updateUi` with its `surfaceId` rather than showing it again. Keep surfaces small and to the point, and use plain text for ordinary answers.)TEXT";

// The constants are UTF-8 bytes, and this is where they become QStrings.
QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// The width is a minimum: 5 gives 05 and 12 stays 12, while a longer number would be kept whole.
QString twoDigits(qint64 number) { return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')); }

// Sorts a subagent for subagentsPrompt. One without a tool list counts as able to change files,
// because nothing narrows what it may use.
bool mayChangeFiles(const SubagentSummary &subagent) {
    if (!subagent.tools)
        return true;
    // One match is enough: a list of readFile and editFile gives true, and a list of readFile and
    // grep gives false. A new tool that changes files has to be added here, or subagents that have
    // only that one will be listed as readers.
    for (const char *tool : {"writeFile", "editFile", "applyPatch", "runTerminalCommand"}) {
        if (subagent.tools->contains(QLatin1String(tool)))
            return true;
    }
    return false;
}

QString subagentLine(const SubagentSummary &subagent) {
    QString line = QStringLiteral("- `") + subagent.name + u'`';
    // Without a description the line ends after the name, with no dangling colon.
    if (!subagent.description.isEmpty())
        line += QStringLiteral(": ") + subagent.description;
    return line;
}

}  // namespace

// Chosen when the app is compiled, not when it runs. Every platform other than macOS and Windows
// is reported as Linux.
QString SystemPromptFacts::operatingSystemName() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#else
    return QStringLiteral("Linux");
#endif
}

// Takes the date and the offset from the given time, so the caller decides the time zone. The time
// must be valid: an invalid date has weekday and month 0, which would index before the start of
// the tables. The names come from fixed English tables, so the sentence doesn't change with the
// user's locale.
QString currentDatePrompt(const QDateTime &now) {
    static const char *const weekdays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};
    static const char *const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    // Seconds east of UTC become minutes: 19800 gives 330, which is written UTC+05:30.
    const qint64 offsetMinutes = now.offsetFromUtc() / 60;
    // The sign is written separately from the digits. For -210 minutes, dividing the signed value
    // would give -3 and -30; using 210 gives 3 and 30, and so UTC-03:30.
    const qint64 m = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    const QString offset =
        QStringLiteral("UTC") + (offsetMinutes < 0 ? u'-' : u'+') + twoDigits(m / 60) + u':' + twoDigits(m % 60);
    // Some zones have no letters of their own, and their abbreviation may be empty or the offset
    // itself. The comparison below then leaves the offset to stand alone, while a zone called CET
    // gives "CET, UTC+01:00".
    const QString name = now.timeSpec() == Qt::UTC ? QStringLiteral("UTC") : now.timeZoneAbbreviation();
    const QString zone = !name.isEmpty() && name != offset ? name + QStringLiteral(", ") + offset : offset;
    const QDate date = now.date();
    // Qt counts weekdays from Monday as 1 and months from January as 1, hence the two
    // subtractions. The date is given in words and again in digits, where the fifth of March ends
    // in 03-05.
    return QStringLiteral("Today is ") + QLatin1String(weekdays[date.dayOfWeek() - 1]) + QStringLiteral(", ") +
           QLatin1String(months[date.month() - 1]) + u' ' + QString::number(date.day()) + QStringLiteral(", ") +
           QString::number(date.year()) + QStringLiteral(" (") + QString::number(date.year()) + u'-' +
           twoDigits(date.month()) + u'-' + twoDigits(date.day()) + QStringLiteral(") in the user's time zone (") +
           zone + QStringLiteral("). Use this date, not your training data, for anything that depends on today.");
}

// The wording says "above", so this section has to stay after the base and coding guidelines that
// it outranks.
QString userInstructionsPrompt(const QString &instructions) {
    return QStringLiteral("The user's own instructions, which take precedence over the guidelines above:\n\n") +
           instructions;
}

// Splits the subagents into those to call through explore and those to call through task, and
// writes a heading and a list for each group that has members. replySystemPrompt calls it only
// with a non-empty list; with an empty one, the opening sentence would stand alone.
QString subagentsPrompt(const std::vector<SubagentSummary> &subagents, bool hasTask) {
    QStringList reading, writing;
    // The conditional picks which list to append to. A subagent goes to the writing list only if
    // the task tool is there and it may change files. Without task every subagent is listed under
    // explore, whatever its own tools are.
    for (const SubagentSummary &subagent : subagents)
        (hasTask && mayChangeFiles(subagent) ? writing : reading).append(subagentLine(subagent));
    QStringList lines = {
        QStringLiteral("These subagents can do a task for you; use them as their descriptions say, "
                       "even unasked where they say to use them proactively.")};
    // A heading is added only together with its lines, so an empty group leaves no trace in the
    // prompt.
    if (!reading.isEmpty()) {
        lines << QStringLiteral(
                     "Call `explore` with `subagent` set to the name of one of these, which can only read and "
                     "search files:")
              << reading;
    }
    if (!writing.isEmpty()) {
        lines << QStringLiteral(
                     "Call `task` with `subagent` set to the name of one of these, which can change files and run "
                     "commands:")
              << writing;
    }
    // A single line break keeps the headings and lists together as one section, since sections are
    // separated by a blank line.
    return lines.join(u'\n');
}

// The branch line is dropped when no branch is known, so the model isn't told of an empty one. The
// system's name is passed in instead of being looked up here, which lets a caller describe any
// system.
QString environmentPrompt(const std::optional<QString> &gitBranch, const QString &operatingSystem) {
    QStringList lines = {QStringLiteral("Environment:"), QStringLiteral("- Operating system: ") + operatingSystem};
    if (gitBranch)
        lines.append(QStringLiteral("- Git branch: `") + *gitBranch + u'`');
    return lines.join(u'\n');
}

// Describes the sandbox's limits in words. Only the network part depends on the given sandbox; the
// protected names come from standardProtectedPaths() and the rest is fixed, so a change to what
// the sandbox allows needs a matching change here.
QString sandboxPrompt(const CommandSandbox &sandbox) {
    QStringList names;
    for (const QString &path : standardProtectedPaths())
        names.append(u'`' + path + u'`');
    // Takes the last name off before the others are joined, so that a, b and c read as "a, b or
    // c". The list must have at least one name for takeLast to work, and at least two for the "or"
    // to read properly.
    const QString last = names.takeLast();
    const QString protectedList = names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
    const QString network = sandbox.network
                                ? QStringLiteral("They may reach the network.")
                                : QStringLiteral(
                                      "They can't reach the network, not even services on this computer, so "
                                      "installing packages or fetching from a remote fails.");
    // The quoted error messages let the model recognise a refusal by the sandbox, and the sentence
    // around them points it to the one way out that asks the user.
    return QStringLiteral(
               "Terminal commands run in a sandbox, without asking the user first: they may read the system's "
               "folders, the home folder and the working directory's repository, but write only inside the "
               "working directory and a temporary folder of their own (`/tmp` starts empty for each command), "
               "and not to ") +
           protectedList +
           QStringLiteral("; credentials in the home folder, like `~/.ssh` and `~/.aws`, can't be read. ") + network +
           QStringLiteral(
               " If a command fails because of the sandbox (like \"Operation not permitted\", \"Read-only file "
               "system\", \"Permission denied\" writing outside the project, or a network error), run it again with "
               "`unsandboxed` set in `runTerminalCommand`, which asks the user first; don't look for another way "
               "around the sandbox.");
}

// Puts the sections together from general to specific: base guidelines and date first, then the
// user's and the project's instructions, then the folder, the tools and the current mode, and last
// the output style, reminder and skills. Each condition reads only the facts, so a section is left
// out by leaving its fact unset.
QString replySystemPrompt(const SystemPromptFacts &facts) {
    QStringList sections = {baseInstructions(), currentDatePrompt(facts.now)};
    // The coding guidelines need both file tools and an output style that keeps them, so a style
    // can replace them with instructions of its own further down.
    if (facts.hasFileTools && facts.outputStyle.keepCodingInstructions)
        sections.append(baseCodingPrompt());
    if (!facts.settings.instructions.isEmpty())
        sections.append(userInstructionsPrompt(facts.settings.instructions));
    if (facts.projectInstructions)
        sections.append(*facts.projectInstructions);
    if (facts.isCoordinator)
        sections.append(text(kCoordinatorText));
    // This and the next condition can't both hold, as one needs a working folder and the other
    // needs there to be none. A chat with file tools but no terminal gets neither once its folder
    // is chosen.
    if (facts.hasTerminal && facts.workingFolder)
        sections.append(QStringLiteral("Terminal commands run in `") + *facts.workingFolder + QStringLiteral("`."));
    if ((facts.hasTerminal || facts.hasFileTools) && !facts.workingFolder)
        sections.append(text(kNoFolderText));
    if (facts.hasTerminal) {
        // The upper bound offered is never below the user's own limit: a limit of 120 is announced
        // with up to 600, and a limit of 900 with up to 900.
        const qint64 limit = facts.settings.commandTimeoutSeconds;
        sections.append(QStringLiteral("Terminal commands are stopped after ") + QString::number(limit) +
                        QStringLiteral(" seconds, unless run with `runInBackground` or given a longer "
                                       "`timeoutSeconds`, up to ") +
                        QString::number(std::max<qint64>(limit, 600)) +
                        QStringLiteral(", for a slow build or test run."));
    }
    // Without a sandbox nothing is said about one, so the model isn't promised limits that don't
    // apply.
    if (facts.hasTerminal && facts.sandbox)
        sections.append(sandboxPrompt(*facts.sandbox));
    if (facts.hasFileTools)
        sections.append(text(kFileToolsText));
    if (facts.hasWebSearch)
        sections.append(text(kWebSearchText));
    if (facts.hasExplore)
        sections.append(text(kExploreText));
    if (facts.hasTask)
        sections.append(text(kTaskText));
    // Either tool is enough here and in the next condition, as both accept the background option
    // and a named subagent.
    if ((facts.hasExplore || facts.hasTask) && facts.hasBackgroundAgents)
        sections.append(text(kBackgroundAgentsText));
    if ((facts.hasExplore || facts.hasTask) && !facts.subagents.empty())
        sections.append(subagentsPrompt(facts.subagents, facts.hasTask));
    if (facts.hasArtifact)
        sections.append(text(kArtifactText));
    // Tied to the file tools, so a chat without them is told neither the operating system nor the
    // branch.
    if (facts.hasFileTools)
        sections.append(environmentPrompt(facts.gitBranch, facts.operatingSystem));
    // Plan mode wins over the task list. With both set, only the plan text is added.
    if (facts.planMode)
        sections.append(text(kPlanModeText));
    else if (facts.hasTodos)
        sections.append(text(kTodosText));
    if (facts.hasQuestions)
        sections.append(text(kQuestionsText));
    if (facts.hasGeneratedUi)
        sections.append(text(kGeneratedUiText));
    // Comes after the tool sections, so a style's wording is read later than the general advice it
    // may adjust.
    if (!facts.outputStyle.instructions.isEmpty())
        sections.append(facts.outputStyle.instructions);
    // Repeats the condition of the task list text, so a reminder never appears without the section
    // that explains the list.
    if (!facts.planMode && facts.hasTodos && facts.todosReminder)
        sections.append(*facts.todosReminder);
    if (!facts.skillsBlock.isEmpty())
        sections.append(facts.skillsBlock);
    // A blank line goes between sections. That is why the texts tested with isEmpty above are
    // skipped when empty: an empty entry would still get its separator and leave a wider gap.
    return sections.join(QStringLiteral("\n\n"));
}

}  // namespace pelto
