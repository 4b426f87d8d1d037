// `pelto-tools context DIR [FILE...]`: what a reply in DIR is told and offered before it starts,
// read from DIR, its repository and HOME: the instructions section of the system prompt, the skills
// and commands (with their scope, file, switch and the "@" files a command brings in), the
// subagents and the output styles. For each FILE, the nested instruction files that reading it
// brings in. Files or parts of files that were left out are named on standard error, one sentence
// each, and the rest is still printed.
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "features/project/project_instructions.h"
#include "features/skills/output_style_files.h"
#include "features/skills/skill_library.h"
#include "features/skills/skill_references.h"
#include "features/skills/skill_toggles.h"
#include "features/skills/subagent_files.h"
#include "shared/core/app_log.h"
#include "shared/core/file_paths.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

int run(const QStringList &arguments);

const Subcommand context{"context", "DIR [FILE...]",
                         "print the instructions, skills, subagents and output styles a reply in DIR gets", &run};

QString orDash(const std::optional<QString> &text) { return text && !text->isEmpty() ? *text : QStringLiteral("-"); }

QString oneLine(QString text) { return text.replace(u'\n', u' '); }

QString skillLines(const QString &folder, const std::optional<QString> &home) {
    const std::vector<Skill> found = discoverSkillsSync(folder, home);
    const SkillToggles toggles{readCodexSkillToggles(home)};
    const SkillFilter enabled = [&toggles](const Skill &skill) { return toggles.isEnabled(skill); };
    QString out;
    for (const Skill &skill : found) {
        const QString state = !enabled(skill)                     ? QStringLiteral("off")
                              : isShadowed(skill, found, enabled) ? QStringLiteral("shadowed")
                                                                  : QStringLiteral("on");
        out += skill.name + u'\t' + (skill.scope == SkillScope::project ? "project" : "user") + u'\t' +
               orDash(skill.file()) + u'\t' + state + u'\t' + oneLine(skill.description) + u'\n';
        const Skill read = withReferencedFilesSync(skill, folder);
        for (const QString &reference : skill.fileReferences()) {
            const auto loaded = std::find_if(read.referencedFiles.begin(), read.referencedFiles.end(),
                                             [&](const auto &file) { return file.first == reference; });
            out += QStringLiteral("\t@") + reference + u'\t' +
                   (loaded == read.referencedFiles.end() ? QStringLiteral("left out")
                                                         : QStringLiteral("%1 characters").arg(loaded->second.size())) +
                   u'\n';
        }
    }
    return out;
}

QString subagentLines(const QString &folder, const std::optional<QString> &home) {
    QString out;
    for (const Subagent &agent : loadSubagentsSync(folder, home))
        out += agent.name + u'\t' + (agent.tools ? agent.tools->join(u',') : QStringLiteral("*")) + u'\t' +
               orDash(agent.model) + u'\t' + orDash(agent.effort) + u'\t' + agent.path + u'\t' +
               oneLine(agent.description) + u'\n';
    return out;
}

QString styleLines(const QString &folder, const std::optional<QString> &home) {
    QString out;
    for (const OutputStyle &style : availableOutputStyles(loadOutputStylesSync(folder, home)))
        out += style.name + u'\t' + (style.path ? *style.path : QStringLiteral("built-in")) + u'\t' +
               (style.keepCodingInstructions ? "keeps coding instructions" : "replaces coding instructions") + u'\t' +
               oneLine(style.description) + u'\n';
    return out;
}

int run(const QStringList &arguments) {
    if (arguments.isEmpty())
        return usageError(context);
    const QString folder = normalizePath(QDir(arguments.first()).absolutePath());
    if (!QFileInfo(folder).isDir())
        throw AppError(arguments.first() + QStringLiteral(" isn't a folder."));
    const QString homeFolder = homeDirectory();
    const std::optional<QString> home = homeFolder.isEmpty() ? std::nullopt : std::optional(homeFolder);

    // The readers log what they leave out; the sentences go to standard error in reading order.
    replaceAppLog([](const QString &line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); });
    QString out = QStringLiteral("== instructions\n");
    const std::vector<InstructionFile> entries = loadProjectInstructionsSync(folder, home);
    if (!entries.empty())
        out += projectInstructionsPrompt(folder, entries) + u'\n';
    out += QStringLiteral("== skills\n") + skillLines(folder, home);
    out += QStringLiteral("== subagents\n") + subagentLines(folder, home);
    out += QStringLiteral("== output styles\n") + styleLines(folder, home);
    QSet<QString> shown;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString file = normalizePath(QDir(folder).absoluteFilePath(arguments[i]));
        out += QStringLiteral("== nested instructions for ") + file + u'\n';
        for (const InstructionFile &entry : loadNestedInstructions(file, shown, folder)) {
            out += QStringLiteral("<instructions file=\"") + entry.fileName + QStringLiteral("\">\n") + entry.contents +
                   QStringLiteral("\n</instructions>\n");
            shown.insert(entry.fileName);
        }
    }
    replaceAppLog({});
    writeOutput(out.toUtf8());
    return 0;
}

}  // namespace

const RegisterSubcommand registration(context);

}  // namespace pelto::tools_program
