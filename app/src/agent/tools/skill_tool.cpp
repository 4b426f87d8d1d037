#include "agent/tools/skill_tool.h"

#include <QFile>
#include <QStringList>

namespace pelto::tools {

namespace {

QCoro::Task<Json> loadSkill(std::shared_ptr<const SkillLibrary> library, Json input) {
    const QString name = input.is_object() && input.contains("skillName") && input["skillName"].is_string()
                             ? input["skillName"].get<QString>()
                             : QString();
    const auto found = library->find(name);
    const std::optional<QString> path = found == library->end() ? std::nullopt : found->second.file();
    if (!path) {
        QStringList names;
        for (const auto &[known, skill] : *library)
            names.append(known);
        throw SkillToolError(QStringLiteral("There is no skill named `%1`, or it is turned off. The skills are: %2.")
                                 .arg(name, names.join(QStringLiteral(", "))));
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        throw SkillToolError(QStringLiteral("Failed to read skill \"%1\": %2").arg(name, file.errorString()));
    co_return Json(QString::fromUtf8(file.readAll()));
}

}  // namespace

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
    auto shared = std::make_shared<const SkillLibrary>(std::move(library));
    tool.run = [shared](Json input, genkit::ToolContext) { return loadSkill(shared, std::move(input)); };
    return tool;
}

}  // namespace pelto::tools
