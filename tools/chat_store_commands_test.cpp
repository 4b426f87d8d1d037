// The chat subcommands run as separate processes, as two copies of the app meet on one store: one
// of them writes at a time, and a full disk costs the record being written, never the chat.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Outputs as UTF-8 text, so that a failure prints them readably.
struct Ran {
    int exitCode = -1;
    std::string out;
    std::string err;
};

QString peltoTools() { return QCoreApplication::applicationDirPath() + QStringLiteral("/pelto-tools"); }

Ran finished(QProcess &process) {
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

Ran run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    return finished(process);
}

Ran append(const QString &store, const QString &text) {
    return run(peltoTools(), {QStringLiteral("chat-append"), store, QStringLiteral("c"), text});
}

// The texts of chat c's messages as the app shows them after a restart.
std::vector<std::string> textsOf(const QString &store) {
    const Ran shown = run(peltoTools(), {QStringLiteral("chat-show"), store, QStringLiteral("c")});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    std::vector<std::string> texts;
    for (const QString &line : QString::fromStdString(shown.out).split(u'\n'))
        if (line.startsWith(QStringLiteral("  text ")))
            texts.push_back(line.mid(7).toStdString());
    return texts;
}

std::string refusal(const QString &store) {
    return "pelto-tools chat-append: Another Pelto is already saving the chats in " + store.toStdString() +
           ", so this one won't save any changes to them.\n";
}

TEST(ChatStoreWriters, AWriterIsRefusedWhileAnotherOneRuns) {
    QTemporaryDir dir;
    const QString store = dir.path() + QStringLiteral("/store");
    ASSERT_EQ(append(store, QStringLiteral("first")).exitCode, 0);
    QProcess churn;
    churn.start(peltoTools(), {QStringLiteral("chat-churn"), store, QStringLiteral("7")});
    ASSERT_TRUE(churn.waitForReadyRead(30000)) << churn.readAllStandardError().toStdString();

    const Ran refused = append(store, QStringLiteral("second"));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, refusal(store));
    EXPECT_EQ(textsOf(store), std::vector<std::string>{"first"}) << "a reader still reads beside the writer";

    churn.kill();
    churn.waitForFinished(10000);
    EXPECT_EQ(append(store, QStringLiteral("second")).exitCode, 0) << "the lock goes with the process that held it";
    EXPECT_EQ(textsOf(store), std::vector<std::string>({"first", "second"}));
}

// Each round starts two writers at once on the same chat. Every message whose writer said it was
// saved is in the chat; a writer that found the other one at work says so and saves nothing.
TEST(ChatStoreWriters, TwoWritersAtOnceLoseNoConfirmedMessage) {
    QTemporaryDir dir;
    const QString store = dir.path() + QStringLiteral("/store");
    std::set<std::string> confirmed;
    int refusals = 0;
    for (int round = 0; round < 20; ++round) {
        QProcess writers[2];
        std::string texts[2];
        for (int k = 0; k < 2; ++k) {
            texts[k] = "round " + std::to_string(round) + " writer " + std::to_string(k);
            writers[k].start(peltoTools(), {QStringLiteral("chat-append"), store, QStringLiteral("c"),
                                            QString::fromStdString(texts[k])});
        }
        int saved = 0;
        for (int k = 0; k < 2; ++k) {
            const Ran ran = finished(writers[k]);
            if (ran.exitCode == 0) {
                confirmed.insert(texts[k]);
                ++saved;
                continue;
            }
            ++refusals;
            EXPECT_EQ(ran.exitCode, 1) << ran.err;
            EXPECT_EQ(ran.err, refusal(store));
        }
        EXPECT_GE(saved, 1) << "one of two writers always gets the store";
    }
    const std::vector<std::string> texts = textsOf(store);
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()), confirmed) << refusals << " writers were refused";
    EXPECT_EQ(texts.size(), confirmed.size());
}

// The store lives on a 1 MiB file system of its own (a tmpfs that bwrap mounts), filled up to the
// last pages so that a long message can only be written in part.
TEST(ChatStoreFullDisk, AFailedAppendSaysWhyAndLeavesTheChatWhole) {
    QTemporaryDir disk;
    const QString script = QStringLiteral(
        "tools=$1; disk=$2; store=$disk/store\n"
        "\"$tools\" chat-append \"$store\" c first || exit 10\n"
        "size=$(stat -c %s \"$store/c.json\")\n"
        "free=$(df -B1 --output=avail \"$disk\" | tail -n 1)\n"
        "fallocate -l $((free - 8192)) \"$disk/filler\" || exit 11\n"
        "\"$tools\" chat-append \"$store\" c \"$3\"\n"
        "echo \"append $?\"\n"
        "echo \"size $(( $(stat -c %s \"$store/c.json\") - size ))\"\n"
        "rm \"$disk/filler\"\n"
        "\"$tools\" chat-append \"$store\" c third || exit 12\n"
        "\"$tools\" chat-show \"$store\" c\n");
    const QString longText(40000, u'x');
    const Ran ran =
        run(QStringLiteral("bwrap"),
            {QStringLiteral("--dev-bind"), QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("--size"),
             QStringLiteral("1048576"), QStringLiteral("--tmpfs"), disk.path(), QStringLiteral("sh"),
             QStringLiteral("-c"), script, QStringLiteral("sh"), peltoTools(), disk.path(), longText});
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.err, "pelto-tools chat-append: Could not write " + disk.path().toStdString() +
                           "/store/c.json: No space left on device.\n");
    EXPECT_EQ(ran.out,
              "append 1\n"
              "size 0\n"
              "chat first\n"
              "message user\n"
              "  text first\n"
              "message user\n"
              "  text third\n");
}

}  // namespace
