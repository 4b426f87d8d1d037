#pragma once
// Which tools the model gets for one reply of the app's own agent. The choice follows the AI
// settings (may the agent reach the computer's files and run commands, computer use, generated UI,
// the provider's web search), the chat's plan mode and whether the chat only directs other chats.
// One field per tool or group lets later steps ask for a group by name: the system prompt names
// only what is there, and the permission checks learn which tools need a project folder.

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "agent/llm/genkit/tool_registry.h"
#include "shared/models/ai_settings.h"

namespace pelto::permissions {

using ReplyTool = std::shared_ptr<const genkit::Tool>;
using ReplyToolList = std::vector<ReplyTool>;

// Makers of every tool or group, filled from the app's tool providers. A maker is called only for
// what is chosen; a single tool's maker may give nothing, a group's an empty list.
struct AvailableTools {
    std::function<ReplyToolList()> fileTools;
    std::function<ReplyToolList()> planTools;
    std::function<ReplyTool()> terminal;
    std::function<ReplyToolList()> backgroundTools;
    std::function<ReplyTool()> webSearch;
    std::function<ReplyTool()> webFetch;
    std::function<ReplyTool()> explore;
    std::function<ReplyTool()> task;
    std::function<ReplyToolList()> backgroundAgentTools;
    std::function<ReplyTool()> artifact;
    std::function<ReplyTool()> simulator;
    std::function<ReplyTool()> android;
    std::function<ReplyTool()> browser;
    std::function<ReplyTool()> computer;
    std::function<ReplyToolList()> genUiTools;
    std::function<ReplyToolList()> chatControlTools;
};

// The MCP tools of one reply and the names of those their servers mark read-only.
struct McpReplyTools {
    ReplyToolList tools;
    QSet<QString> readOnly;
};

class ReplyTools {
public:
    ReplyTool terminal;
    ReplyToolList backgroundTools;
    ReplyToolList fileTools;
    bool hasFiles = false;  // file tools were chosen, before plan mode narrowed them
    ReplyTool webSearch;
    ReplyTool webFetch;
    ReplyTool explore;
    ReplyTool task;
    ReplyToolList backgroundAgentTools;
    ReplyTool artifact;
    ReplyTool simulator;
    ReplyTool android;
    ReplyTool browser;
    ReplyTool computer;
    ReplyToolList genUiTools;
    ReplyToolList chatControlTools;
    ReplyToolList planTools;
    bool planMode = false;
    McpReplyTools mcp;

    // A coordinator chat gets only the chat-control tools and the provider's web search. Otherwise
    // the settings' `terminal` switch brings the file, plan, terminal and related tools; plan mode
    // (which needs the plan tools) keeps only the tools that look, plus proposing a plan.
    static ReplyTools choose(const AiSettings &settings, const AvailableTools &available, bool coordinator,
                             bool planMode);

    ReplyTools withMcp(McpReplyTools tools) const;

    // Every tool of the reply in a fixed order, absent single tools left out, MCP tools last.
    ReplyToolList all() const;
};

// The tool's name as the model sees it.
QString replyToolName(const ReplyTool &tool);

}  // namespace pelto::permissions
