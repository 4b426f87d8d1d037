// How a chat and the next new chat are set up, through the controller over real settings and
// preferences files: archiving and what gets selected instead, idle chats archived by the clock,
// pinning, switching a chat's outside agent and back, the auto-run default across a restart, and
// the folders a chat may not work in.
#include <gtest/gtest.h>

#include "features/chat/auto_archive_controller.h"
#include "features/chat/chat_controller_test_support.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;
using std::chrono::hours;

namespace {

// The tests put chats of chosen ages into a ChatScope, start a controller over them, act through
// its public calls and then compare the state it holds. Where a test seeds chats, it does so
// before start(), and calls that return a task go through runTask so they have finished before the
// next check. Time comes from the scope's clock, so a stamp can be compared exactly with now().
// Tests about stored values build a second Preferences object over the same file, so the value has
// to come from disk rather than memory.
constexpr hours kDay{24};

QSet<QString> archivedIn(const ChatController &chats) {
    QSet<QString> ids;
    for (const ConversationPtr &chat : chats.state().conversations)
        if (chat->archived)
            ids.insert(chat->id);
    return ids;
}

}  // namespace

TEST(ChatSettings, ArchivingTheSelectedChatSelectsTheNewestOtherOrANewChatAndUndoBringsItBack) {
    ChatScope scope;
    // The ages set the order of choice: "2" is one day old, "3" two and "1" three, so once the
    // selected "3" is archived, "2" is the newest left.
    scope.seed({scope.chatOf("1", 3 * kDay), scope.chatOf("2", 1 * kDay), scope.chatOf("3", 2 * kDay)});
    ChatController &chats = scope.start();
    chats.select(QStringLiteral("3"));

    // The call returns the selection from before archiving. It has to be kept, because undoArchive
    // needs it to select the right chat again.
    const std::optional<QString> before = chats.setArchived({QStringLiteral("3")});
    EXPECT_EQ(before, QStringLiteral("3"));
    EXPECT_EQ(chats.state().selectedId, QStringLiteral("2"));
    chats.setArchived({QStringLiteral("1"), QStringLiteral("2")});
    EXPECT_FALSE(chats.state().selectedId) << "with every chat archived a new chat starts";

    // Only "3" is named in the undo, so the other two get no unarchive stamp from it.
    chats.undoArchive({QStringLiteral("3")}, before);
    EXPECT_EQ(chats.state().selectedId, QStringLiteral("3"));
    const ConversationPtr back = chats.state().conversation(QStringLiteral("3"));
    EXPECT_FALSE(back->archived);
    EXPECT_EQ(back->unarchivedAt, scope.clock->now());
    EXPECT_FALSE(chats.state().conversation(QStringLiteral("1"))->unarchivedAt) << "archiving stamps nothing";
}

TEST(ChatSettings, IdleChatsAreArchivedUnlessSomethingHoldsThem) {
    ChatScope scope;
    Conversation unarchived = scope.chatOf("back", 8 * kDay);
    // Its last activity, 8 days ago, is past the 7-day limit, but it was taken out of the archive
    // 2 days ago. That later moment has to count, or the chat would go straight back.
    unarchived.unarchivedAt = scope.clock->now().addDays(-2);
    Conversation pinned = scope.chatOf("pinned", 30 * kDay);
    pinned.pinned = true;
    Conversation coordinator = scope.chatOf("coordinator", 30 * kDay);
    coordinator.coordinator = true;
    // "stale" at 8 days and "fresh" at 6 lie on either side of the 7-day limit. The chats aged 30
    // days are far past it, so only what holds each one can keep it out of the result.
    scope.seed({scope.chatOf("stale", 8 * kDay), scope.chatOf("fresh", 6 * kDay), scope.chatOf("selected", 30 * kDay),
                scope.chatOf("spared", 30 * kDay), scope.chatOf("queued", 30 * kDay), unarchived, pinned, coordinator});
    ChatController &chats = scope.start();
    chats.select(QStringLiteral("selected"));
    chats.queue(QStringLiteral("Later."), {}, QStringLiteral("queued"));

    const QSet<QString> archived = runTask(chats.archiveIdle(7 * kDay, {QStringLiteral("spared")}));

    EXPECT_EQ(archived, QSet<QString>{QStringLiteral("stale")});
    // The returned set is checked against the flags in the state too, so a call that reported an
    // id without archiving it, or the reverse, would fail.
    EXPECT_EQ(archivedIn(chats), archived);
    EXPECT_EQ(chats.state().selectedId, QStringLiteral("selected"));
}

