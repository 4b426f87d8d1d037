// Putting files back through the controller, on real files in a repository made with git: a reply
// that changed files in rounds 1, 3 and 5 restored to each of its points (checked against commits
// made at those points, also through pelto-tools), files git brought in since and files changed by
// hand, restores that other running chats would race, a restore that fails part-way, and the
// disk check every restore view uses.
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/restore_point.h"
#include "features/chat/restore_refused_error.h"
#include "features/chat/restore_test_support.h"
#include "features/chat/ui/dialogs/restore_files_dialog.h"
#include "l10n/app_localizations.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace pelto::restore_testing;
using namespace testing_support;

namespace {

// Restores files through the controller and compares the disk with git commits or with texts the
// test wrote. A chat gets its file changes either by running scripted tool calls from the loopback
// server or by being seeded with recorded snapshots. A message index and a round then pick the
// point to go back to; the controller gathers the snapshots from there on, refuses if a running
// chat shares the files, writes the rest and raises the counter that views listen to. The last
// tests call the disk and folder checks directly, without a controller.
QStringList pathsOf(const std::vector<FileSnapshot> &snapshots) {
    QStringList paths;
    for (const FileSnapshot &snapshot : snapshots)
        paths.append(QFileInfo(snapshot.path).fileName());
    return paths;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Folders are dropped, so files of the same name in different folders would fall together into one
// entry. The tests that use it give each file its own name.
QSet<QString> namesOf(const QSet<QString> &paths) {
    QSet<QString> names;
    for (const QString &path : paths)
        names.insert(QFileInfo(path).fileName());
    return names;
}

// The reply of rounds 0 to 6 that changes files in rounds 1, 3 and 5, with a commit of the project
// made just before rounds 3 and 5 start, as a user saving their work would.
struct RecordedReply {
    ChatScope scope;
    ChatController *chats = nullptr;
    QString id = QStringLiteral("1");
    // The commit hashes stay empty if their round is never asked for, which the test rules out
    // before it relies on them.
    QString before3;
    QString before5;
    QString start;

    RecordedReply() {
        // old.txt has to exist and be committed before the question, so that its deletion in round
        // 5 has a text to bring back and `start` a state to compare with.
        scope.repository->write("old.txt", "keep me\n");
        start = scope.repository->commitAll(QStringLiteral("with old.txt"));
        // Rounds count from 0: the model's first request is round 0.
        const ScriptedResponse rounds[] = {
            anthropicToolUse(1, "readFile", Json{{"path", "notes.txt"}}),
            anthropicToolUse(2, "writeFile", Json{{"path", "made.txt"}, {"content", "new file\n"}}),
            anthropicToolUse(3, "readFile", Json{{"path", "old.txt"}}),
            anthropicToolUse(4, "editFile", Json{{"path", "notes.txt"}, {"oldString", "two"}, {"newString", "2"}}),
            anthropicToolUse(5, "readFile", Json{{"path", "made.txt"}}),
            anthropicToolUse(6, "applyPatch",
                             Json{{"patch", "*** Begin Patch\n*** Delete File: old.txt\n*** End Patch"}}),
            anthropicAnswer(QStringLiteral("Done in five rounds.")),
        };
        int asked = 0;
        // The answers and the counter are copied into the handler, which goes on using them after
        // this constructor's locals are gone. The counter changes from call to call, hence
        // `mutable`.
        scope.server.setHandler([this, rounds, asked](const RecordedRequest &) mutable {
            const int round = asked++;
            // Request 3 arrives once the tools of round 2 have run and before those of round 3.
            // The commit therefore holds made.txt from round 1, while notes.txt still says "two".
            if (round == 3)
                before3 = scope.repository->commitAll(QStringLiteral("before round 3"));
            // By now notes.txt has been edited in round 3, and old.txt is still there because its
            // deletion belongs to the answer about to be sent.
            if (round == 5)
                before5 = scope.repository->commitAll(QStringLiteral("before round 5"));
            // A request past the seventh would get the closing answer again instead of reading
            // beyond the array.
            return rounds[std::min(round, 6)];
        });
        Conversation chat = scope.chatOf(id);
        // No one is there to answer a question about an edit, so the scripted calls need edits
        // accepted beforehand to reach the disk.
        chat.acceptEdits = true;
        scope.seed({chat});
        chats = &scope.start();
        runTask(chats->loadMessages(id));
        runTask(chats->send(QStringLiteral("Tidy the project."), SendOptions{{}, id, {}, {}}));
    }
    const MessageList &messages() const { return chats->state().conversation(id)->messages; }
    // Whether the project's files are exactly those of `commit`.
    void expectFilesOf(const QString &commit, const char *what) {
        SCOPED_TRACE(what);
        // Moves HEAD and the index to `commit` but leaves the working files alone, so the status
        // that follows compares the disk with that commit. Status also lists untracked files, so a
        // file left over from a later round shows up too. HEAD stays moved afterwards, which is
        // why the commits are kept by hash.
        runGit(scope.project, {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--mixed"), commit});
        EXPECT_EQ(QString::fromUtf8(runGit(scope.project, {QStringLiteral("status"), QStringLiteral("--porcelain")})),
                  QString());
        runGit(scope.project, {QStringLiteral("diff"), QStringLiteral("--exit-code"), commit});
    }
};

}  // namespace

TEST(ChatRestores, EachPointOfAReplyOfFiveRoundsPutsBackTheCommitMadeThere) {
    RecordedReply r;
    ASSERT_FALSE(r.before3.isEmpty());
    ASSERT_FALSE(r.before5.isEmpty());
    ASSERT_EQ(r.messages().size(), 2u);
    ASSERT_EQ(r.messages().back().text, QStringLiteral("Done in five rounds."));

    const std::vector<RestorePoint> points = RestorePoint::inMessages(r.messages());
    // Three rounds changed files, and the points are the question itself and the starts of rounds
    // 3 and 5. Round 1 gets none of its own: round 0 only read, so going back to round 1 would
    // give the same files as going back to the question.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ((std::vector<std::pair<qsizetype, qint64>>{{points[0].messageIndex, points[0].round},
                                                         {points[1].messageIndex, points[1].round},
                                                         {points[2].messageIndex, points[2].round}}),
              (std::vector<std::pair<qsizetype, qint64>>{{0, 0}, {1, 3}, {1, 5}}));
    EXPECT_TRUE(points[0].files.front().created);
    // From round 3 on, notes.txt was edited and old.txt deleted. made.txt was written in round 1,
    // before this point, and must stay.
    EXPECT_EQ(pathsOf(r.chats->filesChangedFrom(r.id, 1, 3)), (QStringList{"notes.txt", "old.txt"}));

