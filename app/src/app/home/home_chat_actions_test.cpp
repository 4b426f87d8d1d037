// The home page's chat actions on the page as the app builds it: sending through the message box
// with the key check before it, the previous- and next-chat keys, the mode cycle and copying the
// last reply; a restore and an edit that a busy chat refuses.

#include "app/home/home_chat_actions.h"
#include "app/home/home_page_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "agent/llm/keys/api_keys.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_controller_test_support.h"
#include "features/chat/restore_test_support.h"
#include "features/chat/ui/composer/composer.h"
#include "features/chat/ui/dialogs/restore_files_dialog.h"
#include "features/settings/api_key_dialog.h"
#include "shared/widgets/toast.h"
#include "testing/model_streams.h"

namespace pelto {
namespace {

using home_test_support::Home;
using testing_support::runTask;
using testing_support::waitUntil;

ConversationPtr chatWith(const QString &id, const QDateTime &updated, MessageList messages = {}) {
    Conversation chat = Conversation::create(QStringLiteral("Chat ") + id);
    chat.id = id;
    chat.updatedAt = updated;
    chat.messages = std::move(messages);
    return std::make_shared<const Conversation>(std::move(chat));
}

void typeAndSend(Home &home, const QString &text) {
    QPlainTextEdit *field = home.page->composer()->textField();
    field->setFocus();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

ApiKeyDialog *keyDialog(Home &home) {
    ApiKeyDialog *dialog = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        dialog = home.window.findChild<ApiKeyDialog *>();
        return dialog && dialog->isVisible();
    }));
    return dialog;
}

TEST(HomeChatActions, WithoutAKeyTheDialogAsksAndCancellingKeepsTheText) {
    Home home;
    typeAndSend(home, "Hello there");
    ApiKeyDialog *dialog = keyDialog(home);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel *>("title")->text(), "Google Gemini API key") << "the settings' provider";
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !home.page->composer()->state().sending(); }));
    EXPECT_EQ(home.page->composer()->textField()->toPlainText(), "Hello there");
    EXPECT_TRUE(home.scope->chatController().state().conversations.empty()) << "nothing was sent";
}

TEST(HomeChatActions, AKeyGivenInTheDialogSendsTheMessage) {
    testing_support::LoopbackHttpServer server;
    Home home(&server);
    // The fixture's keyring holds a key: take it away, so the first send asks for one.
    runTask(home.scope->apiKeys().clear(AiProvider::anthropic));
    server.enqueue(testing_support::anthropicAnswer(QStringLiteral("Hi back.")));
    typeAndSend(home, "Hello");
    ApiKeyDialog *dialog = keyDialog(home);
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->keyField(), "sk-ant-walk");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ChatController &chats = home.scope->chatController();
    ASSERT_TRUE(
        waitUntil([&] { return chats.state().messages().size() == 2 && !chats.state().isGenerating(); }, 15000));
    EXPECT_EQ(chats.state().messages().back().text, "Hi back.");
    EXPECT_TRUE(home.page->composer()->textField()->toPlainText().isEmpty());
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().back().headers.value("x-api-key"), "sk-ant-walk");
}

TEST(HomeChatActions, TheKeyAskedForIsTheOneOfTheProviderTheMessageGoesTo) {
    testing_support::LoopbackHttpServer server;
    Home home(&server);  // the settings name Anthropic, whose key the keyring holds
    home.scope->chatController().setDraftModel(ChatModel{AiProvider::openAI, QStringLiteral("gpt-test")});
    typeAndSend(home, "Hello");
    ApiKeyDialog *dialog = keyDialog(home);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel *>("title")->text(), "OpenAI API key");
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !home.page->composer()->state().sending(); }));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(HomeChatActions, AChatHandedToAnOutsideAgentNeedsNoKey) {
    Home home;
    ChatController &chats = home.scope->chatController();
    chats.setDraftAgent(QStringLiteral("codex"));
    EXPECT_TRUE(runTask(home.page->chatActions().send(QStringLiteral("Go"), {})));
    EXPECT_FALSE(home.window.findChild<ApiKeyDialog *>());
}

TEST(HomeChatActions, NothingIsSentWhileTheChatsMessagesLoad) {
    Home home;
    ChatController &chats = home.scope->chatController();
    Conversation listed = Conversation::create(QStringLiteral("Listed"));
    listed.id = QStringLiteral("1700000000000000");
    listed.messagesLoaded = false;
    chats.importConversation(listed);
    chats.select(listed.id);
    ASSERT_TRUE(chats.state().isLoadingMessages());
    EXPECT_FALSE(runTask(home.page->chatActions().send(QStringLiteral("Too soon"), {})));
    EXPECT_FALSE(home.window.findChild<ApiKeyDialog *>());
}

TEST(HomeChatActions, ThePreviousAndNextChatKeysWalkTheSidebarsOrder) {
    Home home;
    ChatController &chats = home.scope->chatController();
    const QDateTime now = QDateTime::currentDateTime();
    // Imported oldest first, each goes in front: the sidebar lists c, b, a (newest first).
    chats.importConversation(*chatWith("1", now.addSecs(-300)));
    chats.importConversation(*chatWith("2", now.addSecs(-200)));
    chats.importConversation(*chatWith("3", now.addSecs(-100)));
    Conversation archived = *chatWith("4", now.addSecs(-50));
    archived.archived = true;
    chats.importConversation(archived);
    // The keys rise from whatever holds the focus to the page's handler.
    const auto press = [&](Qt::Key key) {
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : home.page, key, Qt::AltModifier);
    };
    struct Case {
        std::optional<QString> selected;
        Qt::Key key;
        std::optional<QString> then;
    };
    const std::vector<Case> cases = {
        {std::nullopt, Qt::Key_Down, "3"},  // none selected: the first
        {std::nullopt, Qt::Key_Up, "3"},
        {"3", Qt::Key_Down, "2"},
        {"1", Qt::Key_Down, "1"},  // the last stays
        {"3", Qt::Key_Up, "3"},
        {"4", Qt::Key_Down, "3"},  // an archived chat selected walks with the others
    };
    for (const Case &c : cases) {
        chats.select(c.selected);
        press(c.key);
        EXPECT_EQ(chats.state().selectedId, c.then)
            << c.selected.value_or("none").toStdString() << (c.key == Qt::Key_Down ? " down" : " up");
    }
}

