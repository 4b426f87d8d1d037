// The writers against a model provider's wire format: the loopback server answers as the Anthropic
// Messages API, and every git command they run is traced to a file.
#include <QFile>
#include <gtest/gtest.h>

#include "agent/llm/http/network_http_client.h"
#include "agent/llm/keys/scripted_keyring.h"
#include "features/git/git_writers.h"
#include "testing/git_test_repository.h"
#include "testing/model_streams.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::GitTestRepository;
using testing_support::runTask;

namespace {

// Sets up what a writer needs: a repository, a loopback model server, settings and keys. Members
// are built in declaration order, so env comes first because the trace and repository paths hang
// on it; genkit, declared after keys and settings, is destroyed before the controllers it was
// given.
struct WritersScope {
    testing_support::TestEnvironment env;
    testing_support::LoopbackHttpServer server;
    QString trace = env.root() + QStringLiteral("/trace.txt");
    // Git appends its trace to the file GIT_TRACE names when the path is absolute, so the file's
    // existence shows that this client ran a command.
    std::shared_ptr<const GitClient> git = std::make_shared<const GitClient>(
        QStringLiteral("git"), [trace = trace]() -> QCoro::Task<std::optional<GitEnvironment>> {
            co_return GitEnvironment{{QStringLiteral("GIT_TRACE"), trace}};
        });
    GitTestRepository repo{env.root() + QStringLiteral("/repo")};
    std::shared_ptr<llm::test_support::ScriptedKeyring> keyring =
        std::make_shared<llm::test_support::ScriptedKeyring>();
    std::shared_ptr<Preferences> preferences;
    std::unique_ptr<llm::ApiKeysController> keys;
    std::unique_ptr<llm::AiSettingsController> settings;
    std::unique_ptr<llm::GenkitProvider> genkit;
    std::unique_ptr<MergeRequestPromptsController> prompts;

    // Without a key the source finds no model to ask. The pointers are filled here, not at their
    // declarations, since the settings file and the key must be in place before the controllers
    // read them.
    explicit WritersScope(bool withKey = true) {
        AiSettings chosen;
        chosen.provider = AiProvider::anthropic;
        chosen.models[AiProvider::anthropic] = QStringLiteral("test-model");
        // Points the provider at the loopback server, so the requests end up in its record.
        chosen.baseUrls[AiProvider::anthropic] = server.baseUrl();
        env.writeFile("data/preferences.json", toJsonBytes(Json{{llm::kAiSettingsKey, chosen.toJson()}}));
        if (withKey)
            keyring->items[llm::apiKeyStorageName(AiProvider::anthropic)] = QStringLiteral("test-key");
        preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
        keys = std::make_unique<llm::ApiKeysController>(std::make_shared<llm::KeyringStorage>(keyring), preferences);
        settings = std::make_unique<llm::AiSettingsController>(preferences, std::make_shared<llm::NetworkHttpClient>());
        genkit = std::make_unique<llm::GenkitProvider>(*keys, *settings);
        prompts = std::make_unique<MergeRequestPromptsController>(preferences);
        // Waits until the keys are read, as a writer asks for its model at once.
        runTask(keys->loaded());
    }

