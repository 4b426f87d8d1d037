#pragma once
// The tools defined for a model to call. A tool has a definition the model sees and a function
// that runs it with the call's input and a per-call context.

#include <QHash>
#include <QString>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <vector>

#include "agent/llm/genkit/generate_request.h"

namespace pelto::genkit {

// Values each tool call receives from whoever runs the round (the reply's session, the working
// folder, a web-search session, ...), by key.
using ToolContext = std::map<QString, std::any>;

struct Tool {
    ToolDefinition definition;
    std::function<QCoro::Task<Json>(Json input, ToolContext context)> run;
};

class DuplicateToolError : public std::runtime_error {
public:
    explicit DuplicateToolError(const QString &name);
};

class ToolRegistry {
public:
    // Adds a tool; a second tool of the same name is refused.
    std::shared_ptr<const Tool> define(Tool tool);
    std::shared_ptr<const Tool> find(const QString &name) const;
    // In the order they were defined.
    std::vector<std::shared_ptr<const Tool>> tools() const { return tools_; }
    // The definitions of the named tools that exist, in the order given: what a request offers.
    std::vector<ToolDefinition> definitionsOf(const QStringList &names) const;

private:
    std::vector<std::shared_ptr<const Tool>> tools_;
    QHash<QString, std::shared_ptr<const Tool>> byName_;
};

}  // namespace pelto::genkit
