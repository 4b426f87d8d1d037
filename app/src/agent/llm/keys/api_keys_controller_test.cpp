/*
 * Drives the controller and the storage against a scripted keyring that records its calls and can
 * delay or fail them. The cases cover how the three key sources merge, what a refused or
 * unreachable keyring changes, how saving and clearing move a key between sources, and how reads
 * queue. The last case searches the logs and the files on disk for the key text. Tests compare
 * both the published state and the keyring's call list, since the number of calls shows where a
 * build stopped.
 */
#include "agent/llm/keys/api_keys_controller.h"
#include "agent/llm/keys/keyring_error.h"
#include "agent/llm/keys/scripted_keyring.h"
#include "shared/core/app_log.h"

#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::llm;
using test_support::ScriptedKeyring;
using testing_support::runTask;
using testing_support::TestEnvironment;

namespace {

const KeyringError kRefused(QStringLiteral("The keyring refused access (locked)."), KeyringError::Kind::refused);
const KeyringError kUnreachable(QStringLiteral("The keyring could not be reached (no bus)."),
                                KeyringError::Kind::unreachable);

// Wires a controller to a keyring and preferences that the test also holds, so it can change the
// script midway and inspect what was stored. The controller is declared last and so is destroyed
// first.
struct Fixture {
    TestEnvironment env;
    std::shared_ptr<ScriptedKeyring> keyring = std::make_shared<ScriptedKeyring>();
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<KeyringStorage> storage = std::make_shared<KeyringStorage>(keyring);
    std::unique_ptr<ApiKeysController> controller;