    GitSideModelSource sideModel() { return gitSideModelSource(*genkit, *keys, *settings); }
    CommitMessageWriter commitWriter() { return CommitMessageWriter(git, sideModel()); }
    MergeRequestWriter requestWriter() { return MergeRequestWriter(git, sideModel(), *prompts); }
    bool gitRan() const { return QFile::exists(trace); }
    // The request's JSON as text, for finding the prompts in it.
    QString lastRequest() const {
        // Parsing and dumping again gives one line in which a newline is a backslash and an n,
        // which is why the texts searched for below hold "\\n". With no request yet, the result is
        // empty.
        const QList<testing_support::RecordedRequest> requests = server.requests();
        return requests.isEmpty() ? QString()
                                  : QString::fromStdString(parseJson(requests.last().body).value_or(Json()).dump());
    }
};

TEST(GitWriters, CommitMessagesAreCleaned) {
    WritersScope s;
    s.repo.write("a.txt", "a\n");
    s.repo.commitAll("feat: start the list");
    s.repo.write("a.txt", "a\nb\n");
    // An edited tracked file and an untracked one reach the prompt in different ways: the first as
    // diff lines, the second by name.
    s.repo.write("new.txt", "n\n");
    struct Case {
        const char *reply;
        const char *message;
    };
    // A fence is removed with or without a language after it, and so are outer spaces and a pair
    // of quotes. A lone quote stays, as it has no partner.
    const Case cases[] = {
        {"```text\nfeat: add b\n\nBecause.\n```", "feat: add b\n\nBecause."},
        {"```\nfeat: add b\n```", "feat: add b"},
        {"  \"feat: add b\"  ", "feat: add b"},
        {"feat: add b", "feat: add b"},
        // Text after the closing fence: the fence is no wrapper.
        {"```\nfeat: add b\n```\nmore", "```\nfeat: add b\n```\nmore"},
        {"\"", "\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        // Queued before the write, so the server has its answer ready when the request comes.
        s.server.enqueue(testing_support::anthropicAnswer(QString::fromUtf8(c.reply)));
        EXPECT_EQ(runTask(s.commitWriter().write(s.repo.path())), QString::fromUtf8(c.message));
    }
    // The repository doesn't change between the rows, so checking the last request is enough.
    const QString request = s.lastRequest();
    EXPECT_TRUE(request.contains(QLatin1String("You write git commit messages.")));
    EXPECT_TRUE(request.contains(QLatin1String(
        "Recent commit messages in this repository, newest first:\\n\\n<commit>\\nfeat: start the list\\n</commit>")));
    EXPECT_TRUE(request.contains(QLatin1String("+b\\n")));
    EXPECT_TRUE(request.contains(QLatin1String("New files:\\nnew.txt")));
}

TEST(GitWriters, WithoutCommitsThePromptHasNoRecentMessages) {
    WritersScope s;
    s.repo.write("a.txt", "a\n");
    s.server.enqueue(testing_support::anthropicAnswer(QStringLiteral("Add a")));
    EXPECT_EQ(runTask(s.commitWriter().write(s.repo.path())), QStringLiteral("Add a"));
    const QString request = s.lastRequest();
    EXPECT_FALSE(request.contains(QLatin1String("Recent commit messages")));
    // Nothing is tracked, so the diff part is empty and only blank lines stand before the new
    // files.
    EXPECT_TRUE(
        request.contains(QLatin1String("Write a commit message for these changes:\\n\\n\\nNew files:\\na.txt")));
}

TEST(GitWriters, WithoutAModelBothFailBeforeRunningGit) {
    WritersScope s(false);
    s.repo.write("a.txt", "a\n");
    try {
        runTask(s.commitWriter().write(s.repo.path()));
        // Reached only if write() didn't throw; without it a missing failure would pass unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const GitError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Add an API key, or choose another agent such as Claude Code in "
                                                  "Settings \u203a Agent, to write commit messages."));
    }
    try {
        runTask(s.requestWriter().write(s.repo.path(), QStringLiteral("main")));
        ADD_FAILURE() << "no failure";
    } catch (const GitError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Add an API key, or choose another agent such as Claude Code in "
                                                  "Settings \u203a Agent, to write merge requests."));
    }
    // No trace file and no request: both writers check for a model before they turn to git or the
    // server.
    EXPECT_FALSE(s.gitRan());
    EXPECT_TRUE(s.server.requests().isEmpty());
}

TEST(GitWriters, MergeRequestsUseOnlyTheirRootsInstructions) {
    WritersScope s;
    s.repo.write("a.txt", "a\n");
    s.repo.commitAll("start");
    s.repo.git({"checkout", "--quiet", "-b", "feature"});
    s.repo.write("a.txt", "a\nb\n");
    s.repo.commitAll("Add b\n\nIt was missing.");
    // Instructions for another root, which must not appear in the requests for this repository.
    runTask(s.prompts->set(s.env.root() + QStringLiteral("/other"), QStringLiteral("Use the other template.")));

    auto log = std::make_shared<SideRunLog>();
    // The fence and the heading mark must both go: "Add b" becomes the title and the paragraph the
    // description.
    s.server.enqueue(testing_support::anthropicAnswer(QStringLiteral("```markdown\n# Add b\n\nIt adds b.\n```")));
    const MergeRequestText written = runTask(s.requestWriter().write(
        s.repo.path(), QStringLiteral("main"), MergeRequestWriteOptions{QStringLiteral("French"), log, true}));
    EXPECT_EQ(written.title, QStringLiteral("Add b"));
    EXPECT_EQ(written.description, QStringLiteral("It adds b."));
    QString request = s.lastRequest();
    EXPECT_FALSE(request.contains(QLatin1String("<instructions>")));
    EXPECT_TRUE(request.contains(QLatin1String("Write the title and description in French")));
    EXPECT_TRUE(request.contains(QLatin1String(
        "Write a merge request for these changes:\\n\\nCommits:\\n<commit>\\nAdd b\\n\\nIt was missing.\\n</commit>")));
    // The log shows the run: its prompt, then the reply.
    const std::vector<SideRunStep> steps = log->steps();
    // Stops here on a wrong count, as the lines below index both steps.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].kind, SideRunStepKind::prompt);
    EXPECT_EQ(steps[1].kind, SideRunStepKind::text);
    EXPECT_FALSE(log->running());

    // Stored under the same path that is passed to write(), so this time the lookup finds them.
    runTask(s.prompts->set(s.repo.path(), QStringLiteral("Use our template.")));
    // A single line is all title, so the description comes out empty.
    s.server.enqueue(testing_support::anthropicAnswer(QStringLiteral("Add b")));
    EXPECT_EQ(runTask(s.requestWriter().write(s.repo.path(), QStringLiteral("main"))).description, QString());
    request = s.lastRequest();
    EXPECT_TRUE(request.contains(QLatin1String("<instructions>\\nUse our template.\\n</instructions>")));
    // The other root's text is still stored and must stay out even when this root has its own.
    EXPECT_FALSE(request.contains(QLatin1String("other template")));
}

}  // namespace
