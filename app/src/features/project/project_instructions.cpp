/*
 * Collects the instruction and rule files that apply to a working folder and turns them into
 * prompt text. loadProjectInstructions wraps the synchronous loader, which reads the home folder
 * first and then each folder from the repository's root down to the working folder, all into one
 * InstructionCollector. That order carries meaning: projectInstructionsPrompt tells the model that
 * later entries win, so reordering the reads changes which instruction prevails. Rule files go
 * through parseRule, which maps several tools' formats to one trigger. loadNestedInstructions is a
 * separate path for folders below the project, looked up from a file's path.
 */
#include "features/project/project_instructions.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

#include "features/skills/agent_files.h"
#include "shared/core/app_log.h"
#include "shared/core/file_system_error.h"
#include "shared/core/stoppable_worker.h"
#include "shared/core/text_trim.h"
#include "shared/models/front_matter.h"

namespace pelto {

namespace {

// Instruction files past this length are cut, so one huge file cannot crowd out the conversation.
constexpr qsizetype longestInstructions = 32000;
// Looking for ".git" stops here, so a deep folder outside any repository is not walked to "/" slowly.
constexpr int mostFoldersUp = 32;

// The order here is the order of the entries within a folder, so a name further down takes
// precedence, with CLAUDE.local.md last. `.clinerules` is also a rule folder below: as a file it
// is read through this list, as a folder through the other.
const QStringList &instructionFileNames() {
    static const QStringList names{
        QStringLiteral(".cursorrules"),      QStringLiteral(".windsurfrules"),
        QStringLiteral(".clinerules"),       QStringLiteral(".github/copilot-instructions.md"),
        QStringLiteral("AGENTS.md"),         QStringLiteral("GEMINI.md"),
        QStringLiteral(".agents/AGENTS.md"), QStringLiteral(".agents/GEMINI.md"),
        QStringLiteral("CLAUDE.md"),         QStringLiteral(".claude/CLAUDE.md"),
        QStringLiteral("CLAUDE.local.md")};
    return names;
}

const QStringList &userInstructionFileNames() {
    static const QStringList names{
        QStringLiteral(".claude/CLAUDE.md"),        QStringLiteral(".codex/AGENTS.md"),
        QStringLiteral(".gemini/GEMINI.md"),        QStringLiteral(".gemini/AGENTS.md"),
        QStringLiteral(".gemini/config/GEMINI.md"), QStringLiteral(".gemini/config/AGENTS.md")};
    return names;
}

// Where one kind of rule file lies, relative to the home or a project folder, and how to read its
// front matter. The endings must be in lower case, since they are compared with a lowered path.
struct RuleFolder {
    RuleDialect dialect;
    QStringList endings;  // empty: every file
    QString path;
};

const std::vector<RuleFolder> &projectRuleFolders() {
    static const std::vector<RuleFolder> folders{
        {RuleDialect::antigravity, {QStringLiteral(".md")}, QStringLiteral(".agents/rules")},
        {RuleDialect::antigravity, {QStringLiteral(".md")}, QStringLiteral(".agent/rules")},
        {RuleDialect::antigravity, {QStringLiteral(".md")}, QStringLiteral(".windsurf/rules")},
        {RuleDialect::cursor, {QStringLiteral(".mdc"), QStringLiteral(".md")}, QStringLiteral(".cursor/rules")},
        {RuleDialect::alwaysOn, {QStringLiteral(".md"), QStringLiteral(".txt")}, QStringLiteral(".clinerules")},
        {RuleDialect::alwaysOn, {}, QStringLiteral(".roo/rules")},
        {RuleDialect::copilot, {QStringLiteral(".instructions.md")}, QStringLiteral(".github/instructions")},
    };
    return folders;
}

const std::vector<RuleFolder> &userRuleFolders() {
    static const std::vector<RuleFolder> folders{
        {RuleDialect::antigravity, {QStringLiteral(".md")}, QStringLiteral(".gemini/config/rules")}};
    return folders;
}

QString trimmed(QStringView text) { return trimBlanks(text).toString(); }

// The note comes on top of the limit, so a cut text is slightly longer than it: 32500 characters
// become the first 32000 and "… (500 more characters)".
QString cut(const QString &text) {
    if (text.size() <= longestInstructions)
        return text;
    return text.left(longestInstructions) +
           QStringLiteral("\n… (%1 more characters)").arg(text.size() - longestInstructions);
}

// Brings the ways to write a list of globs to one form, separated by a comma and a space.
// `["*.ts", "*.tsx"]` loses its brackets and quotes, is split at the comma and blank, and comes
// out as `*.ts, *.tsx`. A lone "-", the mark of a list item, is dropped.
QString globsOf(const FrontMatter &front, const QString &key) {
    static const QRegularExpression punctuation(QStringLiteral("[\\[\\]\"']"));
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QStringList globs;
    for (const QString &piece : front.value(key).remove(punctuation).split(separators, Qt::SkipEmptyParts))
        if (piece != QLatin1String("-"))
            globs.append(piece);
    return globs.join(QStringLiteral(", "));
}

// The match is exact, case included; any other value gives nullopt, on which parseRule drops the
// rule.
std::optional<RuleTrigger> triggerNamed(const QString &value) {
    if (value == QLatin1String("always_on"))
        return RuleTrigger::alwaysOn;
    if (value == QLatin1String("model_decision"))
        return RuleTrigger::modelDecision;
    if (value == QLatin1String("glob"))
        return RuleTrigger::glob;
    if (value == QLatin1String("manual"))
        return RuleTrigger::manual;
    return std::nullopt;
}

using Naming = std::function<QString(const QString &relative)>;

// Collects entries in order, each contents once: a copied or linked file shows under its first name.
class InstructionCollector {
public:
    bool has(const QString &contents) const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](const InstructionFile &entry) { return entry.contents == contents; });
    }

    // The first entry keeps its name and its place. Since one collector serves both home and
    // project, a project file that repeats the user's own shows only under its "~/" name, at the
    // earlier position.
    void add(const QString &contents, const QString &name) {
        if (!contents.isEmpty() && !has(contents))
            entries_.push_back({contents, name});
    }

    // `boundary`: the folder the file must really lie in, the home folder for the user's own files
    // and the repository's root for the project's.
    void readFile(const QString &path, const QString &name, const QString &boundary) {
        // Most of the names tried don't exist in a given folder, so a missing file, or a folder of
        // that name, is passed over without a log line.
        if (!QFileInfo(path).isFile())
            return;
        try {
            // Trimming comes before the comparison in add, so files that differ only in blanks
            // around the text count as one, and a file of blanks alone adds nothing.
            add(trimmed(readAgentFile(path, boundary)), name);
        } catch (const RefusedFileError &refused) {
            logRefusedFile(refused);
        } catch (const NotUtf8Error &) {
            appLog(QStringLiteral("Failed to read ") + path + QStringLiteral(": the file isn't UTF-8 text"));
        } catch (const FileSystemError &error) {
            appLog(QStringLiteral("Failed to read ") + path + QStringLiteral(": ") + error.reason());
        }
    }

    // Works in two passes: first the rules of all the rule folders are read and parsed, then they
    // become entries. Rules that always apply give an entry each with their full text; those for
    // some tasks are gathered in one list that names their files, so their text costs nothing
    // until the model needs it. Manual rules give nothing.
    void readRules(const QString &folder, const std::vector<RuleFolder> &ruleFolders, const Naming &naming,
                   const QString &boundary) {
        std::vector<std::pair<InstructionRule, QString>> kept;  // the rule and its rule folder
        for (const RuleFolder &ruleFolder : ruleFolders) {
            const QString location = folder + u'/' + ruleFolder.path;
            if (!QFileInfo(location).isDir())
                continue;
            // Errors are caught at two levels. A refused or non-UTF-8 file is skipped alone by the
            // inner handlers, while a file system error ends the reading of this rule folder.
            // Rules kept before it stay, and the next rule folder is still read.
            try {
                for (const QString &path : folderEntries(location)) {
                    const QFileInfo info(path);
                    const QString lower = path.toLower();
                    const bool wanted = ruleFolder.endings.isEmpty() ||
                                        std::any_of(ruleFolder.endings.begin(), ruleFolder.endings.end(),
                                                    [&](const QString &ending) { return lower.endsWith(ending); });
                    if (!info.isFile() || !wanted || info.fileName().startsWith(u'.'))
                        continue;
                    try {
                        // parseRule gives nullopt for a rule without a usable trigger, which is
                        // then left out without a log line.
                        if (auto rule = parseRule(readFrontMatterFile(path, boundary), ruleFolder.dialect, path))
                            kept.emplace_back(*rule, ruleFolder.path);
                    } catch (const RefusedFileError &refused) {
                        logRefusedFile(refused);
                    } catch (const NotUtf8Error &) {
                        appLog(QStringLiteral("Skipped ") + path + QStringLiteral(", which isn't UTF-8 text"));
                    }
                }
            } catch (const FileSystemError &error) {
                appLog(QStringLiteral("Failed to read the rules in ") + location + QStringLiteral(": ") +
                       error.message());
            }
        }
        std::vector<InstructionFile> made;
        QStringList listed;
        QString listName;
        for (const auto &[rule, ruleFolder] : kept) {
            // The entry is named by its rule folder and file name, such as
            // `.cursor/rules/style.mdc`, and `naming` then adds what tells the folders apart.
            if (rule.trigger == RuleTrigger::alwaysOn && !rule.body.isEmpty())
                made.push_back({rule.body, naming(ruleFolder + u'/' + rule.path.section(u'/', -1))});
            // The list gives the path the file was read from, not the short name, because the
            // model has to open it.
            if (rule.trigger == RuleTrigger::modelDecision)
                listed.append(QStringLiteral("- `") + rule.path + QStringLiteral("`: ") + rule.description);
            if (rule.trigger == RuleTrigger::glob) {
                QString line = QStringLiteral("- `") + rule.path +
                               QStringLiteral("`: when working on files matching `") + rule.globs + u'`';
                if (!rule.description.isEmpty())
                    line += QStringLiteral(". ") + rule.description;
                listed.append(line);
            }
            // The list can mix rules from several rule folders but has a single name, that of the
            // folder of the first rule listed.
            if ((rule.trigger == RuleTrigger::modelDecision || rule.trigger == RuleTrigger::glob) && listName.isEmpty())
                listName = naming(ruleFolder);
        }
        if (!listed.isEmpty())
            made.push_back({QStringLiteral("Rules for some tasks only. Before working on a task one of them is for, "
                                           "read its file with `readFile` and follow it:\n") +
                                listed.join(u'\n'),
                            listName});
        // Going through add drops rules whose text an earlier file or rule already gave.
        for (const InstructionFile &entry : made)
            add(entry.contents, entry.fileName);
    }

    // Moves the entries out, so it must be the last call on a collector.
    std::vector<InstructionFile> take() { return std::move(entries_); }