    explicit Fixture(const QByteArray &preferencesText = "{}") {
        env.writeFile("data/preferences.json", preferencesText);
        preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
        controller = std::make_unique<ApiKeysController>(storage, preferences);
    }
    std::vector<ApiKeys::Entry> keys() const { return controller->state().keys.entries(); }
    // The "-" stands for a list that was never written, which tells it apart from one written
    // empty.
    QStringList keyless() const { return preferences->getStringList(kKeylessProvidersKey).value_or(QStringList{"-"}); }
};

using Entries = std::vector<ApiKeys::Entry>;

TEST(ApiKeysController, BuildsTheMapFromStoredKeysKeylessMarksAndSessionKeys) {
    Fixture f(R"({"keyless_providers":["vertexAI","openAI"]})");
    // One entry for each rule: openAI is trimmed to "sk-1", the blank anthropic key is dropped
    // because that provider has a key page, the blank openAICompatible one stays, and "xk" loses
    // to the session key.
    f.keyring->items = {{"openai_api_key", "  sk-1 \n"},
                        {"anthropic_api_key", ""},
                        {"openaicompatible_api_key", ""},
                        {"xai_api_key", "xk"}};
    f.keyring->delayMs = 5;
    // Kept before any read: loading ends at once, yet loaded() below must still go to the keyring.
    f.controller->keepForSession(AiProvider::xAI, " session ");
    EXPECT_FALSE(f.controller->state().loading);
    runTask(f.controller->loaded());
    // Stored order first, then keyless marks, then session keys laid over.
    EXPECT_EQ(f.keys(), (Entries{{AiProvider::openAI, "sk-1"},
                                 {AiProvider::openAICompatible, ""},
                                 {AiProvider::xAI, "session"},
                                 {AiProvider::vertexAI, ""}}));
    EXPECT_TRUE(f.controller->isSessionOnly(AiProvider::xAI));
    // Having a session key does not spare xAI its read, so the count covers all providers.
    EXPECT_EQ(f.keyring->calls.size(), 9);
    EXPECT_EQ(f.keyring->calls.first(), "read gemini_api_key");
    EXPECT_EQ(f.keyring->calls.last(), "read vertexai_api_key");
    EXPECT_FALSE(f.controller->state().keyringProblem);

    // Saving a real key removes the vertexAI mark. The stray "openAI" goes as well, because the
    // list is rewritten from the recognised marks, which leaves it empty.
    runTask(f.controller->save(AiProvider::vertexAI, "token"));
    EXPECT_EQ(f.keyless(), QStringList{});
    EXPECT_EQ(f.keyring->items["vertexai_api_key"], "token");
}

TEST(ApiKeysController, AFailedReadStopsTheBuildAndLaterReadsFailAtOnceUntilASave) {
    Fixture f;
    f.keyring->items = {{"gemini_api_key", "g"}, {"openai_api_key", "o"}, {"xai_api_key", "x"}};
    // anthropic is read third, after gemini and openAI, so the build ends with two keys and three
    // calls; the stored xAI key is not reached.
    f.keyring->failOn.emplace("anthropic_api_key", kRefused);
    runTask(f.controller->loaded());
    EXPECT_EQ(f.keys(), (Entries{{AiProvider::gemini, "g"}, {AiProvider::openAI, "o"}}));
    EXPECT_EQ(f.keyring->calls.size(), 3);
    // A refusal is not an unreachable keyring: nothing to tell the user about session-only keys.
    EXPECT_FALSE(f.controller->state().keyringProblem);

    // The keyring would answer again from here on, but the storage still holds the refusal.
    f.keyring->failOn.clear();
    EXPECT_THROW(runTask(f.storage->read("gemini_api_key")), KeyringError);
    EXPECT_EQ(f.keyring->calls.size(), 3) << "the remembered failure answers without asking the keyring";

    // The successful write clears the remembered failure, and because there had been one, save
    // builds again. That is how the xAI key appears, ahead of deepSeek in provider order.
    runTask(f.controller->save(AiProvider::deepSeek, " dk "));
    EXPECT_EQ(f.keys(), (Entries{{AiProvider::gemini, "g"},
                                 {AiProvider::openAI, "o"},
                                 {AiProvider::xAI, "x"},
                                 {AiProvider::deepSeek, "dk"}}));
    EXPECT_FALSE(f.storage->hasRememberedFailure());
}

TEST(ApiKeysController, SavingEmptyKeysClearsOrMarksKeyless) {
    Fixture f;
    f.keyring->items = {{"openai_api_key", "o"}, {"openaicompatible_api_key", "local"}};
    runTask(f.controller->loaded());

    // Blank after trimming, and openAI has a key page, so save turns into clear.
    runTask(f.controller->save(AiProvider::openAI, "   "));
    EXPECT_FALSE(f.keyring->items.contains("openai_api_key"));
    EXPECT_FALSE(f.controller->state().keys.contains(AiProvider::openAI));

    // This provider may run without a key: the stored "local" is removed, the mark is written and
    // the entry stays with an empty key.
    runTask(f.controller->save(AiProvider::openAICompatible, ""));
    EXPECT_FALSE(f.keyring->items.contains("openaicompatible_api_key"));
    EXPECT_EQ(f.keyless(), QStringList{"openAICompatible"});
    EXPECT_EQ(f.keys(), (Entries{{AiProvider::openAICompatible, ""}}));
}

TEST(ApiKeysController, SessionKeysGiveWayToSavedOnesAndClearIgnoresARefusalWhenOnlyTheSessionHadAKey) {
    Fixture f;
    runTask(f.controller->loaded());
    f.controller->keepForSession(AiProvider::anthropic, "s1");
    // A blank session key is ignored and adds no entry.
    f.controller->keepForSession(AiProvider::gemini, "  ");
    EXPECT_EQ(f.keys(), (Entries{{AiProvider::anthropic, "s1"}}));
    EXPECT_TRUE(f.controller->isSessionOnly(AiProvider::anthropic));
    EXPECT_TRUE(f.keyring->items.empty());

    runTask(f.controller->save(AiProvider::anthropic, "stored"));
    EXPECT_EQ(f.keys(), (Entries{{AiProvider::anthropic, "stored"}}));
    EXPECT_FALSE(f.controller->isSessionOnly(AiProvider::anthropic));

    f.controller->keepForSession(AiProvider::openRouter, "s2");
    // From here each keyring call is refused. Clearing openRouter still works, because its session
    // key is dropped first and the refusal is then swallowed.
    f.keyring->failAll = kRefused;
    runTask(f.controller->clear(AiProvider::openRouter));
    EXPECT_FALSE(f.controller->state().keys.contains(AiProvider::openRouter));
    // With nothing but the stored key to clear, the refusal reaches the caller and the key stays.
    EXPECT_THROW(runTask(f.controller->clear(AiProvider::anthropic)), KeyringError);
    EXPECT_EQ(f.keys(), (Entries{{AiProvider::anthropic, "stored"}}));
}

TEST(KeyringStorage, ReadsAskedTogetherReachTheKeyringOneAfterAnother) {
    auto keyring = std::make_shared<ScriptedKeyring>();
    keyring->delayMs = 20;
    keyring->items = {{"a", "1"}, {"b", "2"}};
    KeyringStorage storage(keyring);
    // Tasks run until their first suspension when called, so "read a" and "write c" reach the
    // keyring before anything is awaited, while the second read waits for its turn.
    auto first = storage.read("a");
    auto second = storage.read("b");
    auto writing = storage.write("c", "3");  // not queued behind the reads
    EXPECT_EQ(keyring->calls, (QStringList{"read a", "write c"}));
    // Awaited in reverse to show that the order comes from the tickets and not from who waits
    // first.
    EXPECT_EQ(runTask(std::move(second)), "2");
    EXPECT_EQ(runTask(std::move(first)), "1");
    runTask(std::move(writing));
    EXPECT_EQ(keyring->calls, (QStringList{"read a", "write c", "read b"}));
    EXPECT_EQ(keyring->mostAtOnce, 2);  // the write beside the first read, never two reads
}

// Keys must never reach a plain file or a log: not the preferences, not the app log, not the
// debug output, whether the keyring takes the key or is out of reach.
TEST(ApiKeysController, AnUnreachableKeyringKeepsKeysForTheSessionAndNoKeyIsWrittenAnywhere) {
    QStringList logged;
    const AppLogFunction savedLog = replaceAppLog([&logged](const QString &line) { logged.append(line); });
    // Static because a Qt message handler is a plain function pointer, so its lambda can't capture
    // a local.
    static QStringList debugLines;
    debugLines.clear();
    const QtMessageHandler savedHandler = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { debugLines.append(message); });

