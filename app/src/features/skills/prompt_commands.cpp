/*
 * Builds the prompt commands that ship with the app and merges them with the user's skills, the
 * app's own commands and the agent's commands into one list sorted by name. The prompts are made
 * once, on first use, and shared by reference. When names clash in composerCommands, skills win
 * over app commands, then come the built-in prompts, and agent commands take what is left. Names
 * are compared exactly, capitals included.
 */
#include "features/skills/prompt_commands.h"

#include <QSet>
#include <algorithm>

namespace pelto {

namespace {

// The closing steps every commit-type command shares; %1 is the command's own type.
const char *const finishSection = R"(## Finish

1. Run the project's own checks for what you touched: its analyzer or linter,
   formatter and tests, as its `AGENTS.md`, `CLAUDE.md`, README or build files
   describe them. Fix what they report.
2. Review the diff once more and take out anything the task didn't need.
3. Sum up what changed and why, then suggest a commit message in the
   Conventional Commits form, in a code block:

   ```
   %1(optional scope): imperative summary

   Optional body.
   ```

   The first line is the type `%1`, an optional scope in parentheses, a colon
   and an imperative summary (lower case, no period, under 72 characters).
   After a blank line comes an optional body (what and why, wrapped at 72
   characters). Use a scope only when the change sits in one clear area of the
   code. Don't commit unless the user asks.)";

// Sets the three texts and leaves the other fields of Skill at their defaults. `$ARGUMENTS` in a
// body is kept as it stands here.
Skill command(const char *name, const char *description, const char *body) {
    Skill skill;
    skill.name = QString::fromUtf8(name);
    skill.description = QString::fromUtf8(description);
    skill.body = QString::fromUtf8(body);
    return skill;
}

// Fills both %1 marks of the closing section with the command's name, so "fix" suggests a message
// starting "fix(optional scope):". The name must therefore be a valid commit type. Only the
// closing section goes through arg(), so a percent sign in a body is left alone.
Skill commitCommand(const char *name, const char *description, const char *body) {
    Skill skill = command(name, description, body);
    skill.body += QStringLiteral("\n\n") + QString::fromUtf8(finishSection).arg(skill.name);
    return skill;
}

// The order here is the order commitCommands() returns, which is not alphabetical. The bodies are
// raw strings, so a closing parenthesis directly followed by a double quote would end one early.
// Each body also says what to do when no arguments are given.
std::vector<Skill> makeCommitCommands() {
    return {
        commitCommand("feat", "Build a new feature", R"(Build this feature: $ARGUMENTS

If no feature is described, ask what to build and stop.

## Approach

1. Find where the feature belongs and read how similar features are built
   there. Follow those patterns and reuse what already exists.
2. When the request leaves open a choice that changes what the user gets, ask.
   Otherwise pick the option that fits the project best and say which you
   picked.
3. Build the smallest complete version: wired up end to end, with the errors
   the user can meet and the edge cases handled, and nothing that wasn't asked
   for.
4. Add tests beside the existing ones.
5. Update the user-facing text, its translations and the documentation the
   feature touches.)"),
        commitCommand("fix", "Find and fix a bug at its root cause", R"(Fix this bug: $ARGUMENTS

If no bug is described, ask what goes wrong and stop.

## Approach

1. Reproduce the bug first, with a failing test where you can. If you can't
   reproduce it, ask for more detail.
2. Find the root cause and explain it.
3. Make the smallest change that fixes the cause. Don't refactor around it.
4. When the same mistake is clearly made elsewhere, fix it there too.
5. Confirm that the failing test now passes and the other tests still do.)"),
        commitCommand("docs", "Write or update documentation", R"(Write or update documentation: $ARGUMENTS

If nothing is named, document what the uncommitted changes (`git diff HEAD`) leave undocumented.

## Approach

1. Change documentation only: READMEs, guides, doc comments and code comments.
   When you find a bug, mention it instead of fixing it.
2. Check every statement against the code. Run commands and examples where
   you can.
3. Match the tone and formatting of the existing documentation.
4. Keep doc comments about what the code does and why, not how.)"),
        commitCommand("style", "Fix formatting and code style without changing behaviour",
                      R"(Fix the formatting and code style of: $ARGUMENTS

If nothing is named, work on the files the uncommitted changes (`git diff HEAD`) touch.

## Approach

1. Change only how the code looks: formatting, white space, import order,
   names that break the project's conventions and style warnings of its
   linter. Change nothing the code does.
2. Use the project's own formatter and linter with its own configuration.
3. Stay within the files you were asked about.)"),
        commitCommand("refactor", "Restructure code without changing behaviour", R"(Refactor: $ARGUMENTS

If nothing is named, ask what to restructure and why, and stop.

## Approach

1. Behaviour stays exactly the same: the same results, errors and side
   effects. Run the tests before you start.
2. Where the tests cover the code too thinly, first add tests for what it does
   now.
3. Work in small steps and update every caller as you go.
4. Add no features and fix no bugs on the way.
5. Undo any change that doesn't leave the code shorter or clearer.)"),
        commitCommand("test", "Add or improve tests", R"(Add or improve tests for: $ARGUMENTS

If nothing is named, cover what the uncommitted changes (`git diff HEAD`) leave untested.

## Approach

1. Use the project's existing test framework, helpers, layout and naming.
2. Test behaviour through the public interface: normal cases, edge cases,
   errors and past breakages.
3. Keep each test focused, independent and deterministic.
4. Change test code only. When you find a bug, report it with its failing test
   unless you are asked to fix it.
5. Check that each new test would fail if the behaviour it covers broke.)"),
        commitCommand("chore", "Do maintenance: dependencies, build, config or tooling",
                      R"(Do this maintenance task: $ARGUMENTS

If no task is described, ask what to do and stop.

## Approach

1. Keep to maintenance (dependencies, build and CI configuration, scripts and
   tooling) and don't change what the app does.
2. Use the project's own tools, so that lockfiles and generated files are
   updated the usual way.
3. When upgrading, read the changelogs for breaking changes.
4. Keep the build and the tests passing.)"),
    };
}

// Starts from a copy of the commit commands, so the additions below don't reach the shared list
// that commitCommands() returns. The three added here use command() and so have no closing section
// with a commit message.
std::vector<Skill> makeBuiltInCommands() {
    std::vector<Skill> commands = commitCommands();
    commands.push_back(command("init", "Write the AGENTS.md agents follow in this project",
                               R"(Write the instructions coding agents get for working in this project. $ARGUMENTS

## Approach

1. Look for existing instructions: `AGENTS.md` and `CLAUDE.md` in the root, and
   other tools' rules such as `.cursorrules`, `.cursor/rules/` and
   `.github/copilot-instructions.md`. Improve `AGENTS.md` or `CLAUDE.md` when
   one exists; otherwise create `AGENTS.md`.
2. Learn the project from its README, its build, package, CI, linter and
   formatter files, and its layout.
3. Write down what an agent couldn't quickly work out on its own: the commands
   to install, build, run, lint, format and test, including how to run a
   single test; the architecture; conventions that differ from the language's
   usual ones; and what is easy to get wrong.
4. Keep it short and specific, with headings and short bullets.
5. Sum up what you wrote and suggest what only the user knows and could add.

If you can't read or change files, say that you need the terminal to read and change files, and
stop.)"));
    // This prompt forbids changing files, so the shared closing steps about running checks and
    // suggesting a commit message would contradict it.
    commands.push_back(command("explain", "Explain how code works, without changing it", R"(Explain: $ARGUMENTS

If nothing is named, explain how this project is laid out: its main parts, where they live and how
a request or a run flows through them.

## Approach

1. Find and read the code first.
2. Change no files and run nothing that changes anything.
3. Start with what the code does and why, then explain how, step by step,
   naming each function or class with its `path:line`.
4. Point out side effects, invariants, error handling, edge cases and anything
   surprising.
5. Fit the depth to the question, and end with where to look next.)"));
    commands.push_back(command("security-review", "Review the changes on this branch for security vulnerabilities",
                               R"(Do a security review of the changes on this branch. $ARGUMENTS

If the user names files, review those. If there is nothing to review, say so and stop.

## Scope

1. The uncommitted changes (`git diff HEAD`).
2. The commits not yet on the branch this work will merge into. Find its base
   with `git merge-base HEAD origin/HEAD`, or else use the default branch.

## What to look for

1. Injection of every kind: SQL, commands, paths, templates, markup and
   scripts.
2. Authentication and authorization: missing or bypassable checks.
3. Secrets and data exposure: keys in code, sensitive data in logs, errors or
   responses.
4. Untrusted input: parsing, deserialization, redirects and file uploads.
5. Memory and concurrency safety, where the language allows such faults.
6. Vulnerable dependencies that the changes add or upgrade.

## Rules

1. Report only real, exploitable problems that the changes introduce or
   expose.
2. Change no files.
3. For each finding give its severity (High, Medium or Low), its `path:line`,
   its category, how an attacker would exploit it step by step, and the fix.
4. Order the findings from most to least severe, and say plainly when there
   are none.)"));
    return commands;
}

// Orders by character code, so capitals come before lower-case letters. Equal names count as ties,
// which the stable sorts below leave in their existing order.
bool byName(const Skill &a, const Skill &b) { return a.name < b.name; }

}  // namespace

// The static is built on the first call, and C++ makes other threads wait until it is ready. The
// reference stays valid until the program ends.
const std::vector<Skill> &commitCommands() {
    static const std::vector<Skill> commands = makeCommitCommands();
    return commands;
}

const std::vector<Skill> &builtInCommands() {
    // Building this list calls commitCommands(), so that function's list must never be built from
    // this one: the two initializations would enter each other.
    static const std::vector<Skill> commands = makeBuiltInCommands();
    return commands;
}

// Names of commands that have no prompt text here. None of them equals a built-in prompt's name at
// present; if one did, the app command would hide that prompt in composerCommands.
const QStringList &composerAppCommands() {
    static const QStringList names = {
        QStringLiteral("compact"),     QStringLiteral("new"),          QStringLiteral("clear"),
        QStringLiteral("review"),      QStringLiteral("export"),       QStringLiteral("rename"),
        QStringLiteral("copy"),        QStringLiteral("diff"),         QStringLiteral("undo"),
        QStringLiteral("resume"),      QStringLiteral("memory"),       QStringLiteral("status"),
        QStringLiteral("context"),     QStringLiteral("output-style"), QStringLiteral("mcp"),
        QStringLiteral("lsp"),         QStringLiteral("hooks"),        QStringLiteral("skills"),
        QStringLiteral("permissions"), QStringLiteral("loop"),         QStringLiteral("schedule"),
        QStringLiteral("model"),       QStringLiteral("doctor"),       QStringLiteral("help"),
    };
    return names;
}

// A skill replaces the built-in prompt of the same name. With skills "zip" and "fix", the result
// holds the user's "fix", the nine other built-in prompts and "zip", sorted. A skill called "Fix"
// would hide nothing and stand beside the built-in "fix".
std::vector<Skill> withBuiltInCommands(const std::vector<Skill> &skills) {
    std::vector<Skill> result = skills;
    QSet<QString> names;
    for (const Skill &skill : skills)
        names.insert(skill.name);
    // `names` needs no update in this loop, because the built-in names differ from one another.
    for (const Skill &builtIn : builtInCommands())
        if (!names.contains(builtIn.name))
            result.push_back(builtIn);
    // Skills that share a name are all kept, in the order they came in.
    std::stable_sort(result.begin(), result.end(), byName);
    return result;
}

// `unavailable` filters the app commands alone: a skill or a built-in prompt with such a name
// still appears. It also frees the name, so when "compact" is unavailable, an agent command called
// "compact" can be listed.
std::vector<Skill> composerCommands(const std::vector<Skill> &skills, const std::vector<Skill> &agentCommands,
                                    const QStringList &unavailable) {
    std::vector<Skill> commands = skills;
    QSet<QString> skillNames;
    for (const Skill &skill : skills)
        skillNames.insert(skill.name);
    // An app command becomes an entry with a name and nothing else, so its body is empty. The
    // braces fill the fields by position, so a change to the order of Skill's fields affects this
    // line.
    for (const QString &name : composerAppCommands())
        if (!unavailable.contains(name) && !skillNames.contains(name))
            commands.push_back(Skill{name, {}, {}, {}, {}, {}, {}, {}, {}});
    // Runs after the app commands are in, so their names also count as taken for the built-in
    // prompts. The result comes back sorted, which lets the next step return it as it is.
    commands = withBuiltInCommands(commands);
    if (agentCommands.empty())
        return commands;

    // Collected afresh, because `skillNames` lacks the app commands and built-in prompts added
    // since.
    QSet<QString> taken;
    for (const Skill &skill : commands)
        taken.insert(skill.name);
    for (const Skill &agentCommand : agentCommands)
        if (!taken.contains(agentCommand.name)) {
            // Recording the name drops later repeats within the agent's own list: of two commands
            // called "deploy", the first is kept.
            taken.insert(agentCommand.name);
            commands.push_back(agentCommand);
        }
    // The agent's commands were appended behind a sorted list, so it has to be sorted again.
    std::stable_sort(commands.begin(), commands.end(), byName);
    return commands;
}

}  // namespace pelto
