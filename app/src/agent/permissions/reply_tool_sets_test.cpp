#include "agent/permissions/reply_tool_sets.h"

#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::permissions;

namespace {

// Only the name is filled in, as it is the one property these tests look at.
ReplyTool tool(const QString &name) {
    auto made = std::make_shared<genkit::Tool>();
    made->definition.name = name;
    return made;
}

std::function<ReplyToolList()> group(const QStringList &names) {
    // The names are copied into the maker, because it runs long after this function has returned.
    return [names] {
        ReplyToolList tools;
        for (const QString &name : names)
            tools.push_back(tool(name));
        return tools;
    };
}

std::function<ReplyTool()> single(const QString &name) {
    return [name] { return tool(name); };
}

// Every maker records that it was asked, so a tool that is not chosen is seen never to be made.
AvailableTools everything(QStringList &asked) {
    // The list is held by reference, so it must outlive the makers, while name and maker are
    // copied into the inner lambda because they belong to calls that have ended by then.
    const auto noted = [&asked](const QString &name, auto make) {
        return [&asked, name, make] {
            asked.append(name);
            return make();
        };
    };
    AvailableTools tools;
    tools.fileTools = noted("files", group({"readFile", "writeFile", "editFile", "applyPatch", "listDirectory", "glob",
                                            "repoMap", "grep", "codeNav"}));
    tools.planTools = noted("plan", group({"proposePlan", "updateTodos", "askUserQuestion"}));
    tools.terminal = noted("terminal", single("runTerminalCommand"));
    tools.backgroundTools =
        noted("background", group({"readBackgroundOutput", "stopBackgroundProcess", "controlProcess"}));
    tools.webSearch = noted("webSearch", single("webSearch"));
    tools.webFetch = noted("webFetch", single("webFetch"));
    tools.explore = noted("explore", single("explore"));
    tools.task = noted("task", single("task"));
    tools.backgroundAgentTools = noted("agents", group({"checkBackgroundAgent"}));
    tools.artifact = noted("artifact", single("artifact"));
    tools.simulator = noted("simulator", single("iosSimulator"));
    tools.android = noted("android", single("androidEmulator"));
    // This maker runs but gives nothing, so browser turns up among the makers asked and not among
    // the tools.
    tools.browser = noted("browser", [] { return ReplyTool(); });
    tools.computer = noted("computer", single("computer"));
    tools.genUiTools = noted("genUi", group({"showSurface"}));
    tools.chatControlTools = noted("chatControl", group({"listChats", "startChat"}));
    return tools;
}

// One joined string lets a single comparison cover both the names and their order.
QString names(const ReplyToolList &tools) {
    QStringList list;
    for (const ReplyTool &tool : tools)
        list.append(replyToolName(tool));
    return list.join(' ');
}

TEST(ReplyToolSets, ChoosesBySettingsPlanModeAndRole) {
    // Only the provider is set, so the expected lists rest on the default switches: file and
    // terminal access and generated UI on, computer use off.
    AiSettings withWebSearch;
    withWebSearch.provider = AiProvider::openAI;
    // If the provider stops offering web search, the test ends here with a clear cause instead of
    // failing in the long lists below.
    ASSERT_TRUE(providerInfo(withWebSearch.provider).offersWebSearch);
    AiSettings noComputer;
    noComputer.provider = AiProvider::deepSeek;
    ASSERT_FALSE(providerInfo(noComputer.provider).offersWebSearch);
    noComputer.terminal = false;
    // Switched on while the terminal is off, to show that computer use doesn't depend on it: the
    // one tool that comes out is computer.
    noComputer.computerUse = true;
    noComputer.generativeUi = false;

    struct Case {
        const char *name;
        AiSettings settings;
        bool coordinator;
        bool planMode;
        // What the choice reports, which can differ from what was requested: without file access
        // there are no plan tools, so a requested plan mode comes out false.
        bool planModeHeld;
        QString all;
        QString asked;
    };
    const Case cases[] = {
        {"ordinary", withWebSearch, false, false, false,
         "runTerminalCommand readBackgroundOutput stopBackgroundProcess controlProcess readFile writeFile editFile "
         "applyPatch listDirectory glob repoMap grep codeNav webSearch webFetch explore task checkBackgroundAgent "
         "artifact iosSimulator androidEmulator showSurface updateTodos askUserQuestion",
         "files plan terminal explore task background webSearch webFetch agents artifact simulator android browser "
         "genUi"},
        {"plan mode", withWebSearch, false, true, true,
         "readFile listDirectory glob repoMap grep codeNav webSearch webFetch explore checkBackgroundAgent "
         "iosSimulator androidEmulator showSurface proposePlan askUserQuestion",
         "files plan explore webSearch webFetch agents simulator android browser genUi"},
        {"no computer access", noComputer, false, false, false, "computer", "browser computer"},
        {"plan mode without computer access", noComputer, false, true, false, "computer", "browser computer"},
        {"coordinator", withWebSearch, true, true, false, "webSearch listChats startChat", "chatControl webSearch"},
        {"coordinator, no web search", noComputer, true, false, false, "listChats startChat", "chatControl"},
    };
    for (const Case &c : cases) {
        // Fresh for each case, since the makers only ever append to it.
        QStringList asked;
        const ReplyTools chosen = ReplyTools::choose(c.settings, everything(asked), c.coordinator, c.planMode);
        EXPECT_EQ(chosen.planMode, c.planModeHeld) << c.name;
        EXPECT_EQ(names(chosen.all()), c.all) << c.name;
        // The order here is that of choosing, not of the final list: explore is asked for before
        // the background tools but listed after them. In plan mode terminal, task, background and
        // artifact are absent, so they were never made, whereas writeFile was made with its group
        // and then filtered out.
        EXPECT_EQ(asked.join(' '), c.asked) << c.name;
    }
}

TEST(ReplyToolSets, WithMcpKeepsEveryOtherChoice) {
    QStringList asked;
    // Plan mode is requested so that planMode and hasFiles both end up true, unlike their
    // defaults; a copy that lost them would be noticed.
    const ReplyTools chosen = ReplyTools::choose(AiSettings{}, everything(asked), false, true);
    const ReplyTools withMcp = chosen.withMcp({{tool("mcp__fs__read")}, {"mcp__fs__read"}});
    EXPECT_TRUE(withMcp.planMode);
    EXPECT_TRUE(withMcp.hasFiles);
    // The original is listed after the copy was made, so this also shows that it gained no MCP
    // tool itself.
    EXPECT_EQ(names(withMcp.all()), names(chosen.all()) + " mcp__fs__read");
    EXPECT_EQ(withMcp.mcp.readOnly, QSet<QString>({"mcp__fs__read"}));
}

}  // namespace