    const QString secret = QStringLiteral("sk-secret-7f3a9");
    Fixture f(R"({"other.v1":1})");
    // The first read finds the keyring unreachable and ends the build, hence the single call
    // below.
    f.keyring->failAll = kUnreachable;
    runTask(f.controller->loaded());
    ASSERT_TRUE(f.controller->state().keyringProblem);
    EXPECT_TRUE(f.controller->state().keyringProblem->contains("kept only until Pelto quits"));
    EXPECT_EQ(f.keyring->calls.size(), 1);

    runTask(f.controller->save(AiProvider::openAI, secret));
    // No key is held for this provider, so save skips the keyring and just writes the mark, giving
    // the file search something to find.
    runTask(f.controller->save(AiProvider::openAICompatible, ""));  // the preferences get written too
    EXPECT_EQ(f.controller->state().keys.keyOf(AiProvider::openAI), secret);
    EXPECT_TRUE(f.controller->isSessionOnly(AiProvider::openAI));
    EXPECT_TRUE(f.controller->state().keyringProblem);

    f.keyring->failAll.reset();
    // Contains the first secret as a prefix, so one search for that text catches both keys.
    runTask(f.controller->save(AiProvider::anthropic, secret + "-2"));
    EXPECT_EQ(f.keyring->items["anthropic_api_key"], secret + "-2");
    EXPECT_FALSE(f.controller->state().keyringProblem) << "a key that reached the keyring ends the warning";

    // The controller shares the preferences, so it must go first for the next reset to drop the
    // last reference.
    f.controller.reset();
    f.preferences.reset();  // waits for its writes
    // Both handlers are put back before the checks, so that failure output isn't captured and
    // nothing writes to the local list after the test.
    qInstallMessageHandler(savedHandler);
    replaceAppLog(savedLog);
    for (const QString &line : logged + debugLines)
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    // Shows that the walk reached the preferences file; a search that opened no files would pass
    // without proving anything.
    bool sawPreferences = false;
    QDirIterator files(f.env.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        sawPreferences |= bytes.contains("keyless_providers");
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << file.fileName().toStdString();
    }
    EXPECT_TRUE(sawPreferences);
}

}  // namespace