TEST(ChatSettings, TheArchiveDaysReadAsTheyWereMeant) {
    // A missing value or text that is no number gives the default of 7, a negative number becomes
    // 0, and a number too large is cut to 36500. 99999999999 does not fit in 32 bits, so it must
    // be recognised as a large number and not fall back to 7 as unreadable text.
    const struct {
        std::optional<Json> stored;
        int days;
    } cases[] = {
        {std::nullopt, 7}, {Json("14"), 14}, {Json("-3"), 0}, {Json("soon"), 7},
        {Json(""), 7},     {Json(3), 3},     {Json("0"), 0},  {Json("99999999999"), 36500},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.stored ? each.stored->dump() : "missing");
        EXPECT_EQ(AutoArchiveController::daysFrom(each.stored), each.days);
    }
    TestEnvironment env;
    auto preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
    runTask(preferences->setString(QString::fromLatin1(kAutoArchiveDaysKey), QStringLiteral("-3")));
    AutoArchiveController archive(preferences);
    EXPECT_EQ(archive.days(), 0);
    // Zero gives no duration at all instead of a duration of zero, which would make every chat
    // count as idle long enough.
    EXPECT_FALSE(archive.idleDuration()) << "0 turns archiving off";
    archive.setDays(10);
    runTask(preferences->reload());
    EXPECT_EQ(Preferences(preferences->file()).getString(QString::fromLatin1(kAutoArchiveDaysKey)),
              QStringLiteral("10"));
}

TEST(ChatSettings, PinningClearsThePinOrderAndArrangingPinsUnarchives) {
    ChatScope scope;
    Conversation archived = scope.chatOf("1");
    archived.archived = true;
    scope.seed({archived, scope.chatOf("2")});
    ChatController &chats = scope.start();

    // The position in the list becomes the pin order, counted from 0, so "1" in second place gets
    // 1.
    chats.arrangePinned({QStringLiteral("2"), QStringLiteral("1")});
    const ConversationPtr first = chats.state().conversation(QStringLiteral("1"));
    EXPECT_TRUE(first->pinned);
    EXPECT_EQ(first->pinOrder, 1);
    EXPECT_FALSE(first->archived);
    EXPECT_EQ(first->unarchivedAt, scope.clock->now());
    // The chat is already pinned here, yet pinning it again still drops its place in the arranged
    // order.
    chats.setPinned(QStringLiteral("1"), true);
    EXPECT_FALSE(chats.state().conversation(QStringLiteral("1"))->pinOrder);
}

TEST(ChatSettings, SwitchingAnAgentAwayAndStraightBackRestoresItsSessionButNotAfterTheChatChanged) {
    for (const bool changedBetween : {false, true}) {
        SCOPED_TRACE(changedBetween ? "changed between" : "straight back");
        // Only codex gets options in the settings. They are what the chat must take on when it
        // switches to codex, and claude-code has none to fall back on.
        ChatScope scope([](AiSettings &settings) {
            settings.externalAgents.emplace_back(QStringLiteral("codex"),
                                                 ExternalAgentSetup(true, {}, {{"model", "fast"}}));
        });
        Conversation chat = scope.chatOf("1");
        chat.agent = QStringLiteral("claude-code");
        chat.agentOptions = {{"mode", "plan"}};
        chat.agentSessionId = QStringLiteral("session-a");
        chat.agentSessionCost = 0.5;
        chat.messages = {ChatMessage(ChatRole::user, "Hi."), ChatMessage(ChatRole::model, "Hello.")};
        scope.seed({chat});
        ChatController &chats = scope.start();
        chats.select(chat.id);
        runTask(chats.loadMessages(chat.id));

        chats.setSelectedAgent(QStringLiteral("codex"));
        const ConversationPtr switched = scope.onlyChat();
        EXPECT_EQ(switched->agent, QStringLiteral("codex"));
        EXPECT_TRUE(sameTextMaps(switched->agentOptions, {{"model", "fast"}}));
        // A session belongs to the agent that opened it, so its id must not be handed to the next
        // agent.
        EXPECT_FALSE(switched->agentSessionId);
        // Removing the first exchange leaves a transcript that session-a no longer matches. The
        // switch back must then start without the old session and without the options kept with
        // it.
        if (changedBetween)
            chats.removeExchange(chat.id, 0);
        chats.setSelectedAgent(QStringLiteral("claude-code"));

        const ConversationPtr back = scope.onlyChat();
        EXPECT_EQ(back->agent, QStringLiteral("claude-code"));
        if (changedBetween) {
            EXPECT_FALSE(back->agentSessionId);
            EXPECT_TRUE(back->agentOptions.empty());
        } else {
            EXPECT_EQ(back->agentSessionId, QStringLiteral("session-a"));
            EXPECT_EQ(back->agentSessionCost, 0.5);
            EXPECT_TRUE(sameTextMaps(back->agentOptions, {{"mode", "plan"}}));
        }
    }
}

