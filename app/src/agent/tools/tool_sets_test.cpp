// The file and search tools as the model sees them, pinned by a golden file, and readFile's reading
// of its arguments.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "agent/runtime/agent_tool.h"
#include "agent/tools/file_tool_set.h"
#include "agent/tools/search_tool_set.h"
#include "testing/wait.h"

using namespace pelto;
using namespace pelto::tools;
using testing_support::runTask;

namespace {

// Defining the tools asks git nothing; the handlers' runs against real git are the provider's test.
QCoro::Task<std::optional<QStringList>> noGitList(QString) { co_return std::nullopt; }
// Treats no path as ignored, so the search tools can be defined without a repository.
QCoro::Task<QSet<QString>> nothingIgnored(QString, QStringList) { co_return {}; }

// One registry holding both families, file tools first. The order of `tools` matters: the name
// list and the golden file are both compared in it.
struct ToolSets {
    genkit::ToolRegistry registry;
    std::vector<std::shared_ptr<const genkit::Tool>> tools;

    ToolSets() {
        tools = defineFileTools(registry);
        for (auto &tool : defineSearchTools(registry, SearchGit{noGitList, nothingIgnored}))
            tools.push_back(std::move(tool));
    }

    // Goes through runtime::runTool instead of calling the tool's handler, so an argument error
    // comes back as an `error` object, as a real call would get it. The input is wrapped in a
    // `toolRequest` part because that is the form a ToolCall carries its request in.
    Json run(const QString &name, const Json &input, const QString &workingFolder) {
        ToolCall call;
        call.request = Json{{"toolRequest", {{"ref", "1"}, {"name", name}, {"input", input}}}};
        const std::shared_ptr<const genkit::Tool> tool = registry.find(name);
        EXPECT_TRUE(tool) << name.toStdString();
        genkit::ToolContext context{{runtime::kWorkingDirectoryKey, workingFolder}};
        return runTask(runtime::runTool(*tool, call, context, std::make_shared<llm::CancelToken>()));
    }
};

// The path leads into the source tree, so an update run rewrites the file there. The variable must
// hold the root of that tree.
QString goldenPath() {
    return qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") + "/app/src/agent/tools/testdata/file_and_search_tools.json";
}

}  // namespace

TEST(ToolSets, NamesDescriptionsAndSchemasMatchTheGoldenFile) {
    ToolSets sets;
    Json shown = Json::array();
    QStringList names;
    for (const auto &tool : sets.tools) {
        const genkit::ToolDefinition &definition = tool->definition;
        names.append(definition.name);
        shown.push_back({{"name", definition.name},
                         {"description", definition.description},
                         {"inputSchema", definition.inputSchema}});
    }
    // Checked before the golden file, also in an update run, so a missing, added or moved tool
    // shows as a short difference of names.
    EXPECT_EQ(names, QStringList({"readFile", "writeFile", "editFile", "applyPatch", "listDirectory", "glob", "repoMap",
                                  "grep"}));

    // The comparison is of the whole text, so the two-space indent and the final newline are part
    // of what must match.
    const QByteArray text = QByteArray::fromStdString(shown.dump(2)) + '\n';
    QFile golden(goldenPath());
    // It is enough that the variable is set, even to nothing: the test then writes the file and
    // returns without comparing.
    if (qEnvironmentVariableIsSet("PELTO_UPDATE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(text);
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << goldenPath().toStdString();
    EXPECT_EQ(QString::fromUtf8(golden.readAll()).toStdString(), QString::fromUtf8(text).toStdString());
}

TEST(ToolSets, ReadFileArgumentsAreReadBeforeAnythingElse) {
    // A missing, empty, blank or non-text path all give the same message.
    for (const Json &input : {Json::object(), Json{{"path", ""}}, Json{{"path", "   "}}, Json{{"path", 3}}}) {
        const Result<ReadFileRequest, QString> read = readFileRequestFromInput(input, std::nullopt);
        ASSERT_FALSE(read) << input.dump();
        EXPECT_EQ(read.error(), "`path` is required.");
    }
    struct Case {
        Json pages;
        std::optional<QString> read;
    };
    // A number becomes text with its fraction cut, so 4.9 gives "4". A list or null counts as no
    // pages given and doesn't fail the read.
    for (const Case &c : {Case{3, "3"}, Case{4.9, "4"}, Case{"1-5", "1-5"}, Case{Json::array({1, 2}), std::nullopt},
                          Case{nullptr, std::nullopt}}) {
        const Result<ReadFileRequest, QString> read =
            readFileRequestFromInput({{"path", "a.pdf"}, {"pages", c.pages}}, {});
        ASSERT_TRUE(read);
        EXPECT_EQ(read.value().pages, c.read) << c.pages.dump();
    }
    const ReadFileRequest defaults = readFileRequestFromInput({{"path", "a"}}, QString("/w")).value();
    EXPECT_EQ(defaults.offset, 1);
    EXPECT_EQ(defaults.limit, 2000);
    EXPECT_EQ(defaults.workingFolder, "/w");
    // `offset`, `limit` and `frames` lose their fraction (2.9 gives 2, 4.7 gives 4), while
    // `startSeconds` keeps it, since a time may fall between whole seconds.
    const ReadFileRequest numbers =
        readFileRequestFromInput(
            {{"path", "a"}, {"offset", 2.9}, {"limit", 10.2}, {"frames", 4.7}, {"startSeconds", 1.5}}, {})
            .value();
    EXPECT_EQ(numbers.offset, 2);
    EXPECT_EQ(numbers.limit, 10);
    EXPECT_EQ(numbers.frames, 4.0);
    EXPECT_EQ(numbers.startSeconds, 1.5);

    // A wrong type fails the call, and the runner turns that into the call's error.
    ToolSets sets;
    // The text "2" is refused, not converted. The file need not exist, as the error concerns the
    // argument alone.
    const Json refused = sets.run("readFile", {{"path", "a.txt"}, {"offset", "2"}}, QDir::tempPath());
    EXPECT_EQ(refused, Json({{"error", "`offset` must be a number."}}));
}
