// What a chat's row shows and which chats the attention list holds, read from hand-made states: a
// reply being written against the same reply cut off by a restart, errors, unread and archived
// chats, and the list's order.
#include <QTimeZone>
#include <gtest/gtest.h>

#include "features/chat/chat_activity.h"

using namespace pelto;

namespace {

// Which of the state's id sets a row's chat is put into; `awaiting` puts it into two.
enum class Doing { nothing, generating, compacting, awaiting, unread };

// One line of the table: the fields up to `archived` build the chat and its state, and the last
// two are what is expected of it. The table fills them by position, so a new field in the middle
// shifts the values after it.
struct Row {
    const char *name;
    Doing doing = Doing::nothing;
    // False builds the chat as a list entry whose messages were not read, with the reply's mark
    // kept on the chat itself.
    bool loaded = true;
    bool writingMark = false;  // the last reply carries the mark of a reply being written
    bool error = false;
    bool archived = false;
    ChatActivity row = ChatActivity::none;
    // None means the chat must be missing from the attention list.
    std::optional<AttentionKind> attention;
};

// Builds the chat with the row's name as its id, so names must be unique in the table. `minutes`
// sets its age: row 0 is updated at 1,700,000,000 seconds and row 3 at 180 seconds later.
ConversationPtr chatOf(const Row &row, int minutes) {
    Conversation chat;
    chat.id = QString::fromLatin1(row.name);
    chat.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + minutes * 60, QTimeZone::utc());
    chat.archived = row.archived;
    if (row.error)
        chat.error = QStringLiteral("It broke.");
    ChatMessage reply(ChatRole::model, QStringLiteral("Half"));
    if (row.writingMark)
        reply.interruption = ReplyInterruption{};
    // Both forms must lead to the same answer about the last reply, whether the mark sits on the
    // message or on the chat.
    if (row.loaded) {
        chat.messages = {ChatMessage(ChatRole::user, QStringLiteral("Go.")), reply};
    } else {
        chat.messagesLoaded = false;
        chat.interruption = reply.interruption;
    }
    return std::make_shared<const Conversation>(std::move(chat));
}

}  // namespace

TEST(ChatActivity, RowsAndTheAttentionListAgree) {
    // "writing" and "cut off by a restart" both carry the writing mark; only being in
    // `generatingIds` makes the first one running and not failed. The two archived rows show that
    // archiving hides a failure from the list but not a running reply.
    const Row rows[] = {
        {"writing", Doing::generating, true, true, false, false, ChatActivity::generating, AttentionKind::running},
        {"cut off by a restart", Doing::nothing, false, true, false, false, ChatActivity::failed,
         AttentionKind::failed},
        {"unread with an error", Doing::unread, true, false, true, false, ChatActivity::failed, AttentionKind::failed},
        {"unread", Doing::unread, true, false, false, false, ChatActivity::unread, AttentionKind::finished},
        {"archived and failed", Doing::nothing, true, false, true, true, ChatActivity::failed, std::nullopt},
        {"archived and running", Doing::generating, true, false, false, true, ChatActivity::generating,
         AttentionKind::running},
        {"waiting", Doing::awaiting, true, true, false, false, ChatActivity::awaitingApproval,
         AttentionKind::awaitingApproval},
        {"compacting", Doing::compacting, true, false, false, false, ChatActivity::none, AttentionKind::running},
        {"quiet", Doing::nothing, true, false, false, false, ChatActivity::none, std::nullopt},
    };
    // All rows share one state, so a chat that picked up another's standing would show here too.
    ChatState state;
    int minutes = 0;
    for (const Row &row : rows) {
        const ConversationPtr chat = chatOf(row, minutes++);
        state.conversations.push_back(chat);
        switch (row.doing) {
        case Doing::generating:
            state.generatingIds = state.generatingIds.with(chat->id);
            break;
        case Doing::compacting:
            state.compactingIds = state.compactingIds.with(chat->id);
            break;
        case Doing::awaiting:
            // A reply that waits for an approval is still being written, so this row also checks
            // that waiting wins over generating.
            state.generatingIds = state.generatingIds.with(chat->id);
            state.awaitingApprovalIds = state.awaitingApprovalIds.with(chat->id);
            break;
        case Doing::unread:
            state.unreadIds = state.unreadIds.with(chat->id);
            break;
        case Doing::nothing:
            break;
        }
    }
    // Seven of the nine rows are expected, in this order: "waiting", "unread with an error", "cut
    // off by a restart", "unread", "compacting", "archived and running", "writing".
    std::vector<std::pair<QString, AttentionKind>> expected;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(rowActivityOf(state, *state.conversation(QString::fromLatin1(row.name))), row.row);
        if (row.attention)
            expected.emplace_back(QString::fromLatin1(row.name), *row.attention);
    }
    // By kind, then newest (here: later in the table) first.
    std::stable_sort(expected.begin(), expected.end(), [&](const auto &a, const auto &b) {
        if (a.second != b.second)
            return a.second < b.second;
        return state.conversation(a.first)->updatedAt > state.conversation(b.first)->updatedAt;
    });
    std::vector<std::pair<QString, AttentionKind>> listed;
    for (const AttentionEntry &entry : chatsNeedingAttention(state))
        listed.emplace_back(entry.chat->id, entry.kind);
    EXPECT_EQ(listed, expected);
    // The expected list is sorted by the same rule as the code under test, so a reordered
    // `AttentionKind` would pass the comparison above. These two names pin the ends of the list on
    // their own.
    EXPECT_EQ(listed.front().first, QStringLiteral("waiting"));
    EXPECT_EQ(listed.back().first, QStringLiteral("writing")) << "the oldest running chat comes last";
}