TEST(ChatSettings, AutoRunSetOnASelectedChatIsTheNewChatDefaultAfterARestart) {
    ChatScope scope;
    scope.seed({scope.chatOf("1")});
    {
        // The block limits the reference to the first controller, so it can't be used once
        // stopController() has run.
        ChatController &chats = scope.start();
        chats.select(QStringLiteral("1"));
        chats.setSelectedAutoRunCommands(true);
        EXPECT_TRUE(scope.onlyChat()->autoRunCommands);
        chats.newChat();
        EXPECT_TRUE(chats.state().draftAutoRunCommands) << "at once";
        scope.stopController();
    }
    runTask(scope.preferences->reload());
    scope.preferences = std::make_shared<Preferences>(scope.preferences->file());
    ChatController &restarted = scope.start();
    EXPECT_TRUE(restarted.state().draftAutoRunCommands);
    restarted.select(QStringLiteral("1"));
    restarted.newChat();
    EXPECT_TRUE(restarted.state().draftAutoRunCommands);
}

TEST(ChatSettings, TheHomeFolderAndTheRootAreRefusedAsWorkingFolders) {
    ChatScope scope;
    ChatController &chats = scope.start();
    // Home is tried with and without a trailing slash, because a plain text comparison would let
    // the second form through. A refused folder leaves the draft on the project.
    for (const QString &folder : {QStringLiteral("/"), scope.env.home(), scope.env.home() + u'/'}) {
        SCOPED_TRACE(folder.toStdString());
        chats.setWorkingDirectory(folder);
        EXPECT_EQ(chats.state().draftWorkingDirectory, scope.project);
    }
    const QString elsewhere = scope.env.root() + QStringLiteral("/elsewhere");
    // The base branch is set first so that the change of folder has something to clear.
    chats.setDraftWorktreeBase(QStringLiteral("main"));
    chats.setWorkingDirectory(elsewhere);
    EXPECT_EQ(chats.state().draftWorkingDirectory, elsewhere);
    EXPECT_FALSE(chats.state().draftWorktreeBase) << "another folder has other branches";
}

TEST(ChatSettings, ANewChatStartsInTheSelectedChatsProjectButNotInItsChatFolder) {
    ChatScope scope;
    Conversation inProject = scope.chatOf("1");
    inProject.workingDirectory = scope.project + QStringLiteral("/src");
    Conversation inChatFolder = scope.chatOf("2");
    inChatFolder.workingDirectory = scope.env.home() + QStringLiteral("/Documents/Pelto/2");
    scope.seed({inProject, inChatFolder});
    ChatController &chats = scope.start();

    // The order matters: the first new chat moves the draft to /src, so the second check can tell
    // a draft that kept its folder from one that went back to the project.
    chats.select(QStringLiteral("1"));
    chats.newChat();
    EXPECT_EQ(chats.state().draftWorkingDirectory, scope.project + QStringLiteral("/src"));
    chats.select(QStringLiteral("2"));
    chats.newChat();
    EXPECT_EQ(chats.state().draftWorkingDirectory, scope.project + QStringLiteral("/src"))
        << "a chat folder is no project; the draft keeps its folder";
}
