/*
 * Tests the preferences store from the choice of its folder up to several processes writing one
 * file. Most tests write through one Preferences and then check with a fresh instance or the raw
 * file, because an instance answers from memory and would hide a write that never reached the
 * disk. Two tests fork real processes, since the lock and the atomic write matter most between
 * processes and when one of them is killed. Broken content is checked through the backup files and
 * the captured log.
 */
#include "shared/storage/preferences.h"
#include "shared/core/app_log.h"
#include "shared/core/file_system_error.h"
#include "shared/models/ai_settings.h"
#include "shared/storage/app_data_folder.h"
#include "shared/storage/preferences_error.h"
#include "shared/storage/preferences_setting_store.h"

#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace pelto;
using testing_support::runTask;
using testing_support::TestEnvironment;

namespace {

// Collects the app log for one test.
class LogCapture {
public:
    LogCapture() : saved_(replaceAppLog([this](const QString &line) { lines.append(line); })) {}
    ~LogCapture() { replaceAppLog(saved_); }
    // Declared before saved_, so the list exists by the time the callback that appends to it is
    // installed.
    QStringList lines;

private:
    AppLogFunction saved_;
};

// Gives a marker instead of empty bytes, so a missing file never compares equal to an empty one.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QStringList backupsIn(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
}