TEST(HomeChatActions, CyclingFromPlanModeComesBackToAskingFirst) {
    Home home;
    ChatController &chats = home.scope->chatController();
    chats.setSelectedPlanMode(true);
    chats.setSelectedAcceptEdits(true);
    home.page->chatActions().cycleMode(chats.state());
    EXPECT_FALSE(chats.state().planMode());
    EXPECT_FALSE(chats.state().autoRunCommands());
    EXPECT_FALSE(chats.state().acceptEdits());
    home.page->chatActions().cycleMode(chats.state());
    EXPECT_TRUE(chats.state().acceptEdits());
    home.page->chatActions().cycleMode(chats.state());
    EXPECT_TRUE(chats.state().autoRunCommands());
    EXPECT_FALSE(chats.state().acceptEdits());
}

TEST(HomeChatActions, CopyingTheLastReplyPassesOverAnEmptyOne) {
    Home home;
    ChatController &chats = home.scope->chatController();
    MessageList messages = {ChatMessage(ChatRole::user, "Q1"), ChatMessage(ChatRole::model, "  The answer.\n"),
                            ChatMessage(ChatRole::user, "Q2"), ChatMessage(ChatRole::model, " \n ")};
    chats.importConversation(*chatWith("7", QDateTime::currentDateTime(), messages));
    chats.select(QStringLiteral("7"));
    QApplication::clipboard()->setText("before");
    runTask(home.page->chatActions().copyLastReply());
    EXPECT_EQ(QApplication::clipboard()->text(), "  The answer.\n") << "copied as it stands";
    QWidget *toast = currentToast(home.page);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->findChild<QLabel *>()->text(), "Copied the last reply");
}

TEST(HomeChatActions, TheCoordinatorIsClearedOnlyOnceTheUserConfirms) {
    Home home;
    ChatController &chats = home.scope->chatController();
    MessageList messages = {ChatMessage(ChatRole::user, "Plan the week"), ChatMessage(ChatRole::model, "Done.")};
    chats.importConversation(*chatWith("9", QDateTime::currentDateTime(), messages));
    chats.select(QStringLiteral("9"));
    for (const char *button : {"cancel", "action"}) {
        QCoro::Task<bool> clearing = home.page->chatActions().clearAgent();
        QPushButton *pressed = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QPushButton *each : home.window.findChildren<QPushButton *>(button))
                if (each->isVisible())
                    pressed = each;
            return pressed != nullptr;
        }));
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), "cancel")
            << "the focus starts on Cancel";
        QTest::mouseClick(pressed, Qt::LeftButton);
        const bool cleared = runTask(std::move(clearing));
        EXPECT_EQ(cleared, std::string(button) == "action");
        EXPECT_EQ(chats.state().messages().empty(), cleared);
    }
}

TEST(HomeChatActions, ABusyChatRefusesARestoreAndAnEditAndSaysSo) {
    testing_support::LoopbackHttpServer server;
    Home home(&server);
    ChatController &chats = home.scope->chatController();
    const QString project = home.env.root() + "/project";
    const QString file = home.env.writeFile("project/a.txt", "changed\n");
    Conversation chat = *chatWith("5", QDateTime::currentDateTime(),
                                  {ChatMessage(ChatRole::user, "Change it."),
                                   restore_testing::replyWith({restore_testing::fileChange(file, "before\n", 1)})});
    chat.workingDirectory = project;
    chats.importConversation(chat);
    chats.select(QStringLiteral("5"));
    server.enqueue(chat_testing::hangingAnswer("Working"));
    ASSERT_TRUE(runTask(home.page->chatActions().send(QStringLiteral("Keep going."), {})));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }, 30000));
    ASSERT_TRUE(chats.state().isBusy(QStringLiteral("5")));
    const auto toastText = [&] {
        QWidget *toast = currentToast(home.page);
        return toast ? toast->findChild<QLabel *>()->text() : QString();
    };

    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "with the files" : "the text alone");
        EXPECT_FALSE(runTask(home.page->chatActions().editMessage("5", 0, "Change it twice.", restore)))
            << "the editor keeps its text";
        EXPECT_EQ(toastText(), "This chat is still working, so the edited message wasn't sent");
        EXPECT_FALSE(home.window.findChild<RestoreFilesDialog *>()) << "no files go back for an edit refused";
        delete currentToast(home.page);
    }

    QCoro::Task<void> restoring = home.page->chatActions().restoreFiles("5", 1);
    RestoreFilesDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = home.window.findChild<RestoreFilesDialog *>();
        return dialog && dialog->isVisible();
    }));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    runTask(std::move(restoring));
    EXPECT_EQ(toastText(), "This chat is still working, so nothing was restored");
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "changed\n");

    chats.stop(QStringLiteral("5"));
    ASSERT_TRUE(waitUntil([&] { return !chats.state().isBusy(QStringLiteral("5")); }));
}

}  // namespace
}  // namespace pelto