// Walks one state through three stages: nothing selected, an id selected whose chat is not there,
// and the same id once its chat is listed. Only the first stage may answer from the draft.
TEST(ChatActivity, TheSelectedChatsQueriesFallBackToTheDraft) {
    ChatState state;
    state.draftAgent = QStringLiteral("codex");
    state.draftAgentOptions = {{"model", "fast"}};
    state.draftPlanMode = true;
    EXPECT_TRUE(state.usesExternalAgent());
    EXPECT_TRUE(state.planMode());
    EXPECT_FALSE(state.isLoadingMessages());

    // The draft keeps its agent, options and plan mode from here on, so the empty answers below
    // show that a selection shuts the draft out even without a chat.
    state.selectedId = QStringLiteral("gone");
    EXPECT_FALSE(state.agent()) << "a selected id without its chat has no agent";
    EXPECT_TRUE(state.agentOptions().empty());
    EXPECT_FALSE(state.planMode());

    Conversation listed;
    listed.id = QStringLiteral("gone");
    listed.messagesLoaded = false;
    // Set on the chat and not on the draft, so a true answer below can only come from the chat.
    listed.acceptEdits = true;
    state.conversations.push_back(std::make_shared<const Conversation>(listed));
    runtime::BackgroundAgent waiting;
    waiting.agentId = QStringLiteral("agent-1");
    waiting.call.subCall = std::make_shared<const ToolCall>();
    // The agent goes into one map and its id, as the one waiting for an answer, into the other,
    // both under the chat's id.
    state.backgroundAgents = state.backgroundAgents.with(listed.id, {waiting});
    state.backgroundApprovals = state.backgroundApprovals.with(listed.id, QStringLiteral("agent-1"));
    EXPECT_TRUE(state.isLoadingMessages());
    EXPECT_TRUE(state.acceptEdits());
    // The draft still names "codex", but the selected chat has no agent of its own.
    EXPECT_FALSE(state.usesExternalAgent());
    EXPECT_TRUE(state.isBackgroundAwaitingApproval());
    // Asserted, not just expected, because the next line dereferences it.
    ASSERT_TRUE(state.backgroundAwaiting());
    EXPECT_EQ(state.backgroundAwaiting()->agentId, QStringLiteral("agent-1"));
}
