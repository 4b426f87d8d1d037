// The home page's "!" and "#" lines, typed into its message box: the command runs through the real
// shell and its output is attached, also while a reply runs; the note lands in a real AGENTS.md.
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>

#include "app/home/home_page_test_support.h"
#include "features/chat/ui/composer/composer.h"
#include "shared/widgets/toast.h"
#include "testing/git_test_repository.h"
#include "testing/model_streams.h"

using namespace pelto;
using namespace pelto::home_test_support;
using testing_support::waitUntil;

namespace {

// Builds a real home page over a loopback server and a git folder with one committed file, then
// makes that folder the chat's working directory. The members depend on each other in the order
// they stand: the page needs the server, the path needs the page's environment, the repository
// needs the path. A test types a line with enter, waits until its effect shows, since the work
// ends some time after the key press, and then reads the box's state, the toast or the folder's
// files.
struct Lines {
    testing_support::LoopbackHttpServer server;
    Home home{&server};
    QString project = home.env.root() + QStringLiteral("/project");
    testing_support::GitTestRepository repo{project};

    Lines() {
        repo.write("notes.txt", "one\n");
        repo.commitAll(QStringLiteral("start"));
        home.scope->chatController().setWorkingDirectory(project);
        QApplication::processEvents();
    }
    Composer *composer() const { return home.page->composer(); }
    QPlainTextEdit *field() const { return composer()->textField(); }
    // Replaces the whole text and presses Return in the field, so the line takes the way a typed
    // one takes. Setting the text leaves the cursor at the start, hence the move to the end.
    void enter(const QString &text) {
        field()->setFocus();
        field()->setPlainText(text);
        field()->moveCursor(QTextCursor::End);
        QTest::keyClick(field(), Qt::Key_Return);
    }
    // Gives an empty string while no toast is shown, so a test can wait for a toast by waiting for
    // text. The casts are there because currentToast takes a non-const widget.
    QString toast() const {
        QWidget *shown = currentToast(const_cast<QWidget *>(static_cast<const QWidget *>(&home.window)));
        return shown ? shown->findChild<QLabel *>()->text() : QString();
    }
    const std::vector<Attachment> &attachments() const { return composer()->state().attachments(); }
};

TEST(HomeComposerLines, AShellLineAttachesWhatTheCommandPrinted) {
    Lines lines;
    lines.enter(QStringLiteral("!echo hi"));
    // The 20 seconds are only an upper limit for the real shell; the wait ends as soon as the
    // attachment is there.
    ASSERT_TRUE(waitUntil([&] { return lines.attachments().size() == 1; }, 20000));
    EXPECT_EQ(lines.attachments()[0].name(), QStringLiteral("$ echo hi"));
    // The data is the command behind "$ " and then its output without the final line break: echo
    // prints "hi" and a newline, and "hi" ends the text.
    EXPECT_EQ(lines.attachments()[0].data(), QStringLiteral("$ echo hi\nhi"));
    EXPECT_TRUE(lines.field()->toPlainText().isEmpty());
    EXPECT_EQ(lines.composer()->state().history().entries(), QStringList{"!echo hi"});
    EXPECT_TRUE(lines.home.scope->chatController().state().conversations.empty()) << "nothing was sent";

    // A command that fails still gives an attachment. This one prints nothing, so its exit code is
    // what the text has to end with.
    lines.enter(QStringLiteral("!false"));
    ASSERT_TRUE(waitUntil([&] { return lines.attachments().size() == 2; }, 20000));
    EXPECT_TRUE(lines.attachments()[1].data().endsWith(QLatin1String("(exit code 1)")))
        << lines.attachments()[1].data().toStdString();

    // The command runs in the chat's folder.
    lines.enter(QStringLiteral("! cat notes.txt"));
    ASSERT_TRUE(waitUntil([&] { return lines.attachments().size() == 3; }, 20000));
    // The space typed after "!" is not part of the command shown, and the newline that ends
    // notes.txt is cut as well.
    EXPECT_EQ(lines.attachments()[2].data(), QStringLiteral("$ cat notes.txt\none"));
}

TEST(HomeComposerLines, WithFiveAttachedAShellLineIsRefusedAndItsTextStays) {
    Lines lines;
    std::vector<Attachment> five;
    for (int i = 0; i < 5; ++i)
        five.emplace_back(QStringLiteral("file %1").arg(i), QStringLiteral("text/plain"), QStringLiteral("x"));
    // Set directly on the state, so the box is at its limit before the line is typed.
    lines.composer()->state().setAttachments(five);
    lines.enter(QStringLiteral("!echo hi"));
    ASSERT_TRUE(waitUntil([&] { return !lines.toast().isEmpty(); }));
    EXPECT_EQ(lines.toast(), QStringLiteral("You can attach up to 5 files."));
    // The toast is already up; this pause gives a command that ran all the same the time to attach
    // a sixth item before the counts are read.
    QTest::qWait(200);
    EXPECT_EQ(lines.field()->toPlainText(), QStringLiteral("!echo hi"));
    EXPECT_EQ(lines.attachments().size(), 5u);
}

TEST(HomeComposerLines, AShellLineRunsAtOnceWhileAReplyRuns) {
    Lines lines;
    ChatController &chats = lines.home.scope->chatController();
    testing_support::ScriptedResponse stalled = testing_support::ScriptedResponse::sse(
        {testing_support::anthropicStart(), testing_support::anthropicTextStart(),
         testing_support::anthropicTextDelta("Looking")});
    // The reply sends one piece of text and then hangs, so it is still generating when the shell
    // line is entered.
    stalled.hangAfterChunks = true;
    lines.server.enqueue(stalled);
    lines.enter(QStringLiteral("Look at the notes"));
    ASSERT_TRUE(waitUntil([&] { return !chats.state().generatingIds.empty(); }, 30000));
    lines.enter(QStringLiteral("!echo while busy"));
    ASSERT_TRUE(waitUntil([&] { return lines.attachments().size() == 1; }, 20000));
    EXPECT_EQ(lines.attachments()[0].data(), QStringLiteral("$ echo while busy\nwhile busy"));
    EXPECT_FALSE(chats.state().queuedMessage().has_value()) << "run, not queued";
    // Still generating after the output arrived, which shows that the command did not wait for the
    // reply to end.
    EXPECT_FALSE(chats.state().generatingIds.empty());
    // The hanging reply would not end by itself, so it is stopped before the page and the server
    // are torn down.
    chats.stop();
    ASSERT_TRUE(waitUntil([&] { return chats.state().generatingIds.empty(); }, 30000));
}

TEST(HomeComposerLines, ANoteIsAppendedToTheFoldersAgentsFile) {
    Lines lines;
    // The file ends without a line break, so the note must first end the last line: "- be brief"
    // is followed by a newline and then "- use tabs".
    lines.repo.write("AGENTS.md", "# Rules\n- be brief");
    lines.enter(QStringLiteral("# use tabs"));
    ASSERT_TRUE(waitUntil([&] { return lines.field()->toPlainText().isEmpty(); }, 10000));
    EXPECT_EQ(lines.repo.read("AGENTS.md"), QByteArray("# Rules\n- be brief\n- use tabs\n"));
    EXPECT_EQ(lines.toast(), QStringLiteral("Added to AGENTS.md"));
    EXPECT_EQ(lines.composer()->state().history().entries(), QStringList{"# use tabs"});

    // A note of several lines is one item.
    lines.enter(QStringLiteral("#  keep\n  it short"));
    ASSERT_TRUE(waitUntil([&] { return lines.field()->toPlainText().isEmpty(); }, 10000));
    // Each run of spaces and line breaks inside the note becomes one space. The file now ends in a
    // newline, so no empty line comes between the two items.
    EXPECT_TRUE(lines.repo.read("AGENTS.md").endsWith("- use tabs\n- keep it short\n"));
}

}  // namespace