private:
    std::vector<InstructionFile> entries_;
};

}  // namespace

// Reads one rule file's text in the given dialect. Nullopt comes only from the antigravity
// dialect, which needs a valid trigger; the others work the trigger out from the fields present.
// `path` is only stored, for the list of rules.
std::optional<InstructionRule> parseRule(const QString &text, RuleDialect dialect, const QString &path) {
    const FrontMatterText parsed = parseFrontmatter(text);
    const FrontMatter &front = parsed.frontMatter;
    InstructionRule rule;
    rule.body = trimmed(parsed.body);
    rule.description = trimmed(front.value(QStringLiteral("description")));
    rule.path = path;
    // For dialects that don't name a trigger: globs decide first, then a description, and with
    // neither the rule is manual. It reads rule.globs and rule.description by reference, so both
    // must be filled in before the call.
    auto common = [&]() {
        if (!rule.globs.isEmpty())
            rule.trigger = RuleTrigger::glob;
        else
            rule.trigger = rule.description.isEmpty() ? RuleTrigger::manual : RuleTrigger::modelDecision;
    };
    switch (dialect) {
    case RuleDialect::antigravity: {
        const std::optional<RuleTrigger> trigger = triggerNamed(trimmed(front.value(QStringLiteral("trigger"))));
        if (!trigger)
            return std::nullopt;
        // When both keys are present `globs` wins, even if it is empty.
        rule.globs =
            globsOf(front, front.contains(QStringLiteral("globs")) ? QStringLiteral("globs") : QStringLiteral("glob"));
        // Such a rule could not tell the model when it applies: there would be no description to
        // judge by, or no files to match.
        if ((*trigger == RuleTrigger::modelDecision && rule.description.isEmpty()) ||
            (*trigger == RuleTrigger::glob && rule.globs.isEmpty()))
            return std::nullopt;
        rule.trigger = *trigger;
        break;
    }
    case RuleDialect::cursor:
        rule.globs = globsOf(front, QStringLiteral("globs"));
        // alwaysApply outweighs globs, and "True" counts as well. The globs stay in the rule, but
        // readRules doesn't look at them for a rule that is always on.
        if (trimmed(front.value(QStringLiteral("alwaysApply"))).toLower() == QLatin1String("true"))
            rule.trigger = RuleTrigger::alwaysOn;
        else
            common();
        break;
    case RuleDialect::copilot:
        rule.globs = globsOf(front, QStringLiteral("applyTo"));
        // A pattern for every file means the rule always applies. Only the whole value counts:
        // `**, *.md` matches none of the three and stays a glob rule.
        if (rule.globs == QLatin1String("**") || rule.globs == QLatin1String("**/*") ||
            rule.globs == QLatin1String("*")) {
            rule.globs.clear();
            rule.trigger = RuleTrigger::alwaysOn;
        } else {
            common();
        }
        break;
    // These rules need no front matter at all; `paths` is what narrows one to certain files.
    case RuleDialect::alwaysOn:
        rule.globs = globsOf(front, QStringLiteral("paths"));
        rule.trigger = rule.globs.isEmpty() ? RuleTrigger::alwaysOn : RuleTrigger::glob;
        break;
    }
    return rule;
}

