// Paths in the page's transcript open with a Ctrl-click: a chat whose working folder holds real
// files, driven with the keyboard and the mouse. A click opens the file in the Files panel: the page
// names the file for the panel's editor and shows the panel.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/home/home_page_test_support.h"
#include "features/chat/ui/message/model_message.h"
#include "features/chat/ui/tool/tool_call_group.h"
#include "features/chat/ui/tool/tool_call_samples.h"
#include "features/chat/ui/tool/tool_call_view.h"
#include "features/chat/ui/transcript/message_row.h"
#include "features/chat/ui/transcript/reasoning_view.h"
#include "features/chat/ui/transcript/transcript.h"
#include "features/chat/ui/transcript/transcript_list.h"
#include "features/files/ui/file_link_detector.h"

namespace pelto {
namespace {

using namespace home_test_support;
using testing_support::waitUntil;

const QString kLongPath =
    QStringLiteral("deeply/nested/folder/with/a/long/name/") + QString(80, u'n') + QStringLiteral("/file.txt");

struct LinkedChat {
    Home home;
    QString folder;
    QTemporaryDir elsewhere;
    std::unique_ptr<QSignalSpy> opened;
    TranscriptList *list = nullptr;
    FileLinkDetector *links = nullptr;

    LinkedChat() {
        AppLocalizations::setLanguage(AppLocalizations::Language::english);
        folder = home.env.root() + QStringLiteral("/project");
        home.env.writeFile(QStringLiteral("project/src/app.c"), "int main(void) { return 0; }\n");
        home.env.writeFile(QStringLiteral("project/src/util/helpers.c"), "int twice(int x) { return 2 * x; }\n");
        home.env.writeFile(QStringLiteral("project/docs/plan.md"), "# Plan\n");
        home.env.writeFile(QStringLiteral("project/notes/thoughts.md"), "# Thoughts\n");
        home.env.writeFile(QStringLiteral("project/build/out.log"), "done\n");
        home.env.writeFile(QStringLiteral("project/") + kLongPath, "long\n");
        home.env.writeFile(QStringLiteral("project/run.sh"), "#!/bin/sh\necho hi\n");
        // Beside the folder, a folder whose name differs from it in case only.
        home.env.writeFile(QStringLiteral("Project/twin.c"), "int twin;\n");
        // A link inside the folder that leads to a file outside it.
        QFile secret(elsewhere.path() + QStringLiteral("/secret.c"));
        EXPECT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.close();
        EXPECT_TRUE(QFile::link(secret.fileName(), folder + QStringLiteral("/outside.c")));

        Conversation chat = Conversation::create(QStringLiteral("Links"));
        chat.workingDirectory = folder;
        chat.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Why does src/app.c crash?")));
        ChatMessage reply(ChatRole::model, QStringLiteral("It reads `docs/plan.md:4:2` first.\n\n"
                                                          "The long one, ") +
                                               kLongPath +
                                               QStringLiteral(", is wrapped.\n\n"
                                                              "- missing/gone.c\n- outside.c\n- run.sh\n- later.md\n"
                                                              "- SRC/APP.C\n- ../Project/twin.c\n\n"
                                                              "```sh\ntail -n 20 build/out.log\n```\n"));
        Reasoning thinking;
        thinking.text = QStringLiteral("Check notes/thoughts.md before answering.");
        reply.reasoning.push_back(thinking);
        reply.toolCalls.push_back(testing_calls::callOf(QStringLiteral("runTerminalCommand"),
                                                        {{"command", "ls src/util"}},
                                                        Json{{"stdout", "src/util/helpers.c\n"}}));
        chat.messages.push_back(reply);
        ChatController &chats = home.scope->chatController();
        chats.importConversation(chat);
        chats.select(chat.id);
        // Tall enough that the whole chat is on screen.
        home.setWidth(1200, 1000);
        list = home.page->transcriptView()->list();
        links = list->findChild<FileLinkDetector *>();
        opened = std::make_unique<QSignalSpy>(home.page, &HomePage::fileLinkOpened);
        EXPECT_TRUE(waitUntil([&] { return list->rowCount() == 2 && list->isBuilt(1); }));
        list->layOutNow();
    }

