/*
 * Turns a list of skills into a library keyed by folder name, lists that library in the system
 * prompt and serves a skill's file through a tool. A call looks the name up, reads the file on a
 * worker and returns its text; the file is read anew on each call, so edits show at once. Reading
 * errors travel back from the worker as a value and become a `SkillToolError` in the coroutine
 * that awaits it.
 */
#include "agent/tools/skill_tool.h"

#include <QStringList>

#include "agent/permissions/found_files.h"
#include "agent/tools/file_tool_context.h"
#include "shared/core/file_paths.h"
#include "shared/core/file_system_error.h"
#include "shared/core/stoppable_worker.h"

namespace pelto::tools {

namespace {

// Skill files are prompts, never this big; a larger one is refused rather than read whole.
constexpr qint64 kLargestSkillFile = qint64(4) << 20;

struct SkillFileRead {
    QByteArray bytes;
    QString error;  // empty when the file was read
};

// The file is read again when it is used, so it must still lie where discovery found it: in the
// project for a project's skill, in the home folder for the user's.
SkillFileRead readSkillFile(const QString &path, const QString &boundary) {
    QByteArray bytes;
    // Caught here, on the worker, so that `loadSkill` can put the skill's name in front of the
    // reason.
    try {
        bytes = readFoundFile(path, boundary, kLargestSkillFile);
    } catch (const FileSystemError &error) {
        return {{}, error.reason() + u'.'};
    }
    // The bound itself is allowed: 4,194,304 bytes pass this test, one more doesn't.
    if (bytes.size() > kLargestSkillFile)
        return {{}, QStringLiteral("It is larger than %1 bytes.").arg(kLargestSkillFile)};
    return {bytes, {}};
}

// The boundary depends on where the skill came from. For a project's skill it is the call's
// working folder, or an empty string when the call has none.
QString boundaryOf(const Skill &skill, const genkit::ToolContext &context) {
    if (skill.scope == SkillScope::user)
        return homeDirectory();
    return workingFolderOf(context).value_or(QString());
}

// The parameters are taken by value because the coroutine outlives the call that starts it:
// references to the caller's objects could dangle once it is suspended. The shared pointer keeps
// the library alive in the same way.
QCoro::Task<Json> loadSkill(std::shared_ptr<const SkillLibrary> library, Json input, genkit::ToolContext context) {
    // Input of the wrong shape becomes an empty name and goes through the ordinary lookup, so the
    // model gets the list of skills instead of a JSON type error.
    const QString name = input.is_object() && input.contains("skillName") && input["skillName"].is_string()
                             ? input["skillName"].get<QString>()
                             : QString();
    const auto found = library->find(name);
    // A skill that is known but has no file is treated like an unknown one.
    const std::optional<QString> path = found == library->end() ? std::nullopt : found->second.file();
    if (!path) {
        QStringList names;
        for (const auto &[known, skill] : *library)
            names.append(known);
        throw SkillToolError(QStringLiteral("There is no skill named `%1`, or it is turned off. The skills are: %2.")
                                 .arg(name, names.join(QStringLiteral(", "))));
    }
    // The file is read on a worker, so a skill on a slow or network disk never holds the UI thread.
    std::function<SkillFileRead(const StopToken &)> reading =
        [file = *path, boundary = boundaryOf(found->second, context)](const StopToken &) {
            // The closure holds its own copies of the path and the boundary, so the worker reads
            // nothing from the library or the context.
            return readSkillFile(file, boundary);
        };
    QCoro::Task<SkillFileRead> running = runStoppable<SkillFileRead>(std::move(reading));
    const SkillFileRead read = co_await running;
    if (!read.error.isEmpty())
        throw SkillToolError(QStringLiteral("Failed to read skill \"%1\": %2").arg(name, read.error));
    // Bytes that aren't valid UTF-8 don't fail the call; Qt decodes them to replacement
    // characters.
    co_return Json(QString::fromUtf8(read.bytes));
}

}  // namespace

// `try_emplace` leaves an existing entry alone, so the order of `skills` sets which of two equal
// folder names wins: put the preferred scope first.
SkillLibrary skillLibrary(const std::vector<Skill> &skills) {
    SkillLibrary library;
    for (const Skill &skill : skills) {
        if (const std::optional<QString> name = skill.folderName())
            library.try_emplace(*name, skill);
    }
    return library;
}

QString skillsPrompt(const SkillLibrary &library) {
    QStringList lines = {QStringLiteral("<skills>"),
                         QStringLiteral("You have access to a library of skills that serve as specialized "
                                        "instructions/personas."),
                         QStringLiteral("Strongly prefer to use them when working on anything related to them."),
                         QStringLiteral("Only use them once to load the context."),
                         QStringLiteral("Here are the available skills:")};
    // The map's order makes the block the same for the same skills, in whatever order they were
    // found. A skill without a description is listed by its name alone.
    for (const auto &[name, skill] : library)
        lines.append(QStringLiteral(" - ") + name +
                     (skill.description.isEmpty() ? QString() : QStringLiteral(" - ") + skill.description));
    lines.append(QStringLiteral("</skills>"));
    return lines.join(u'\n');
}

genkit::Tool useSkillTool(SkillLibrary library) {
    genkit::Tool tool;
    tool.definition.name = QString::fromLatin1(kUseSkillName);
    tool.definition.description = QStringLiteral("Use a skill by its name.");
    tool.definition.inputSchema =
        Json{{"type", "object"},
             {"properties", {{"skillName", {{"type", "string"}, {"description", "The name of the skill to use."}}}}},
             {"required", Json::array({"skillName"})},
             {"additionalProperties", false}};
    // The tool's function may be copied; through the shared pointer each copy uses this one
    // constant library.
    auto shared = std::make_shared<const SkillLibrary>(std::move(library));
    tool.run = [shared](Json input, genkit::ToolContext context) {
        return loadSkill(shared, std::move(input), std::move(context));
    };
    return tool;
}

}  // namespace pelto::tools
