/*
 * Holds each tool in a list, for definition order, and in a hash, for lookup by name; both share
 * one object.
 */
#include "agent/llm/genkit/tool_registry.h"

namespace pelto::genkit {

DuplicateToolError::DuplicateToolError(const QString &name)
    : std::runtime_error(QStringLiteral("A tool named %1 is already defined.").arg(name).toStdString()) {}

std::shared_ptr<const Tool> ToolRegistry::define(Tool tool) {
    // Copied first, because the tool is moved from before the name serves as the key.
    const QString name = tool.definition.name;
    if (byName_.contains(name))
        throw DuplicateToolError(name);
    auto defined = std::make_shared<const Tool>(std::move(tool));
    tools_.push_back(defined);
    byName_.insert(name, defined);
    return defined;
}

std::shared_ptr<const Tool> ToolRegistry::find(const QString &name) const { return byName_.value(name); }

std::vector<ToolDefinition> ToolRegistry::definitionsOf(const QStringList &names) const {
    std::vector<ToolDefinition> out;
    // An unknown name gives a null pointer and is skipped; a repeated name is offered twice.
    for (const QString &name : names)
        if (auto tool = byName_.value(name))
            out.push_back(tool->definition);
    return out;
}

}  // namespace pelto::genkit