    QPoint at(const QString &word, std::size_t box = 0) {
        const std::optional<QPoint> point = placeOf(*list, word, box);
        EXPECT_TRUE(point) << word.toStdString();
        return point.value_or(QPoint());
    }
    void pressCtrl() { QTest::keyPress(list, Qt::Key_Control, Qt::ControlModifier); }
    void releaseCtrl() { QTest::keyRelease(list, Qt::Key_Control, Qt::NoModifier); }
    bool linksTo(const QString &relative) {
        return waitUntil([&] { return links->hoveredLink() == folder + u'/' + relative; });
    }
    // The files opened so far, each as the path below the folder.
    QStringList openedFiles() const {
        QStringList files;
        for (const QList<QVariant> &call : *opened) {
            EXPECT_EQ(call.at(0).toString(), folder);
            files.append(call.at(1).toString().mid(folder.size() + 1));
        }
        return files;
    }
    // A word that names no file of the folder: its answer comes from the disk too, so the wait ends
    // only after it could have arrived.
    bool staysUnlinked() {
        QTest::qWait(250);
        return !links->hoveredLink();
    }
};

TEST(HomeFileLinks, APathOfTheChatsFolderIsALinkOnlyWhileCtrlIsHeld) {
    LinkedChat chat;
    ASSERT_NE(chat.links, nullptr);
    const QPoint app = chat.at(QStringLiteral("src/app.c"));
    QTest::mouseMove(chat.list, app);
    EXPECT_TRUE(chat.staysUnlinked());
    EXPECT_NE(chat.list->cursor().shape(), Qt::PointingHandCursor);

    chat.pressCtrl();
    EXPECT_TRUE(chat.linksTo(QStringLiteral("src/app.c")));
    EXPECT_EQ(chat.list->cursor().shape(), Qt::PointingHandCursor);
    chat.releaseCtrl();
    EXPECT_TRUE(waitUntil([&] { return !chat.links->hoveredLink(); }));
    EXPECT_NE(chat.list->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(chat.list, Qt::LeftButton, Qt::NoModifier, app);
    QTest::qWait(100);
    EXPECT_TRUE(chat.opened->isEmpty()) << "a click without Ctrl is the text's own";
    EXPECT_FALSE(chat.home.page->sidePanel());
}

TEST(HomeFileLinks, EachKindOfTextLinksItsPathsAndNothingElse) {
    LinkedChat chat;
    chat.pressCtrl();
    // The reply's code span, its position cut off; a path wrapped over two lines from either line.
    QTest::mouseMove(chat.list, chat.at(QStringLiteral("docs/plan.md:4:2")));
    EXPECT_TRUE(chat.linksTo(QStringLiteral("docs/plan.md")));
    QTest::mouseMove(chat.list, chat.at(kLongPath, 1));
    EXPECT_TRUE(chat.linksTo(kLongPath));
    QTest::mouseMove(chat.list, chat.at(kLongPath, 0));
    EXPECT_TRUE(chat.linksTo(kLongPath));
    // A code block's line.
    QTest::mouseMove(chat.list, chat.at(QStringLiteral("build/out.log")));
    EXPECT_TRUE(chat.linksTo(QStringLiteral("build/out.log")));

    // Beyond the end of a line the nearest character is the path's last, but the pointer is not on it.
    const QPoint script = chat.at(QStringLiteral("run.sh"));
    QTest::mouseMove(chat.list, script + QPoint(200, 0));
    EXPECT_TRUE(waitUntil([&] { return !chat.links->hoveredLink(); }));
    EXPECT_TRUE(chat.staysUnlinked());
    QTest::mouseMove(chat.list, script);
    EXPECT_TRUE(chat.linksTo(QStringLiteral("run.sh")));

    // Not there, leading out of the folder through a link, or a case twin of a file.
    for (const char *word : {"missing/gone.c", "outside.c", "SRC/APP.C", "../Project/twin.c"}) {
        QTest::mouseMove(chat.list, chat.at(QString::fromUtf8(word)));
        EXPECT_TRUE(waitUntil([&] { return !chat.links->hoveredLink(); })) << word;
        EXPECT_TRUE(chat.staysUnlinked()) << word;
        EXPECT_NE(chat.list->cursor().shape(), Qt::PointingHandCursor) << word;
    }

    // A command's output, once its card is open.
    MessageRow *row = chat.home.page->transcriptView()->messageRow(1);
    ASSERT_TRUE(row && row->modelMessage());
    std::vector<ToolCallView *> cards = row->modelMessage()->cards();
    for (ToolCallGroup *group : row->modelMessage()->groups())
        for (const ToolCallView *card : group->cards())
            cards.push_back(const_cast<ToolCallView *>(card));
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_FALSE(placeOf(*chat.list, QStringLiteral("src/util/helpers.c"))) << "closed, the card shows no output";
    cards.front()->toggle();
    chat.list->layOutNow();
    QTest::mouseMove(chat.list, chat.at(QStringLiteral("src/util/helpers.c")));
    EXPECT_TRUE(chat.linksTo(QStringLiteral("src/util/helpers.c")));

    // The reasoning, once it is open.
    ASSERT_EQ(row->modelMessage()->thoughts().size(), 1u);
    EXPECT_FALSE(placeOf(*chat.list, QStringLiteral("notes/thoughts.md"))) << "folded, the reasoning shows no text";
    row->modelMessage()->thoughts().front()->setExpanded(true);
    chat.list->layOutNow();
    QTest::mouseMove(chat.list, chat.at(QStringLiteral("notes/thoughts.md")));
    EXPECT_TRUE(chat.linksTo(QStringLiteral("notes/thoughts.md")));
}

TEST(HomeFileLinks, ACtrlClickOpensTheFileAndLeavesTheSelectionAlone) {
    LinkedChat chat;
    const QPoint why = chat.at(QStringLiteral("Why"));
    QTest::mousePress(chat.list, Qt::LeftButton, Qt::NoModifier, why);
    QTest::mouseMove(chat.list, chat.at(QStringLiteral("crash")));
    QTest::mouseRelease(chat.list, Qt::LeftButton, Qt::NoModifier, chat.at(QStringLiteral("crash")));
    const QString selected = chat.list->element(0)->selectedText();
    ASSERT_TRUE(selected.contains(QStringLiteral("does src/app.c"))) << selected.toStdString();

    const QPoint app = chat.at(QStringLiteral("src/app.c"));
    chat.pressCtrl();
    QTest::mouseMove(chat.list, app);
    ASSERT_TRUE(chat.linksTo(QStringLiteral("src/app.c")));
    QTest::mouseClick(chat.list, Qt::LeftButton, Qt::ControlModifier, app);
    EXPECT_EQ(chat.openedFiles(), QStringList{QStringLiteral("src/app.c")});
    EXPECT_EQ(chat.home.page->sidePanel(), InspectorPanel::files);

    // In another row, and where the button comes up does not matter; the text never sees the click.
    const QPoint plan = chat.at(QStringLiteral("docs/plan.md"));
    QTest::mouseMove(chat.list, plan);
    ASSERT_TRUE(chat.linksTo(QStringLiteral("docs/plan.md")));
    QTest::mousePress(chat.list, Qt::LeftButton, Qt::ControlModifier, plan);
    QTest::mouseMove(chat.list, plan + QPoint(120, 0));
    QTest::mouseRelease(chat.list, Qt::LeftButton, Qt::ControlModifier, plan + QPoint(120, 0));
    EXPECT_EQ(chat.openedFiles(), (QStringList{QStringLiteral("src/app.c"), QStringLiteral("docs/plan.md")}));
    EXPECT_EQ(chat.home.page->sidePanel(), InspectorPanel::files) << "a shown Files panel stays";
    EXPECT_EQ(chat.list->element(0)->selectedText(), selected);

    // Nothing opens where no file of the folder is named: a link leading out, a case twin, a missing file.
    for (const char *word : {"outside.c", "../Project/twin.c", "SRC/APP.C"}) {
        const QPoint point = chat.at(QString::fromUtf8(word));
        QTest::mouseMove(chat.list, point);
        EXPECT_TRUE(chat.staysUnlinked()) << word;
        QTest::mouseClick(chat.list, Qt::LeftButton, Qt::ControlModifier, point);
    }
    QTest::qWait(100);
    EXPECT_EQ(chat.opened->size(), 2);

    // The other button is the text's own, and so is a click where no file is named.
    // The Files panel took room beside the chat, so the text lies elsewhere now.
    const QPoint appNow = chat.at(QStringLiteral("src/app.c"));
    QTest::mouseMove(chat.list, appNow);
    ASSERT_TRUE(chat.linksTo(QStringLiteral("src/app.c")));
    QTest::mouseClick(chat.list, Qt::RightButton, Qt::ControlModifier, appNow);
    const QPoint gone = chat.at(QStringLiteral("missing/gone.c"));
    QTest::mouseMove(chat.list, gone);
    EXPECT_TRUE(chat.staysUnlinked());
    QTest::mouseClick(chat.list, Qt::LeftButton, Qt::ControlModifier, gone);
    QTest::qWait(100);
    EXPECT_EQ(chat.opened->size(), 2);
}

TEST(HomeFileLinks, AFileMadeMeanwhileLinksOnTheNextPressOfCtrlAndAnotherFolderHasItsOwnFiles) {
    LinkedChat chat;
    const QPoint later = chat.at(QStringLiteral("later.md"));
    chat.pressCtrl();
    QTest::mouseMove(chat.list, later);
    EXPECT_TRUE(chat.staysUnlinked());
    chat.home.env.writeFile(QStringLiteral("project/later.md"), "now\n");
    QTest::mouseMove(chat.list, later + QPoint(1, 0));
    EXPECT_TRUE(chat.staysUnlinked()) << "the answer stands until Ctrl goes down again";
    chat.releaseCtrl();
    chat.pressCtrl();
    EXPECT_TRUE(chat.linksTo(QStringLiteral("later.md")));

    // The chat moves to a folder without these files: what was a link is none.
    QDir().mkpath(chat.home.env.root() + QStringLiteral("/other"));
    chat.home.scope->chatController().setWorkingDirectory(chat.home.env.root() + QStringLiteral("/other"));
    EXPECT_TRUE(waitUntil([&] { return !chat.links->hoveredLink(); }));
    chat.list->layOutNow();
    QTest::mouseMove(chat.list, chat.at(QStringLiteral("later.md")));
    EXPECT_TRUE(chat.staysUnlinked());
}

}  // namespace
}  // namespace pelto
