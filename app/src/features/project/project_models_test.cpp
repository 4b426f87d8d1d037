/*
 * Tests the project keys, the controller with its stored file, the reading of damaged JSON, and
 * the menu built from these models. Controller tasks go through runTask, and the assertions after
 * them rely on the task being finished. The order of calls inside a test matters, since each step
 * starts from what the one before it left.
 */
#include "features/project/project_models.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "features/chat/chat_folders.h"
#include "features/project/project_model_menu.h"
#include "shared/storage/preferences.h"
#include "testing/wait.h"

using namespace pelto;

namespace {

// Passing a fixed home keeps the results independent of the account that runs the tests.
const QString home = QStringLiteral("/home/u");
const ModelChoice gpt = ModelChoice::ofModel({AiProvider::openAI, QStringLiteral("gpt-x")});
const ModelChoice claude = ModelChoice::ofModel({AiProvider::anthropic, QStringLiteral("claude-y")});

TEST(ProjectModels, Keys) {
    EXPECT_EQ(projectModelKey(QStringLiteral("/work/app/"), home), "/work/app");
    EXPECT_EQ(projectModelKey(QStringLiteral("/work/app//"), home), "/work/app");
    EXPECT_EQ(projectModelKey(QStringLiteral("/home/u/code"), home), "/home/u/code");
    // The home folder and the folders that hold it are no projects, with or without a trailing
    // slash.
    for (const char *none : {"/", "/home", "/home/u", "/home/u/"})
        EXPECT_FALSE(projectModelKey(QString::fromLatin1(none), home)) << none;
    EXPECT_FALSE(projectModelKey(std::nullopt, home));
    const std::optional<QString> chatRoot = chatFoldersRoot();
    ASSERT_TRUE(chatRoot);
    // Here the home comes from the environment, so it is the chat folder rule that is tested and
    // not the fixed home.
    EXPECT_FALSE(projectModelKey(*chatRoot + "/chat-1", std::nullopt));

    Conversation chat;
    // Differs from the repository, so the expected key can only come from the worktree.
    chat.workingDirectory = "/work/app-wt/feature";
    chat.worktree = ChatWorktree{};
    chat.worktree->repository = "/work/app";
    EXPECT_EQ(projectModelKeyOf(chat, home), "/work/app");
}

TEST(ProjectModels, ChoicesAndTheirStore) {
    QTemporaryDir dir;
    auto preferences = std::make_shared<Preferences>(dir.path() + "/prefs.json");
    ProjectModelsController controller(preferences, home);
    int changes = 0;
    QObject::connect(&controller, &ProjectModelsController::changed, [&] { ++changes; });

    testing_support::runTask(controller.recordUsed(QStringLiteral("/work/app"), gpt));
    // The trailing slash leads to the same key and the choice is equal, so the count stays at 1.
    testing_support::runTask(controller.recordUsed(QStringLiteral("/work/app/"), gpt));
    EXPECT_EQ(changes, 1);
    // A default model for a project without an entry has nothing to erase, so again no signal.
    testing_support::runTask(controller.recordUsed(QStringLiteral("/work/other"), gpt, true));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller.value().choiceFor(QStringLiteral("/work/app"), home), gpt);

    testing_support::runTask(controller.setChoice(QStringLiteral("/work/app"), claude));
    EXPECT_EQ(controller.value().modelFor(QStringLiteral("/work/app"), home), claude.model);
    // The home folder has no key, so the call ends without storing anything.
    testing_support::runTask(controller.setChoice(home, claude));
    EXPECT_FALSE(controller.value().choiceFor(home, home));
    // Clearing the choice uncovers the last used model, which setChoice had left alone.
    testing_support::runTask(controller.setChoice(QStringLiteral("/work/app"), std::nullopt));
    EXPECT_EQ(controller.value().choiceFor(QStringLiteral("/work/app"), home), gpt);
    // The default erases that last used entry too, and the project is left with no choice.
    testing_support::runTask(controller.recordUsed(QStringLiteral("/work/app"), gpt, true));
    EXPECT_FALSE(controller.value().choiceFor(QStringLiteral("/work/app"), home));