// The folders from the repository's root down to the working folder, both included. With `/r/.git`
// and the working folder `/r/a/b` that is `/r`, `/r/a`, `/r/a/b`. The result is never empty, and
// callers rely on this: the first folder is the boundary for reading, the last is the working
// folder.
QStringList foldersFromRoot(const QString &workingFolder) {
    QString folder = workingFolder;
    // With the slash left on, the parent of `/r/a/` would come out as `/r/a`, and the same folder
    // would be in the chain twice.
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    QStringList chain;
    QString current = folder;
    for (int i = 0; i < mostFoldersUp; ++i) {
        chain.prepend(current);
        // Tests for existence rather than for a folder, since in a linked worktree or a submodule
        // `.git` is a file.
        if (QFileInfo::exists(current + QStringLiteral("/.git")))
            return chain;
        const QString parent = QFileInfo(current).dir().path();
        // The top has no parent to go on to. A relative path ends at ".", which is its own parent.
        if (parent == current || current == QLatin1String("/"))
            break;
        current = parent;
    }
    // No repository was found, so the folders gathered on the way are dropped: instructions in
    // unrelated parent folders must not apply.
    return {folder};
}

// Does the reading on the calling thread. Within a folder the instruction files come before the
// rules, so by the order of precedence a rule outweighs them. Without a home folder only the
// project's files are read.
std::vector<InstructionFile> loadProjectInstructionsSync(const QString &workingFolder,
                                                         const std::optional<QString> &home) {
    InstructionCollector collector;
    if (home && !home->isEmpty()) {
        for (const QString &name : userInstructionFileNames())
            collector.readFile(*home + u'/' + name, QStringLiteral("~/") + name, *home);
        collector.readRules(
            *home, userRuleFolders(), [](const QString &relative) { return QStringLiteral("~/") + relative; }, *home);
    }
    const QStringList folders = foldersFromRoot(workingFolder);
    for (const QString &folder : folders) {
        const bool working = folder == folders.last();
        // Files of the working folder get relative names, those of folders above it full paths, so
        // two AGENTS.md files can be told apart. The captures are copies, so the function doesn't
        // depend on the loop's variables.
        const Naming naming = [folder, working](const QString &relative) {
            return working ? relative : folder + u'/' + relative;
        };
        // The boundary is the repository's root rather than this folder, so a link to a file
        // elsewhere in the repository can still be read.
        for (const QString &name : instructionFileNames())
            collector.readFile(folder + u'/' + name, naming(name), folders.first());
        collector.readRules(folder, projectRuleFolders(), naming, folders.first());
    }
    return collector.take();
}