TEST(AppDataFolder, FromTheEnvironment) {
    TestEnvironment env;
    EXPECT_EQ(appDataFolder(), env.dataDir());
    // An empty variable counts as unset, so the search moves on to XDG_DATA_HOME, where the app's
    // own folder name is added.
    env.setVariable("PELTO_DATA_DIR", "");
    env.setVariable("XDG_DATA_HOME", "/xdg/data");
    EXPECT_EQ(appDataFolder(), QStringLiteral("/xdg/data/com.velmarka.pelto"));
    // A relative XDG_DATA_HOME is passed over in favour of the folder under the home directory.
    env.setVariable("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(appDataFolder(), env.home() + "/.local/share/com.velmarka.pelto");
    env.setVariable("HOME", "");
    EXPECT_EQ(appDataFolder(), std::nullopt);
}

TEST(Preferences, ValuesSurviveANewInstanceAndWritesKeepTheirOrder) {
    TestEnvironment env;
    const QString file = env.dataDir() + "/preferences.json";
    {
        // The block ends this instance before the next one opens the file, so the second can know
        // the values only from disk.
        Preferences preferences(file);
        EXPECT_EQ(preferences.value("ai_settings.v1"), std::nullopt);
        for (int i = 0; i < 50; ++i)
            (void)preferences.setValue("counter.v1", i);  // not awaited: still written, in order
        // Waiting for this later write also covers the fifty before it, as writes keep their
        // order; the counter ends at 49, the last value of the loop.
        runTask(preferences.setString("projectHookApprovals", "{\"/p\":{}}"));
        runTask(preferences.setStringList("keyless_providers", {"vertexAI"}));
        runTask(preferences.setValue("gone.v1", true));
        runTask(preferences.remove("gone.v1"));
        EXPECT_EQ(preferences.value("counter.v1"), Json(49));
    }
    Preferences again(file);
    EXPECT_EQ(again.value("counter.v1"), Json(49));
    EXPECT_EQ(again.getString("projectHookApprovals"), QStringLiteral("{\"/p\":{}}"));
    EXPECT_EQ(again.getStringList("keyless_providers"), QStringList({"vertexAI"}));
    EXPECT_EQ(again.getString("counter.v1"), std::nullopt);  // not a string
    EXPECT_EQ(again.value("gone.v1"), std::nullopt);
    // Looks at the file itself: a removed key must be gone from it, not stored as null, which
    // value() alone might not tell apart.
    const std::optional<Json> onDisk = parseJson(readAll(file));
    ASSERT_TRUE(onDisk);
    EXPECT_FALSE(onDisk->contains("gone.v1"));
}

TEST(Preferences, TwoInstancesOnOneFileSeeEachOthersWritesAfterReload) {
    TestEnvironment env;
    const QString file = env.dataDir() + "/preferences.json";
    Preferences first(file);
    Preferences second(file);
    runTask(first.setValue("a.v1", "from first"));
    runTask(second.setValue("b.v1", "from second"));  // must not drop the first's key
    // The first instance still answers from its own memory, though the file already holds both
    // keys.
    EXPECT_EQ(first.value("b.v1"), std::nullopt);     // not before a reload
    runTask(first.reload());
    runTask(second.reload());
    for (Preferences *p : {&first, &second}) {
        EXPECT_EQ(p->value("a.v1"), Json("from first"));
        EXPECT_EQ(p->value("b.v1"), Json("from second"));
    }
    // A change made while the file is read again is newer than what the file held.
    auto reloading = second.reload();
    (void)second.setValue("c.v1", 3);
    runTask(std::move(reloading));
    EXPECT_EQ(second.value("c.v1"), Json(3));
}

// Programs that write the one file at the same time never lose each other's keys.
TEST(Preferences, ConcurrentWritersKeepEachOthersKeys) {
    TestEnvironment env;
    const QString file = env.dataDir() + "/preferences.json";
    const int writes = 150;
    std::vector<pid_t> children;
    for (const char *key : {"first.v1", "second.v1", "third.v1"}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Works on PreferencesFile directly, so each step is one full cycle of lock, load and
            // write in this process.
            const PreferencesFile store(file);
            try {
                for (int i = 1; i <= writes; ++i)
                    store.update({{QString::fromLatin1(key), i}});
            } catch (...) {
                // _exit skips the destructors and exit handlers of the state copied from the
                // parent; the code 3 tells the parent that an update threw.
                _exit(3);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const Json stored = PreferencesFile(file).read();
    // Each writer's last value is 150. A writer that started from stale content would put back an
    // older number, such as 149, or drop another's key.
    for (const char *key : {"first.v1", "second.v1", "third.v1"})
        EXPECT_EQ(stored.value(key, Json()), Json(writes)) << key;
}

TEST(Preferences, AnUnreadableFileIsKeptBesideTheStore) {
    TestEnvironment env;
    LogCapture log;
    const QString file = env.dataDir() + "/preferences.json";
    // Both closing braces are missing, so the text does not parse.
    const QByteArray broken = "{\"ai_settings.v1\": {\"provider\": \"anthropic\"";  // cut off
    env.writeFile("data/preferences.json", broken);
    // Makes sure the helper wrote to the very path the store will open.
    ASSERT_EQ(readAll(file), broken);

    Preferences preferences(file);
    EXPECT_EQ(preferences.value("ai_settings.v1"), std::nullopt);
    runTask(preferences.setValue("x.v1", 1));  // the next save
    const QStringList backups = backupsIn(env.dataDir());
    // Still one backup after the save: the same text has the same digest and so the same file
    // name.
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups[0].startsWith("preferences.unreadable-")) << backups[0].toStdString();
    EXPECT_EQ(readAll(env.dataDir() + "/" + backups[0]), broken);
    ASSERT_FALSE(log.lines.isEmpty());
    EXPECT_TRUE(log.lines[0].contains(backups[0])) << log.lines[0].toStdString();
    EXPECT_EQ(Preferences(file).value("x.v1"), Json(1));
}

TEST(Preferences, AnUnreadableValueIsKeptBeforeDefaultsAreUsed) {
    TestEnvironment env;
    LogCapture log;
    const QString file = env.dataDir() + "/preferences.json";
    // The file as a whole is valid JSON; only the text "many" in place of a number makes the
    // reader fail, so just this key is affected.
    env.writeFile("data/preferences.json", R"({"ai_settings.v1":{"provider":"anthropic","maxToolTurns":"many"}})");
    Preferences preferences(file);
    const std::function<AiSettings(const Json &)> reader = [](const Json &json) { return AiSettings::fromJson(json); };
    EXPECT_EQ(preferences.read<AiSettings>("ai_settings.v1", reader), std::nullopt);

    const QStringList backups = backupsIn(env.dataDir());
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups[0].startsWith("preferences.ai_settings.v1.unreadable-")) << backups[0].toStdString();
    // The backup holds the value of the one key, not the whole file, so the provider is found at
    // its top level.
    EXPECT_EQ(parseJson(readAll(env.dataDir() + "/" + backups[0]))->at("provider"), "anthropic");
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains("The key \"maxToolTurns\" of the AI settings is not a number."))
        << log.lines[0].toStdString();

    // Saving the defaults now does not lose what the user had; reading again keeps one copy.
    runTask(preferences.setValue("ai_settings.v1", AiSettings().toJson()));
    // The stored defaults now read without error, so no second backup appears.
    EXPECT_EQ(preferences.read<AiSettings>("ai_settings.v1", reader), AiSettings());
    EXPECT_EQ(backupsIn(env.dataDir()).size(), 1);
}