    QSignalSpy restored(&r.chats->filesRestored(), &FilesRestored::changed);
    // Newest first; each restore starts from what the one before left.
    const std::vector<FileSnapshot> at5 = runTask(r.chats->restoreFiles(r.id, 1, {}, 5));
    // Going back to round 5 means to the moment before it ran, so its deletion is undone and
    // nothing else.
    EXPECT_EQ(pathsOf(at5), QStringList{"old.txt"});
    r.expectFilesOf(r.before5, "round 5");
    // old.txt is listed again although the restore before already brought it back: the list comes
    // from the snapshots in the messages, not from what is on disk.
    EXPECT_EQ(pathsOf(runTask(r.chats->restoreFiles(r.id, 1, {}, 3))), (QStringList{"notes.txt", "old.txt"}));
    r.expectFilesOf(r.before3, "round 3");
    // Without a round the whole reply after the question is undone. That includes made.txt, whose
    // snapshot has no text, so it is deleted.
    EXPECT_EQ(pathsOf(runTask(r.chats->restoreFiles(r.id, 0, {}))), (QStringList{"made.txt", "notes.txt", "old.txt"}));
    r.expectFilesOf(r.start, "before the question");
    EXPECT_FALSE(QFileInfo::exists(r.scope.project + QStringLiteral("/made.txt")));
    EXPECT_EQ(restored.count(), 3);
    EXPECT_EQ(r.chats->filesRestored().value(), 3);
    // The snapshots from the question on now describe the disk exactly, including that made.txt is
    // absent.
    EXPECT_TRUE(runTask(filesAreAsIn(r.chats->filesChangedFrom(r.id, 0))));

