// The transcript's replies show their tool calls as cards: the call the chat waits on asks its
// question on its card, and an answer there reaches the chat's question.
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/ui/message/model_message.h"
#include "features/chat/ui/tool/tool_approval_block.h"
#include "features/chat/ui/tool/tool_call_group.h"
#include "features/chat/ui/tool/tool_call_header.h"
#include "features/chat/ui/tool/tool_call_samples.h"
#include "features/chat/ui/tool/tool_call_view.h"
#include "features/chat/ui/transcript/transcript.h"
#include "testing/wait.h"

using namespace pelto;

namespace {

TEST(TranscriptToolCards, TheWaitingCallAsksOnItsCardAndTheAnswerReachesTheChat) {
    Conversation chat;
    chat.id = QStringLiteral("1");
    chat.workingDirectory = QStringLiteral("/work/app");
    chat.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Fix the typo.")));
    ChatMessage reply(ChatRole::model, QStringLiteral("Reading first."));
    ToolCall read = testing_calls::callOf("readFile", {{"path", "/work/app/a.txt"}}, Json{{"content", "teh"}});
    ToolCall edit = testing_calls::callOf("editFile", {{"path", "/work/app/a.txt"}}, std::nullopt,
                                          QStringLiteral("@@ -1 +1 @@\n-teh\n+the\n"));
    edit.round = 1;
    reply.toolCalls = {read, edit};
    chat.messages.push_back(reply);

    auto approval = std::make_shared<ToolApproval>(edit);
    TranscriptActions actions;
    actions.pendingApproval = [&](const QString &) { return approval; };
    Transcript transcript(nullptr, actions);
    transcript.resize(900, 700);
    transcript.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&transcript));
    ChatState state;
    state.conversations.push_back(std::make_shared<const Conversation>(chat));
    state.selectedId = chat.id;
    state.generatingIds = state.generatingIds.with(chat.id);
    state.awaitingApprovalIds = state.awaitingApprovalIds.with(chat.id);
    transcript.setChatState(state);
    transcript.list()->layOutNow();

    MessageRow *row = transcript.messageRow(1);
    ASSERT_NE(row, nullptr);
    // Nothing is written between the two calls: one run, open while its edit waits.
    ASSERT_TRUE(row->modelMessage());
    ASSERT_EQ(row->modelMessage()->groups().size(), 1u);
    const ToolCallGroup &group = *row->modelMessage()->groups().front();
    EXPECT_EQ(group.summary(), "Read 1 file, edited 1 file");
    const std::vector<const ToolCallView *> cards = group.cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->header()->inputs().title, "a.txt");  // relative to the chat's folder
    EXPECT_EQ(cards[0]->approval(), nullptr);
    const ToolApprovalBlock *block = cards[1]->approval();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->question(), "Make this change to a.txt?");
    block->buttons().back().action();
    EXPECT_TRUE(testing_support::waitUntil([&] { return approval->answer().has_value(); }));
    EXPECT_EQ(approval->answer(), true);
}

}  // namespace