// The work owns copies of both paths, so it holds no reference to this coroutine's parameters
// while it runs.
QCoro::Task<std::vector<InstructionFile>> loadProjectInstructions(QString workingFolder, std::optional<QString> home) {
    std::function<std::vector<InstructionFile>(const StopToken &)> work = [workingFolder, home](const StopToken &) {
        return loadProjectInstructionsSync(workingFolder, home);
    };
    co_return co_await runStoppable<std::vector<InstructionFile>>(std::move(work));
}

// Puts the entries in the order given, each in a block that names its file and says whether it is
// the user's or the project's. Long texts are cut only here, so the collector has compared them in
// full.
QString projectInstructionsPrompt(const QString &workingFolder, const std::vector<InstructionFile> &entries) {
    QStringList blocks;
    for (const InstructionFile &entry : entries) {
        const QString tag =
            entry.isUsers() ? QStringLiteral("user-instructions") : QStringLiteral("project-instructions");
        blocks.append(u'<' + tag + QStringLiteral(" file=\"") + entry.fileName + QStringLiteral("\">\n") +
                      cut(entry.contents) + QStringLiteral("\n</") + tag + u'>');
    }
    QString section = QStringLiteral("The user is working in `") + workingFolder +
                      QStringLiteral(
                          "`. Follow the instructions below for working in it; they take precedence over "
                          "your defaults.");
    // With a single entry there is nothing to disagree with, so the sentence on precedence is left
    // out.
    if (entries.size() >= 2)
        section += QStringLiteral(
            " Where they disagree, a later file takes precedence over an earlier one: the "
            "project's over the user's own, and a folder's over those of the folders above it.");
    return section + QStringLiteral("\n\n") + blocks.join(QStringLiteral("\n\n"));
}

