// The file tool set as the app defines it, each tool run once through the agent's tool runner on a
// real repository, with the real git client answering the search tools.
#include "app/scope/file_tools_provider.h"

#include <gtest/gtest.h>

#include "agent/runtime/agent_tool.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::runTask;

namespace {

// Defines the tools on an instance of its own and runs them by name. Members are initialised in
// declaration order, so `instance` must stay above `tools`, whose definer registers on it.
struct FileTools {
    genkit::Genkit instance{{}};
    llm::Tools tools = fileToolsDefiner(std::make_shared<const GitClient>())(instance);

    // Wraps the input as a tool request, finds the tool in the registry and waits for its result.
    // The working folder travels in the context, which is why the tests can pass relative paths.
    Json run(const QString &name, const Json &input, const QString &workingFolder) {
        ToolCall call;
        call.request = Json{{"toolRequest", {{"ref", "1"}, {"name", name}, {"input", input}}}};
        const std::shared_ptr<const genkit::Tool> tool = instance.registry().find(name);
        // An EXPECT does not stop the function, so the null check below is still needed before the
        // tool is dereferenced.
        EXPECT_TRUE(tool) << name.toStdString();
        if (!tool)
            return Json();
        genkit::ToolContext context{{runtime::kWorkingDirectoryKey, workingFolder}};
        return runTask(runtime::runTool(*tool, call, context, std::make_shared<llm::CancelToken>()));
    }
};

}  // namespace

TEST(FileToolsProvider, EachToolRunsOnARepositoryWithTheRealGitClient) {
    testing_support::TestEnvironment environment;
    testing_support::GitTestRepository repo(environment.root() + "/repo");
    // The ignored folder also exists on disk, so the listing below can show that it is marked as
    // ignored and not hidden.
    repo.write(".gitignore", "build/\n");
    repo.write("src/greet.py", "def greet():\n    return 'hi'\n");
    repo.write("build/out.o", "");
    FileTools sets;
    const QString root = repo.path();

    // The file has two lines: 2.9 cut down to 2 gives the return line, while rounding up to 3
    // would miss it.
    const Json read = sets.run("readFile", {{"path", "src/greet.py"}, {"offset", 2.9}}, root);
    EXPECT_TRUE(QString::fromStdString(read.dump()).contains("return 'hi'")) << read.dump();
    EXPECT_FALSE(QString::fromStdString(read.dump()).contains("def greet")) << "offset 2.9 reads from line 2";

    const Json written = sets.run("writeFile", {{"path", "notes/todo.txt"}, {"content", "one\n"}}, root);
    EXPECT_EQ(written["created"], true) << written.dump();
    EXPECT_EQ(repo.read("notes/todo.txt"), "one\n");

    // The later grep looks for the 'hello' written here.
    const Json edited =
        sets.run("editFile", {{"path", "src/greet.py"}, {"oldString", "'hi'"}, {"newString", "'hello'"}}, root);
    EXPECT_FALSE(edited.contains("error")) << edited.dump();
    EXPECT_EQ(repo.read("src/greet.py"), "def greet():\n    return 'hello'\n");

    const Json patched =
        sets.run("applyPatch",
                 {{"patch",
                   "*** Begin Patch\n*** Update File: notes/todo.txt\n@@\n-one\n+two\n*** Add File: notes/new.txt\n"
                   "+fresh\n*** End Patch"}},
                 root);
    EXPECT_FALSE(patched.contains("error")) << patched.dump();
    EXPECT_EQ(repo.read("notes/todo.txt"), "two\n");
    EXPECT_EQ(repo.read("notes/new.txt"), "fresh\n");

    const Json listed = sets.run("listDirectory", Json::object(), root);
    // Folders come first with a trailing slash, then files; notes/ is there because writeFile made
    // it.
    EXPECT_EQ(listed["entries"].get<QStringList>(), QStringList({"build/", "notes/", "src/", ".gitignore"}));
    EXPECT_EQ(listed["ignored"].get<QStringList>(), QStringList{"build/"});

    const Json globbed = sets.run("glob", {{"pattern", "**/*.txt"}}, root);
    // The tools wrote both files and nothing added them to git, so glob has to find untracked
    // files too.
    EXPECT_EQ(globbed["files"].get<QStringList>(), QStringList({"notes/new.txt", "notes/todo.txt"})) << globbed.dump();

    const Json found = sets.run("grep", {{"pattern", "hello"}, {"type", "py"}}, root);
    EXPECT_TRUE(QString::fromStdString(found.dump()).contains("src/greet.py:2:")) << found.dump();

    const Json mapped = sets.run("repoMap", {{"focus", "greet"}}, root);
    EXPECT_TRUE(QString::fromStdString(mapped.dump()).contains("greet")) << mapped.dump();
}