    testing_support::runTask(controller.setChoice(QStringLiteral("/work/app"), ModelChoice::ofAgent("coder", {})));
    // A second controller with its own Preferences on the same file shows that the value was
    // really saved, not just held in memory.
    ProjectModelsController reread(std::make_shared<Preferences>(dir.path() + "/prefs.json"), home);
    EXPECT_EQ(reread.value(), controller.value());
    EXPECT_FALSE(reread.value().modelFor(QStringLiteral("/work/app"), home));
}

TEST(ProjectModels, MalformedEntriesAreSkipped) {
    // Only `/a` is usable: `/b` is a number, `/c` names an unknown provider, and `lastUsed` is an
    // array where an object is needed.
    const Json stored = Json::parse(R"({"chosen": {"/a": {"provider": "openAI", "id": "gpt-x"}, "/b": 3,
                                         "/c": {"provider": "nobody", "id": "x"}}, "lastUsed": [1]})");
    const ProjectModels models = ProjectModels::fromJson(stored);
    EXPECT_EQ(models.chosen.size(), 1u);
    EXPECT_EQ(models.chosen.at("/a"), gpt);
    EXPECT_TRUE(models.lastUsed.empty());
    EXPECT_EQ(ProjectModels::fromJson(Json::array()), ProjectModels{});
    EXPECT_EQ(ProjectModels::fromJson(models.toJson()), models);
}

TEST(ProjectModelMenu, EntriesFollowTheChoice) {
    ProjectModelMenuContext context;
    context.home = home;
    context.models.lastUsed["/work/app"] = gpt;
    std::vector<ProjectModelMenuEntry> entries = projectModelMenuChildren(context, QStringLiteral("/work/app"));
    // Must be fatal, as the next lines index the list. The detail shows the id `gpt-x` because no
    // settings are there to name it.
    ASSERT_EQ(entries.size(), 1u);  // the settings are loading
    EXPECT_EQ(entries[0].detail, "The model used last: gpt-x");
    EXPECT_TRUE(entries[0].checked);

    AiSettings settings;
    // The default provider is deliberately not among the set-up ones, so the menu must show no
    // header for it.
    settings.provider = AiProvider::anthropic;
    settings.modelNames["gpt-x"] = "GPT X";
    settings.customModels[AiProvider::openAI] = {"gpt-x"};
    context.settings = settings;
    context.setUpProviders = {AiProvider::openAI};
    context.models.chosen["/work/app"] = gpt;
    context.traditionalChinese = true;
    entries = projectModelMenuChildren(context, QStringLiteral("/work/app/"));
    // Automatic, divider, header and at least one model make 4; the provider may offer more models
    // than the one added here.
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[0].text, "自動");
    EXPECT_FALSE(entries[0].checked);
    EXPECT_EQ(entries[1].kind, ProjectModelMenuEntry::Kind::divider);
    EXPECT_EQ(entries[2].text, "OpenAI");
    const auto chosen =
        std::find_if(entries.begin(), entries.end(), [](const ProjectModelMenuEntry &entry) { return entry.checked; });
    // Guards the dereferences below: without a checked entry the iterator would be the end.
    ASSERT_NE(chosen, entries.end());
    EXPECT_EQ(chosen->key, "project-model-openAI-gpt-x");
    EXPECT_EQ(chosen->text, "GPT X");
    EXPECT_EQ(chosen->choice, gpt);
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const ProjectModelMenuEntry &entry) { return entry.text == "Anthropic"; }),
              0);
    EXPECT_EQ(projectModelLabel(context, QStringLiteral("/work/app")), "GPT X");
    // The home folder is no project, so the label falls back to Automatic in the chosen language.
    EXPECT_EQ(projectModelLabel(context, home), "自動");

    context.models.chosen.clear();
    context.models.lastUsed.clear();
    context.traditionalChinese = false;
    // With both maps empty, the detail moves on to the default model from the settings.
    entries = projectModelMenuChildren(context, QStringLiteral("/work/app"));
    EXPECT_TRUE(entries[0].detail.startsWith("The default model: "));
    EXPECT_EQ(modelChoiceLabel(context, ModelChoice::ofAgent("coder", {{"model", "fast"}})), "coder · fast");
}

}  // namespace