// Finds instructions in the folders between the project folder and a file, outermost first. For
// `/p/a/b/c.cpp` in project `/p` it looks in `/p/a` and `/p/a/b`; `/p` itself is not searched.
// `shown` holds full paths, the same form as the names of the returned entries. Only instruction
// files are read, no rule folders.
std::vector<InstructionFile> loadNestedInstructions(const QString &filePath, const QSet<QString> &shown,
                                                    const QString &projectFolder) {
    // The slash at the end keeps a sibling such as `/project2` from passing as part of `/project`.
    const QString base = projectFolder.endsWith(u'/') ? projectFolder : projectFolder + u'/';
    if (!filePath.startsWith(base))
        return {};
    QStringList pieces = filePath.mid(base.size()).split(u'/');
    // The last piece is the file's own name. For a file directly in the project folder nothing is
    // left, and the result is empty.
    pieces.removeLast();
    std::vector<InstructionFile> found;
    QString folder = base.left(base.size() - 1);
    for (const QString &piece : pieces) {
        // The path is taken as text, so ".." would lead back up and out of the folders meant. The
        // walk ends there, and what was found in the folders before it is still returned.
        if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String(".."))
            break;
        folder += u'/' + piece;
        for (const QString &name : instructionFileNames()) {
            const QString path = folder + u'/' + name;
            if (shown.contains(path) || !QFileInfo(path).isFile())
                continue;
            QString text;
            try {
                text = trimmed(readAgentFile(path, projectFolder));
            } catch (const RefusedFileError &refused) {
                logRefusedFile(refused);
                continue;
            } catch (const FileSystemError &error) {
                appLog(QStringLiteral("Failed to read ") + path + QStringLiteral(": ") + error.reason());
                continue;
            } catch (const NotUtf8Error &) {
                appLog(QStringLiteral("Failed to read ") + path + QStringLiteral(": the file isn't UTF-8 text"));
                continue;
            }
            if (text.isEmpty())
                continue;
            // The text is cut here because the entries are returned ready to show, and the
            // comparison below is therefore between cut texts. It covers this call's finds only: a
            // copy of a file in `shown` under another path is returned.
            QString contents = cut(text);
            const bool seen = std::any_of(found.begin(), found.end(),
                                          [&](const InstructionFile &entry) { return entry.contents == contents; });
            if (!seen)
                found.push_back({std::move(contents), path});
        }
    }
    return found;
}

}  // namespace pelto