TEST(Preferences, AFailedWriteGoesWithTheNextOne) {
    TestEnvironment env;
    LogCapture log;
    const QString folder = env.root() + "/blocked";
    const QString file = folder + "/preferences.json";
    // A plain file in the folder's place makes both creating the folder and opening the lock file
    // fail.
    env.writeFile("blocked", "a file where the folder should be");
    Preferences preferences(file);
    EXPECT_THROW(runTask(preferences.setValue("a.v1", 1)), FileSystemError);
    // The value stays in memory although its write failed.
    EXPECT_EQ(preferences.value("a.v1"), Json(1));
    QFile::remove(folder);
    // Only b.v1 is set here, yet a.v1 must reach the file as well: the failed change is written
    // along with it.
    runTask(preferences.setValue("b.v1", 2));
    Preferences again(file);
    EXPECT_EQ(again.value("a.v1"), Json(1));
    EXPECT_EQ(again.value("b.v1"), Json(2));
}

TEST(Preferences, SettingStorePassesStringsThrough) {
    TestEnvironment env;
    auto preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
    PreferencesSettingStore store(preferences);
    EXPECT_EQ(runTask(store.getString("projectHookApprovals")), std::nullopt);
    runTask(store.setString("projectHookApprovals", "{}"));
    EXPECT_EQ(runTask(store.getString("projectHookApprovals")), QStringLiteral("{}"));
    // A fresh instance shows that the string reached the file and not just the shared store's
    // memory.
    EXPECT_EQ(Preferences(env.dataDir() + "/preferences.json").getString("projectHookApprovals"), "{}");
}

TEST(Preferences, ProviderNeedsADataFolder) {
    // The shared instance is made once per process; only its failure can be shown without keeping it.
    TestEnvironment env;
    env.setVariable("PELTO_DATA_DIR", "");
    env.setVariable("XDG_DATA_HOME", "");
    env.setVariable("HOME", "");
    EXPECT_THROW(preferencesProvider(), PreferencesError);
}

// A writer killed at random moments, also while it holds the lock, leaves a store that reads whole
// and that the next writer can take over.
TEST(Preferences, KilledWriterLeavesAReadableStore) {
    TestEnvironment env;
    LogCapture log;
    const QString file = env.dataDir() + "/preferences.json";
    // Holds only the path and opens the lock anew for each update, so a forked child shares no
    // lock with the parent.
    const PreferencesFile store(file);
    const Json settings = AiSettings().toJson();
    // The children never name ai_settings.v1 in their changes, so it must come through every
    // rewrite of the file unchanged.
    store.update({{"ai_settings.v1", settings}, {"counter.v1", 0}});

    // A fixed seed repeats the same delays on each run, though the point each kill hits still
    // varies with scheduling.
    QRandomGenerator random(20261217);
    for (int round = 0; round < 40; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 1;; ++i) {
                try {
                    // The filler makes the file long and changes its length: i = 13 gives 20006
                    // letters and i = 14 gives 20000. A torn write or leftover tail would then
                    // break the JSON.
                    store.update({{"counter.v1", i}, {"filler.v1", QString(20000 + i % 7, QLatin1Char('x'))}});
                } catch (...) {
                    _exit(3);
                }
            }
        }
        // From 1 ms to just under 20 ms.
        usleep(static_cast<useconds_t>(random.bounded(1000, 20000)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // A child that left through _exit(3) was not ended by a signal, so a failing update is
        // caught here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer failed on its own in round " << round;

        // Parses the raw bytes, because PreferencesFile would turn a broken file into an empty
        // object.
        const std::optional<Json> now = parseJson(readAll(file));
        ASSERT_TRUE(now && now->is_object()) << "unreadable store in round " << round;
        ASSERT_EQ(now->at("ai_settings.v1"), settings) << "round " << round;
        ASSERT_TRUE(now->at("counter.v1").is_number_integer());
    }
    // The lock of the killed writer does not stop the next one.
    Preferences preferences(file);
    runTask(preferences.setValue("after.v1", true));
    EXPECT_EQ(Preferences(file).value("after.v1"), Json(true));
    // The children share this folder, so a backup made by any of them would show here. Their log
    // lines would not: after the fork each child appends to its own copy of the list.
    EXPECT_TRUE(backupsIn(env.dataDir()).isEmpty());
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join("\n").toStdString();
}

}  // namespace