    // The command-line probe restores the saved chat the same way and prints what it wrote.
    runTask(r.chats->saved());
    // Brings the project back to the state before round 5; removing old.txt next repeats what that
    // round did. The probe thus starts from the files as the reply left them.
    runGit(r.scope.project, {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), r.before5});
    QFile::remove(r.scope.project + QStringLiteral("/old.txt"));
    QProcess probe;
    // The arguments after the command are the folder of saved chats, the chat's id, the message
    // index and the round. The chat must already be saved, since another process reads it.
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pelto-tools"),
                {QStringLiteral("restore"), r.scope.env.root() + QStringLiteral("/chats"), r.id, QStringLiteral("1"),
                 QStringLiteral("3")});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()),
              r.scope.project + QStringLiteral("/notes.txt\n") + r.scope.project + QStringLiteral("/old.txt\n"));
    r.expectFilesOf(r.before3, "restored by pelto-tools");
}

TEST(ChatRestores, FilesGitBroughtInAreKeptAndFilesChangedByHandAreWarnedAbout) {
    ChatScope scope;
    scope.repository->write("other.txt", "first\n");
    scope.repository->commitAll(QStringLiteral("two files"));
    // The shared repository is bare because git by default refuses a push to a branch that is
    // checked out.
    const QString origin = scope.env.root() + QStringLiteral("/origin.git");
    runGit(scope.env.root(),
           {QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--bare"), scope.project, origin});
    runGit(scope.project, {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), origin});
    runGit(scope.project, {QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("origin")});
    // With an upstream set, the later pull needs no remote or branch named, as in a user's
    // everyday checkout.
    runGit(scope.project,
           {QStringLiteral("branch"), QStringLiteral("-q"), QStringLiteral("--set-upstream-to=origin/main")});
    // Each edit is preceded by a read of the same file. The changes come in the order notes.txt,
    // other.txt, made.txt, and the snapshots are expected in that order.
    for (const ScriptedResponse &round : {
             anthropicToolUse(1, "readFile", Json{{"path", "notes.txt"}}),
             anthropicToolUse(2, "editFile", Json{{"path", "notes.txt"}, {"oldString", "two"}, {"newString", "2"}}),
             anthropicToolUse(3, "readFile", Json{{"path", "other.txt"}}),
             anthropicToolUse(4, "editFile", Json{{"path", "other.txt"}, {"oldString", "first"}, {"newString", "1st"}}),
             anthropicToolUse(5, "writeFile", Json{{"path", "made.txt"}, {"content", "made\n"}}),
             anthropicAnswer(QStringLiteral("Changed three files.")),
         })
        scope.server.enqueue(round);
    Conversation chat = scope.chatOf(QStringLiteral("1"));
    chat.acceptEdits = true;
    scope.seed({chat});
    ChatController &chats = scope.start();
    runTask(chats.loadMessages(chat.id));
    runTask(chats.send(QStringLiteral("Change things."), SendOptions{{}, chat.id, {}, {}}));
    ASSERT_EQ(chats.state().conversation(chat.id)->messages.size(), 2u);

    // The user commits the chat's edit of notes.txt and pushes it; a teammate builds on it, and a
    // real pull brings the teammate's version in. other.txt is edited by hand and left uncommitted.
    runGit(scope.project, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                           QStringLiteral("the chat's notes"), QStringLiteral("--"), QStringLiteral("notes.txt")});
    runGit(scope.project,
           {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")});
    // A second working copy, so that the new version of notes.txt reaches the project through git
    // alone and not by a write from this test.
    GitTestRepository teammate(scope.env.root() + QStringLiteral("/teammate"));
    runGit(teammate.path(), {QStringLiteral("pull"), QStringLiteral("-q"), origin, QStringLiteral("main")});
    teammate.write("notes.txt", "one\n2\nthree\n");
    teammate.commitAll(QStringLiteral("a third line"));
    // Naming the target branch makes the push independent of what the teammate's own branch is
    // called.
    runGit(teammate.path(), {QStringLiteral("push"), QStringLiteral("-q"), origin, QStringLiteral("HEAD:main")});
    // The project has no commit that was not pushed, so it can fast-forward. The uncommitted
    // changes do not get in the way, because the pull only touches notes.txt.
    runGit(scope.project, {QStringLiteral("pull"), QStringLiteral("-q"), QStringLiteral("--ff-only")});
    ASSERT_EQ(scope.repository->read("notes.txt"), QByteArray("one\n2\nthree\n"));
    scope.repository->write("other.txt", "1st, and mine\n");

    const std::vector<FileSnapshot> files = chats.filesChangedFrom(chat.id, 0);
    ASSERT_EQ(pathsOf(files), (QStringList{"notes.txt", "other.txt", "made.txt"}));
    // Compares the disk with the last text the chat knew. notes.txt has gained a third line and
    // other.txt the words added by hand, while made.txt is still as the chat wrote it and so is
    // not reported.
    const QSet<QString> edited = runTask(chats.filesEditedOutside(chat.id, files));
    EXPECT_EQ(namesOf(edited), (QSet<QString>{"notes.txt", "other.txt"}));
    // Starts from the commit recorded on the question at index 0 and asks git only about the files
    // found edited.
    const QSet<QString> fromHistory = runTask(chats.filesFromGitHistory(chat.id, 0, files, edited));
    EXPECT_EQ(namesOf(fromHistory), QSet<QString>{"notes.txt"}) << "other.txt has uncommitted changes";
    // With no paths to ask about, or an index past the two messages, the answer is empty before
    // git is asked.
    EXPECT_TRUE(runTask(chats.filesFromGitHistory(chat.id, 0, files, {})).isEmpty());
    EXPECT_TRUE(runTask(chats.filesFromGitHistory(chat.id, 7, files, edited)).isEmpty());

    // What the dialog shows of it: git's version kept, the file changed by hand warned about, the
    // file the chat made to be deleted.
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    QWidget window;
    window.resize(800, 600);
    RestoreFilesDialogFields fields{files, false, edited, fromHistory, {}, false, scope.project};
    RestoreFilesDialog dialog(&window, fields);
    EXPECT_EQ(dialog.fileLines(),
              (QStringList{"notes.txt  (kept: from Git history)", "other.txt  (changed outside the chat)",
                           "made.txt  (deleted: created by AI)"}));
    // Two files differ from what the chat knew, but notes.txt is kept and so needs no warning.
    // That leaves other.txt as the one file warned about.
    EXPECT_TRUE(dialog.warningText().startsWith(QStringLiteral("1 file was changed outside this chat")));
    // Three files changed, less the one kept, makes the two that go back; the deletion of made.txt
    // counts as one of them.
    EXPECT_TRUE(dialog.messageText().startsWith(QStringLiteral("These 2 files go back")));

    // The files from git's history are passed as the ones to leave alone, so they are neither
    // written nor part of the result.
    const std::vector<FileSnapshot> written = runTask(chats.restoreFiles(chat.id, 0, fromHistory));
    EXPECT_EQ(pathsOf(written), (QStringList{"other.txt", "made.txt"}));
    EXPECT_EQ(scope.repository->read("notes.txt"), QByteArray("one\n2\nthree\n")) << "git's version stays";
    // The text added by hand is overwritten along with the chat's edit: a file changed outside is
    // only warned about, and stays as it is only when passed in to be left alone.
    EXPECT_EQ(scope.repository->read("other.txt"), QByteArray("first\n"));
    EXPECT_FALSE(scope.repository->exists("made.txt"));
}

TEST(ChatRestores, ARestoreThatOtherRunningChatsWouldRaceWritesNothing) {
    struct Case {
        const char *name;
        QString other;  // the running chat's folder, below the test's root
        bool blocks;
    };
    // The restoring chat works in project/app, but one of its two files lies in project/shared. A
    // running chat blocks if its folder is the same, above or below, or if it holds one of the
    // files. Letter case is ignored, while project/docs is merely a neighbour and holds neither
    // file.
    const Case cases[] = {
        {"the same folder", QStringLiteral("project/app"), true},
        {"a parent folder", QStringLiteral("project"), true},
        {"a child folder", QStringLiteral("project/app/src"), true},
        {"a folder holding one of the files", QStringLiteral("project/shared"), true},
        {"the same folder in other letters", QStringLiteral("PROJECT/App"), true},
        {"a folder beside it", QStringLiteral("project/docs"), false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        ChatScope scope;
        const QString app = scope.project + QStringLiteral("/app");
        const QString own = scope.env.writeFile(QStringLiteral("project/app/a.txt"), "changed\n");
        const QString shared = scope.env.writeFile(QStringLiteral("project/shared/b.txt"), "changed\n");
        // The running chat needs its folder to exist, and not every case names one that the two
        // files above have already created.
        QDir().mkpath(scope.env.root() + u'/' + each.other);
        Conversation restoring = scope.chatOf(QStringLiteral("1"));
        restoring.workingDirectory = app;
        restoring.messages = {ChatMessage(ChatRole::user, QStringLiteral("Change both.")),
                              replyWith({fileChange(own, QStringLiteral("before\n"), 1),
                                         fileChange(shared, QStringLiteral("before\n"), 1)})};
        Conversation running = scope.chatOf(QStringLiteral("2"));
        running.title = QStringLiteral("Busy elsewhere");
        running.workingDirectory = scope.env.root() + u'/' + each.other;
        scope.seed({restoring, running});
        // Keeps the second chat running for as long as the test needs, since this answer does not
        // finish by itself.
        scope.server.enqueue(hangingAnswer(QStringLiteral("...")));
        ChatController &chats = scope.start();
        runTask(chats.loadMessages(restoring.id));
        runTask(chats.loadMessages(running.id));
        QCoro::Task<void> reply = chats.send(QStringLiteral("Keep going."), SendOptions{{}, running.id, {}, {}});
        // Until the request has arrived, the other chat may not count as running yet and the check
        // below could pass for the wrong reason.
        ASSERT_TRUE(waitUntil([&] { return scope.server.requests().size() == 1; }, 30000));

        const std::vector<ConversationPtr> sharing =
            chats.runningChatsSharing(restoring.id, chats.filesChangedFrom(restoring.id, 0));
        ASSERT_EQ(sharing.size(), each.blocks ? 1u : 0u);
        if (each.blocks) {
            try {
                runTask(chats.restoreFiles(restoring.id, 0, {}));
                ADD_FAILURE() << "a refused restore must not pass for one that wrote nothing";
            } catch (const RestoreRefusedError &refused) {
                EXPECT_EQ(refused.message(), "Another chat started working on these files, so nothing was restored");
            }
        } else {
            EXPECT_EQ(runTask(chats.restoreFiles(restoring.id, 0, {})).size(), 2u);
        }
        // A refusal covers the whole restore. In the shared folder case only b.txt lies in the
        // running chat's folder, yet a.txt must stay unchanged as well.
        const QByteArray expected = each.blocks ? "changed\n" : "before\n";
        EXPECT_EQ(scope.repository->read("app/a.txt"), expected);
        EXPECT_EQ(scope.repository->read("shared/b.txt"), expected);
        // A refused restore changed nothing on disk, so views have no reason to read it again and
        // the counter stays at 0.
        EXPECT_EQ(chats.filesRestored().value(), each.blocks ? 0 : 1);

        chats.stop(running.id);
        runTask(std::move(reply));
        // The refusal depends on the other chat running at that moment and leaves nothing behind:
        // the same call goes through once the reply has stopped.
        if (each.blocks) {
            EXPECT_EQ(runTask(chats.restoreFiles(restoring.id, 0, {})).size(), 2u) << "once it stopped";
            EXPECT_EQ(scope.repository->read("app/a.txt"), QByteArray("before\n"));
        }
    }
}

TEST(ChatRestores, ARestoreThatFailsPartWayStillTellsEveryViewToLookAgain) {
    ChatScope scope;
    // This file comes first in the snapshots, so it is already written when the second one fails.
    const QString first = scope.env.writeFile(QStringLiteral("project/a.txt"), "changed\n");
    // The second file's folder is now a file, so it cannot be written.
    scope.env.writeFile(QStringLiteral("project/blocked"), "a file where a folder was\n");
    const QString second = scope.project + QStringLiteral("/blocked/b.txt");
    Conversation chat = scope.chatOf(QStringLiteral("1"));
    chat.messages = {ChatMessage(ChatRole::user, QStringLiteral("Change both.")),
                     replyWith({fileChange(first, QStringLiteral("before\n"), 1),
                                fileChange(second, QStringLiteral("before\n"), 1)})};
    scope.seed({chat});
    ChatController &chats = scope.start();
    runTask(chats.loadMessages(chat.id));
    QSignalSpy restored(&chats.filesRestored(), &FilesRestored::changed);

    // The failure still has to reach the caller after the views have been told.
    EXPECT_ANY_THROW(runTask(chats.restoreFiles(chat.id, 0, {})));

    EXPECT_EQ(scope.repository->read("a.txt"), QByteArray("before\n")) << "the first file went back";
    // Exactly one signal: the counter is raised on the failing path or after success, not on both.
    EXPECT_EQ(restored.count(), 1);
}

TEST(ChatRestores, FilesAreAsInReadsTheDiskAsTheSnapshotsSayAndNothingMore) {
    testing_support::TestEnvironment env;
    const QString root = env.root();
    const QString text = env.writeFile(QStringLiteral("text.txt"), "héllo\n");
    const QString bom = env.writeFile(QStringLiteral("bom.txt"), "\xEF\xBB\xBFwith a mark\n");
    // The literal is split because a hex escape takes in every hex digit that follows. Written in
    // one piece, the "b" would become part of the escape.
    const QString invalid = env.writeFile(QStringLiteral("invalid.txt"),
                                          "a\xFF"
                                          "b");
    QDir().mkpath(root + QStringLiteral("/folder"));
    const QString fifo = root + QStringLiteral("/pipe");
    // Opening a pipe to read blocks until someone opens it to write. Nobody does here, so the
    // check has to turn it down without waiting on it.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // Far longer than its snapshot, and sparse: reading it whole would take long and much memory.
    const QString huge = root + QStringLiteral("/huge.bin");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 8 shifted left by 30 is 8 GiB, too much for a 32-bit int, hence the cast before the
        // shift.
        ASSERT_TRUE(file.resize(qint64(8) << 30));
    }
    struct Case {
        const char *name;
        std::vector<FileSnapshot> snapshots;
        bool asIn;
    };
    // A snapshot without text means that there was no file, which is not the same as an empty
    // text. The texts héllo and hallo have equally many characters but not bytes, as é takes two
    // in UTF-8. "hé" is the beginning of the file, so matching a prefix must not be enough. An
    // empty list gives false, although no file in it differs.
    const Case cases[] = {
        {"no snapshots", {}, false},
        {"the same text", {{text, QStringLiteral("héllo\n")}}, true},
        {"another text of the same length", {{text, QStringLiteral("hallo\n")}}, false},
        {"a shorter text", {{text, QStringLiteral("hé")}}, false},
        {"a mark at the start kept as a character", {{bom, QStringLiteral("\uFEFFwith a mark\n")}}, true},
        {"bytes that are no UTF-8 read as replacement characters", {{invalid, QStringLiteral("a\uFFFDb")}}, true},
        {"a missing file for a snapshot without text", {{root + QStringLiteral("/gone.txt"), std::nullopt}}, true},
        {"a missing file for a snapshot with text", {{root + QStringLiteral("/gone.txt"), QString()}}, false},
        {"an existing file for a snapshot without text", {{text, std::nullopt}}, false},
        {"a folder where the file was", {{root + QStringLiteral("/folder"), QStringLiteral("x")}}, false},
        {"a folder where no file was", {{root + QStringLiteral("/folder"), std::nullopt}}, false},
        {"a named pipe", {{fifo, QStringLiteral("x")}}, false},
        {"a file longer than its snapshot", {{huge, QStringLiteral("short")}}, false},
        {"one difference among matches",
         {{text, QStringLiteral("héllo\n")}, {root + QStringLiteral("/gone.txt"), QStringLiteral("x")}},
         false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(runTask(filesAreAsIn(each.snapshots)), each.asIn);
    }
    EXPECT_TRUE(sameSnapshots({{text, QStringLiteral("a")}}, {{text, QStringLiteral("a")}}));
    // A missing text is a difference in itself, and so is a different number of snapshots.
    EXPECT_FALSE(sameSnapshots({{text, QStringLiteral("a")}}, {{text, std::nullopt}}));
    EXPECT_FALSE(sameSnapshots({{text, QStringLiteral("a")}}, {}));
}

TEST(ChatRestores, RunningChatsSharingFilesFollowsTheRules) {
    const auto chatIn = [](const char *id, std::optional<QString> folder) {
        Conversation chat;
        chat.id = QString::fromLatin1(id);
        chat.workingDirectory = std::move(folder);
        return std::make_shared<const Conversation>(chat);
    };
    // These folders are made up, so the rules have to work on the paths alone. They include a
    // trailing slash, a path that goes through "..", and /w/pp, which begins with the same letters
    // as /w/p but is not inside it.
    const std::vector<ConversationPtr> chats{
        chatIn("self", QStringLiteral("/w/p")),    chatIn("idle", QStringLiteral("/w/p")),
        chatIn("parent", QStringLiteral("/w/")),   chatIn("child", QStringLiteral("/w/p/sub/../sub")),
        chatIn("sibling", QStringLiteral("/w/q")), chatIn("files", QStringLiteral("/x")),
        chatIn("no folder", std::nullopt),         chatIn("prefix only", QStringLiteral("/w/pp")),
    };
    // The restoring chat counts as running too, so it has to be left out by its id and not because
    // it is idle.
    const auto running = [](const QString &id) { return id != QStringLiteral("idle"); };
    const auto ids = [](const std::vector<ConversationPtr> &found) {
        QStringList list;
        for (const ConversationPtr &chat : found)
            list.append(chat->id);
        return list;
    };
    // /w holds /w/p and /w/p/sub lies inside it, while /x matches the file /X/a.txt once letter
    // case is ignored. The result keeps the order of the list.
    EXPECT_EQ(ids(runningChatsSharingFiles(chats, QStringLiteral("/w/p"), QStringLiteral("self"), running,
                                           {QStringLiteral("/X/a.txt")})),
              (QStringList{"parent", "child", "files"}));
    // Now only /w/q/b.txt can match: it lies under /w and under /w/q, but not under /w/p/sub,
    // which matched before through the chat's own folder.
    EXPECT_EQ(ids(runningChatsSharingFiles(chats, std::nullopt, QStringLiteral("self"), running,
                                           {QStringLiteral("/w/q/b.txt")})),
              (QStringList{"parent", "sibling"}))
        << "without a folder of its own only the files count";
}
