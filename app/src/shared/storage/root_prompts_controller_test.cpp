/*
 * Tests how stored prompt maps are read, kept when unreadable and written back. Each test puts a
 * preferences file in a temporary folder and runs a controller over it; results are checked
 * through the controller's state, the backup files and a second store that reads the file afresh.
 */
#include "shared/storage/root_prompts_controller.h"
#include "shared/core/app_log.h"

#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pelto;
using testing_support::runTask;
using testing_support::TestEnvironment;

namespace {

const QString kKey = QStringLiteral("merge_request_prompts.v1");

// Reads stored texts the way the review prompts do: a former built-in opening is cut off.
class OwnTextPrompts : public RootPromptsController {
public:
    using RootPromptsController::RootPromptsController;

protected:
    // With "Review this.\n\n Mine." the first 12 characters go and the rest trims to "Mine."; the
    // opening alone leaves an empty text, which drops the root.
    QString readStoredText(const QString &text) const override {
        const QString former = QStringLiteral("Review this.");
        return text.startsWith(former) ? text.mid(former.size()).trimmed() : text.trimmed();
    }
};

std::shared_ptr<Preferences> storeWith(const TestEnvironment &env, const QByteArray &fileText) {
    env.writeFile("data/preferences.json", fileText);
    return std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
}

TEST(RootPromptsController, ReadsStoredMaps) {
    struct Case {
        const char *name;
        const char *file;
        RootPromptsController::Prompts expected;
    };
    // In the map case /a is trimmed, /b is blank and /c is a number, so only /a remains. The last
    // two cases give an empty map instead of an error.
    const Case cases[] = {
        {"nothing stored", R"({})", {}},
        {"a map", R"({"merge_request_prompts.v1":{"/a":"  Be kind. ","/b":"   ","/c":5}})", {{"/a", "Be kind."}}},
        {"the map's text in a string", R"({"merge_request_prompts.v1":"{\"/a\":\"x\"}"})", {{"/a", "x"}}},
        {"not JSON", R"({"merge_request_prompts.v1":"{oops"})", {}},
        {"not an object", R"({"merge_request_prompts.v1":["/a"]})", {}},
    };
    for (const Case &c : cases) {
        TestEnvironment env;
        // Silences the messages that the unreadable cases log.
        const AppLogFunction saved = replaceAppLog([](const QString &) {});
        RootPromptsController controller(storeWith(env, c.file), kKey);
        EXPECT_EQ(runTask(controller.build()), c.expected) << c.name;
        replaceAppLog(saved);
    }

    TestEnvironment env;
    OwnTextPrompts own(storeWith(env, R"({"k":{"/a":"Review this.\n\n Mine.","/b":"Review this."}})"), "k");
    // Goes through state() without build(), which loads just the same.
    EXPECT_EQ(own.state(), (RootPromptsController::Prompts{{"/a", "Mine."}}));
}

TEST(RootPromptsController, UnreadableMapIsKeptBesideTheStore) {
    TestEnvironment env;
    QStringList lines;
    const AppLogFunction saved = replaceAppLog([&lines](const QString &line) { lines.append(line); });
    // The stored string is valid JSON, but the text inside it, {oops, is not.
    RootPromptsController controller(storeWith(env, R"({"merge_request_prompts.v1":"{oops"})"), kKey);
    EXPECT_TRUE(controller.state().empty());
    replaceAppLog(saved);
    EXPECT_EQ(QDir(env.dataDir()).entryList({"preferences.merge_request_prompts.v1.unreadable-*"}).size(), 1);
    // The unreadable map is reported once.
    EXPECT_EQ(lines.size(), 1);
}

TEST(RootPromptsController, QuickSetsAreStoredInOrderAndBlankRemoves) {
    TestEnvironment env;
    auto preferences = storeWith(env, R"({"merge_request_prompts.v1":{"/keep":"k"}})");
    RootPromptsController controller(preferences, kKey);
    QSignalSpy changed(&controller, &RootPromptsController::changed);

    // None of the three tasks is awaited before the next call, so each must start from the map the
    // one before it left in memory.
    auto first = controller.set("/a", "  first  ");
    auto second = controller.set("/b", "second");  // sees the first's result
    // Only white space, so it trims to nothing and removes the root.
    auto third = controller.set("/keep", " \n ");
    EXPECT_EQ(controller.state(), (RootPromptsController::Prompts{{"/a", "first"}, {"/b", "second"}}));
    // The signal comes during each call, before any task is awaited.
    EXPECT_EQ(changed.count(), 3);
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(third));

    Preferences reread(env.dataDir() + "/preferences.json");
    // A fresh store must hold the last map: an earlier write landing late would bring /keep back
    // or lose /b.
    EXPECT_EQ(reread.value(kKey), Json::parse(R"({"/a":"first","/b":"second"})"));
    RootPromptsController again(std::make_shared<Preferences>(env.dataDir() + "/preferences.json"), kKey);
    EXPECT_EQ(again.state(), controller.state());
}

}  // namespace
