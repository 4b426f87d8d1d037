/*
 * Exercises the message box without a view: plain rules through tables of rows, and the stateful
 * parts through a Fixture that joins a ComposerState to a real draft store and a clock moved by
 * hand. ManualSubmit holds a send open until the test replies, which leaves room to type, switch
 * chats or delete the composer in between. Draft reads and writes that nobody awaits get their
 * turn through processEvents, while runTask runs a coroutine to its end.
 */
#include "features/chat/ui/composer/composer_state.h"

#include <QFutureInterface>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include "features/chat/chat_controller_test_support.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using chat_testing::ManualClock;
using testing_support::runTask;

// The name is also the third argument, so files with different names differ in more than their
// label.
Attachment file(const QString &name) { return Attachment(name, QStringLiteral("text/plain"), name); }

std::vector<Attachment> files(std::initializer_list<const char *> names) {
    std::vector<Attachment> list;
    for (const char *name : names)
        list.push_back(file(QString::fromLatin1(name)));
    return list;
}

QStringList namesOf(const std::vector<Attachment> &attachments) {
    QStringList names;
    for (const Attachment &attachment : attachments)
        names.append(attachment.name());
    return names;
}

// Turns a future into the task type a submit callback returns. The future is taken by value so
// that the coroutine frame owns its copy while suspended.
QCoro::Task<bool> answerWhenDone(QFuture<bool> answer) {
    const bool taken = co_await answer;
    co_return taken;
}

QCoro::Task<bool> failing(QString) {
    throw std::runtime_error("submit failed");
    // Never reached, but its presence makes the function a coroutine: the exception is then stored
    // in the task and comes out where send awaits it, not at the call.
    co_return false;
}

// A submit callback the test answers by hand, recording what it was given.
struct ManualSubmit {
    QFutureInterface<bool> answer;
    QStringList texts;
    std::vector<std::vector<Attachment>> attachments;

    // The future counts as running from the start, so a send that awaits it stays suspended until
    // reply is called.
    ManualSubmit() { answer.reportStarted(); }
    ComposerInputs::Submit callback() {
        // The callback captures this, so the object has to outlive every call of it; the tests
        // declare it before the composer.
        return [this](QString text, std::vector<Attachment> given) {
            texts.append(text);
            attachments.push_back(given);
            return answerWhenDone(answer.future());
        };
    }
    // May be called before the send as well: the result stays in the future, and the send then
    // finds it ready. One object serves one answer.
    void reply(bool taken) {
        answer.reportResult(taken);
        answer.reportFinished();
    }
};

struct Fixture {
    // Declared first because members are initialized in order and the preferences path below is
    // built from its data directory.
    testing_support::TestEnvironment env;
    std::shared_ptr<Preferences> preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
    std::shared_ptr<ComposerDrafts> drafts = std::make_shared<ComposerDrafts>(preferences);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

    std::unique_ptr<ComposerState> make(ComposerInputs inputs = {}) {
        auto state = std::make_unique<ComposerState>(
            std::move(inputs), [drafts = drafts] { return drafts; }, clock);
        // Gives the draft read begun in the constructor its turn, so the box already shows a
        // stored draft when a test starts to type.
        QCoreApplication::processEvents();
        return state;
    }
    static ComposerInputs chat(const QString &id) {
        ComposerInputs inputs;
        inputs.chatId = id;
        return inputs;
    }
    // Goes through setValue, so it counts as the user's edit and schedules a draft.
    void type(ComposerState &state, const QString &text) { state.setValue(ComposerValue::caretAtEnd(text)); }
    // Asks the store itself, not the composer, so it shows what was really written.
    std::optional<QString> stored(const QString &id) { return runTask(drafts->read(id)); }
};

TEST(ComposerActionTest, PicksTheButtonFromBusyPrefixAndWhetherItCanSend) {
    struct Row {
        bool busy;
        ComposerPrefix prefix;
        bool canSend;
        ComposerAction action;
    };
    // The three stop rows have busy and cannot send in common, whatever the prefix. Once something
    // can be sent, busy matters only without a prefix, where it turns send into queue.
    const Row rows[] = {
        {false, ComposerPrefix::shell, false, ComposerAction::run},
        {false, ComposerPrefix::shell, true, ComposerAction::run},
        {false, ComposerPrefix::note, false, ComposerAction::remember},
        {false, ComposerPrefix::none, false, ComposerAction::send},
        {false, ComposerPrefix::none, true, ComposerAction::send},
        {true, ComposerPrefix::none, false, ComposerAction::stop},
        {true, ComposerPrefix::shell, false, ComposerAction::stop},
        {true, ComposerPrefix::note, false, ComposerAction::stop},
        {true, ComposerPrefix::shell, true, ComposerAction::run},
        {true, ComposerPrefix::note, true, ComposerAction::remember},
        {true, ComposerPrefix::none, true, ComposerAction::queue},
    };
    for (const Row &row : rows)
        EXPECT_EQ(composerAction(row.busy, row.prefix, row.canSend), row.action)
            << row.busy << int(row.prefix) << row.canSend;
}

TEST(ComposerActionTest, ReachableRowsFollowTheBoxAndTheChat) {
    Fixture f;
    ComposerInputs inputs = Fixture::chat("a");
    auto state = f.make(inputs);
    // An empty idle box still reports send as its action; canSend is what tells that pressing it
    // would do nothing.
    EXPECT_EQ(state->action(), ComposerAction::send);
    EXPECT_FALSE(state->canSend());
    f.type(*state, "x");
    EXPECT_EQ(state->action(), ComposerAction::send);
    EXPECT_TRUE(state->canSend());
    inputs.busy = true;
    // The chat id is unchanged, so the typed "x" survives the new inputs and the button turns to
    // queue.
    state->setInputs(inputs);
    EXPECT_EQ(state->action(), ComposerAction::queue);
    // With the text gone nothing can be sent, and the busy chat's button falls back to stop.
    f.type(*state, "");
    EXPECT_EQ(state->action(), ComposerAction::stop);
}

TEST(ComposerModeTest, FlagsGiveTheModeInPrecedenceOrder) {
    struct Row {
        bool plan, autoRun, acceptEdits;
        ComposerMode mode;
    };
    // All eight flag combinations: plan wins over auto-run, which wins over accepting edits, and
    // no flag means ask.
    const Row rows[] = {
        {false, false, false, ComposerMode::ask},    {false, false, true, ComposerMode::acceptEdits},
        {false, true, false, ComposerMode::autoRun}, {false, true, true, ComposerMode::autoRun},
        {true, false, false, ComposerMode::plan},    {true, false, true, ComposerMode::plan},
        {true, true, false, ComposerMode::plan},     {true, true, true, ComposerMode::plan},
    };
    for (const Row &row : rows)
        EXPECT_EQ(composerModeOf(row.plan, row.autoRun, row.acceptEdits), row.mode)
            << row.plan << row.autoRun << row.acceptEdits;
    EXPECT_EQ(next(ComposerMode::ask), ComposerMode::acceptEdits);
    EXPECT_EQ(next(ComposerMode::acceptEdits), ComposerMode::autoRun);
    EXPECT_EQ(next(ComposerMode::autoRun), ComposerMode::plan);
    // The cycle closes here: stepping on from plan leads back to ask.
    EXPECT_EQ(next(ComposerMode::plan), ComposerMode::ask);
}

TEST(ComposerModeTest, SettingAModeTurnsOffTheOthersAndOnItsOwn) {
    struct Row {
        ComposerModeFlags from;
        ComposerMode chosen;
        std::vector<QString> calls;
    };
    // The flags stand in the order edits, auto, plan. In the last row plan hides the edits flag,
    // so choosing acceptEdits is a real change: plan goes off, and edits is switched on again
    // although it was set already.
    const Row rows[] = {
        {{true, true, true}, ComposerMode::ask, {"edits off", "auto off", "plan off"}},
        {{false, false, false}, ComposerMode::ask, {}},
        {{false, false, false}, ComposerMode::acceptEdits, {"edits on"}},
        {{true, false, false}, ComposerMode::autoRun, {"edits off", "auto on"}},
        {{false, true, false}, ComposerMode::plan, {"auto off", "plan on"}},
        {{false, false, true}, ComposerMode::plan, {}},
        {{true, false, true}, ComposerMode::acceptEdits, {"plan off", "edits on"}},
    };
    for (const Row &row : rows) {
        Fixture f;
        std::vector<QString> calls;
        ComposerInputs inputs;
        inputs.acceptEdits = row.from.acceptEdits;
        inputs.autoRunCommands = row.from.autoRunCommands;
        inputs.planMode = row.from.planMode;
        // Makes a callback that logs its name and the flag, so one list shows the order across all
        // three switches: those turned off come before the one turned on.
        auto record = [&calls](const char *name) {
            return [&calls, name](bool on) { calls.push_back(QString::fromLatin1(name) + (on ? " on" : " off")); };
        };
        inputs.onAcceptEditsChanged = record("edits");
        inputs.onAutoRunCommandsChanged = record("auto");
        inputs.onPlanModeChanged = record("plan");
        // The callbacks only record and never send new inputs, so the flags in the composer stay
        // as the row gave them during setMode.
        auto state = f.make(inputs);
        state->setMode(row.chosen);
        EXPECT_EQ(calls, row.calls) << int(row.chosen);
    }
}

TEST(ComposerModeTest, AnnouncesAChangeOnlyWhileTheMenuShows) {
    Fixture f;
    ComposerInputs inputs;
    auto state = f.make(inputs);
    QSignalSpy announced(state.get(), &ComposerState::announced);
    inputs.planMode = true;
    state->setInputs(inputs);
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0][0].toString(), QStringLiteral("Mode: Plan mode"));
    // The same inputs again leave the mode at plan, so no second message is due.
    state->setInputs(inputs);
    EXPECT_EQ(announced.size(), 1);
    // The mode does change here, from plan to ask, but the menu is hidden in the same step and
    // that silences it.
    inputs.showsModes = false;
    inputs.planMode = false;
    state->setInputs(inputs);
    EXPECT_EQ(announced.size(), 1);
}

TEST(ComposerAttachmentTest, ImageNamesAreMadeUnique) {
    // Covers a name already numbered once, one without a dot, one with only a leading dot, and one
    // with two dots, where the number goes before the last.
    const std::vector<Attachment> taken = files({"shot.png", "shot 2.png", "notes", ".env", "a.b.txt"});
    const std::pair<const char *, const char *> rows[] = {
        {"new.png", "new.png"}, {"shot.png", "shot 3.png"}, {"notes", "notes 2"},
        {".env", ".env 2"},     {"a.b.txt", "a.b 2.txt"},
    };
    for (const auto &[name, expected] : rows)
        EXPECT_EQ(uniqueAttachmentName(QString::fromLatin1(name), taken), QString::fromLatin1(expected)) << name;
}

TEST(ComposerQueuedTest, EditingPutsTheQueuedMessageInFrontOfTheBox) {
    struct Row {
        QString box;
        std::vector<Attachment> boxFiles;
        QueuedMessage queued;
        QString text;
        QStringList names;
        bool taken;
    };
    // The first row trims the box text before joining; the second has only blanks, so no separator
    // is added. The third reaches exactly 2 + 3 = 5 files, which the limit still allows.
    const Row rows[] = {
        {"  more  ", files({"b"}), {files({"a"}), "first"}, "first\n\nmore", {"a", "b"}, true},
        {"   ", {}, {{}, "only"}, "only", {}, true},
        {"", files({"d", "e"}), {files({"a", "b", "c"}), "q"}, "q", {"a", "b", "c", "d", "e"}, true},
        // Six together would drop one: nothing moves.
        {"typed", files({"d", "e", "f", "g"}), {files({"a", "b", "c"}), "q"}, "typed", {"d", "e", "f", "g"}, false},
    };
    for (const Row &row : rows) {
        Fixture f;
        std::optional<QueuedMessage> queue = row.queued;
        ComposerInputs inputs;
        inputs.queuedMessage = queue;
        // Returns the message and empties the queue in one step, so a queue that is still full
        // proves the callback was not called.
        inputs.onTakeQueued = [&queue] { return std::exchange(queue, std::nullopt); };
        auto state = f.make(inputs);
        f.type(*state, row.box);
        state->setAttachments(row.boxFiles);
        QSignalSpy toasts(state.get(), &ComposerState::toastRequested);
        state->editQueued();
        EXPECT_EQ(state->value().text, row.text);
        // The caret ends up behind the whole text. In the refused row it is where typing had left
        // it.
        EXPECT_EQ(state->value().selectionEnd, row.text.size());
        EXPECT_EQ(namesOf(state->attachments()), row.names);
        EXPECT_EQ(!queue.has_value(), row.taken);
        EXPECT_EQ(toasts.size(), row.taken ? 0 : 1);
        if (!row.taken) {
            EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("You can attach up to 5 files."));
        }
    }
}

TEST(ComposerSendTest, WhitespaceAloneIsNotSentButAttachmentsAloneAre) {
    Fixture f;
    ManualSubmit submit;
    ComposerInputs inputs = Fixture::chat("a");
    inputs.onSubmit = submit.callback();
    auto state = f.make(inputs);
    f.type(*state, " \n\t ");
    // Returns before the callback, because blank text without attachments is no input.
    runTask(state->send());
    EXPECT_TRUE(submit.texts.isEmpty());
    state->setAttachments(files({"a.txt"}));
    // The coroutine runs at once up to the unanswered future, so the state in the middle of a send
    // can be checked on the next lines.
    QCoro::Task<void> sending = state->send();
    EXPECT_TRUE(state->sending());
    EXPECT_FALSE(state->canSend());
    submit.reply(true);
    runTask(std::move(sending));
    // The attachment makes the box sendable, and the blanks go out as typed: trimming only decides
    // whether there is input.
    ASSERT_EQ(submit.texts, QStringList{" \n\t "});
    EXPECT_EQ(namesOf(submit.attachments[0]), QStringList{"a.txt"});
    EXPECT_TRUE(state->value().text.isEmpty());
    EXPECT_TRUE(state->attachments().empty());
    EXPECT_FALSE(state->sending());
}

TEST(ComposerSendTest, WhileBusyTheMessageIsQueued) {
    Fixture f;
    ManualSubmit submit, queue;
    ComposerInputs inputs = Fixture::chat("a");
    inputs.onSubmit = submit.callback();
    inputs.onQueue = queue.callback();
    inputs.busy = true;
    auto state = f.make(inputs);
    f.type(*state, "later");
    // Answered ahead of time, so the send below runs through without a pause.
    queue.reply(true);
    runTask(state->send());
    EXPECT_EQ(queue.texts, QStringList{"later"});
    EXPECT_TRUE(submit.texts.isEmpty());
}

TEST(ComposerSendTest, AnEmptyIdleBoxSendsTheQueuedMessage) {
    Fixture f;
    ManualSubmit submit;
    int sentNow = 0;
    ComposerInputs inputs = Fixture::chat("a");
    // Set as well, so the test can show that an empty box takes the other path and leaves this
    // callback alone.
    inputs.onSubmit = submit.callback();
    inputs.queuedMessage = QueuedMessage{{}, "waiting"};
    inputs.onSendQueuedNow = [&sentNow] { ++sentNow; };
    auto state = f.make(inputs);
    EXPECT_TRUE(state->sendsQueued());
    runTask(state->send());
    EXPECT_EQ(sentNow, 1);
    EXPECT_TRUE(submit.texts.isEmpty());
}

TEST(ComposerSendTest, TextTypedDuringTheSendStaysWithItsDraft) {
    Fixture f;
    ManualSubmit submit;
    ComposerInputs inputs = Fixture::chat("a");
    inputs.onSubmit = submit.callback();
    auto state = f.make(inputs);
    f.type(*state, "first");
    QCoro::Task<void> sending = state->send();
    // Editing is not blocked during a send; the text now differs from the one the send noted at
    // its start.
    f.type(*state, "first and more");
    runTask(state->send());  // one send at a time
    EXPECT_EQ(submit.texts.size(), 1);
    // Exactly the rest time of a draft, so the longer text is written before the reply arrives.
    // The accepted send then finds a different text and leaves both box and draft in place.
    f.clock->advance(std::chrono::milliseconds(400));
    submit.reply(true);
    runTask(std::move(sending));
    EXPECT_EQ(state->value().text, QStringLiteral("first and more"));
    EXPECT_EQ(f.stored("chat:a"), QStringLiteral("first and more"));
}

TEST(ComposerSendTest, ARefusedOrFailedSendLeavesTheBox) {
    Fixture f;
    ManualSubmit refusing;
    ComposerInputs inputs = Fixture::chat("a");
    inputs.onSubmit = refusing.callback();
    auto state = f.make(inputs);
    f.type(*state, "keep me");
    state->setAttachments(files({"a"}));
    // A false answer means the message was not taken, so neither text nor attachment is removed.
    refusing.reply(false);
    runTask(state->send());
    EXPECT_EQ(state->value().text, QStringLiteral("keep me"));
    EXPECT_EQ(namesOf(state->attachments()), QStringList{"a"});
    EXPECT_FALSE(state->sending());

    inputs.onSubmit = [](QString text, std::vector<Attachment>) { return failing(text); };
    // Only the callback changes; with the same chat id the box keeps its content for the second
    // attempt.
    state->setInputs(inputs);
    // The failure reaches the caller, and the checks below show that sending was reset before it
    // was passed on.
    EXPECT_THROW(runTask(state->send()), std::runtime_error);
    EXPECT_EQ(state->value().text, QStringLiteral("keep me"));
    EXPECT_EQ(namesOf(state->attachments()), QStringList{"a"});
    EXPECT_FALSE(state->sending());
}

TEST(ComposerSendTest, AComposerRemovedDuringTheSendIsLeftAlone) {
    Fixture f;
    ManualSubmit submit;
    ComposerInputs inputs = Fixture::chat("a");
    inputs.onSubmit = submit.callback();
    auto state = f.make(inputs);
    f.type(*state, "bye");
    QCoro::Task<void> sending = state->send();
    // The destructor writes the draft that was still waiting and marks the composer as gone, while
    // the send stays suspended.
    state.reset();
    submit.reply(true);
    // The send resumes without its composer and must end without touching any member.
    runTask(std::move(sending));
    // The draft written when the composer went is not forgotten by a send that ended without it.
    EXPECT_EQ(f.stored("chat:a"), QStringLiteral("bye"));
}

TEST(ComposerSwitchTest, ChatsKeepTheirTextSelectionAndAttachments) {
    Fixture f;
    // Written before the composer exists, so its first read finds the draft.
    runTask(f.drafts->write("chat:a", "stored a"));
    runTask(f.drafts->write("chat:b", "stored b"));
    auto state = f.make(Fixture::chat("a"));
    EXPECT_EQ(state->value().text, QStringLiteral("stored a"));
    // A selection from 1 to 3, not a caret at the end, so a chat that returned with only its text
    // would be told apart.
    state->setValue({"mine", 1, 3});
    state->setAttachments(files({"x"}));
    // B has not been shown by this composer before, so its text comes from the store.
    state->setInputs(Fixture::chat("b"));
    QCoreApplication::processEvents();
    EXPECT_EQ(state->value().text, QStringLiteral("stored b"));
    EXPECT_TRUE(state->attachments().empty());
    // Were A's stored draft read again, this text would show.
    runTask(f.drafts->write("chat:a", "changed elsewhere"));
    // A comes back from what the composer remembered on leaving it, selection and file included.
    state->setInputs(Fixture::chat("a"));
    QCoreApplication::processEvents();
    EXPECT_EQ(state->value(), (ComposerValue{"mine", 1, 3}));
    EXPECT_EQ(namesOf(state->attachments()), QStringList{"x"});
}

TEST(ComposerSwitchTest, ADraftArrivingAfterTypingBeganIsDropped) {
    Fixture f;
    runTask(f.drafts->write("chat:a", "stored"));
    // Built without make, which would process events and let the stored draft arrive before the
    // typing.
    auto state = std::make_unique<ComposerState>(
        Fixture::chat("a"), [d = f.drafts] { return d; }, f.clock);
    f.type(*state, "t");
    // Now the read returns, finds the box no longer empty and drops its result.
    QCoreApplication::processEvents();
    EXPECT_EQ(state->value().text, QStringLiteral("t"));
}

TEST(ComposerSwitchTest, ASwitchDuringASendLeavesTheBox) {
    Fixture f;
    ManualSubmit submit;
    ComposerInputs a = Fixture::chat("a");
    a.onSubmit = submit.callback();
    auto state = f.make(a);
    f.type(*state, "sending");
    state->setAttachments(files({"p"}));
    QCoro::Task<void> sending = state->send();
    // The inputs now belong to B, but the running send holds back the exchange of text and files.
    state->setInputs(Fixture::chat("b"));
    EXPECT_EQ(state->value().text, QStringLiteral("sending"));
    EXPECT_EQ(namesOf(state->attachments()), QStringList{"p"});
    // Refused, so nothing is cleared; the answer is still needed to bring the suspended send to
    // its end.
    submit.reply(false);
    runTask(std::move(sending));
}

TEST(ComposerDraftTest, ABurstOfTypingWritesOnceAfterItRests) {
    Fixture f;
    auto state = f.make(Fixture::chat("a"));
    for (const char *text : {"h", "he", "hel", "hell"}) {
        f.type(*state, text);
        // Each letter comes 100 ms after the one before, well inside the rest of 400 ms, so every
        // new text replaces the waiting draft.
        f.clock->advance(std::chrono::milliseconds(100));
    }
    QCoreApplication::processEvents();
    // Only 100 ms have passed since "hell", so nothing has been stored yet.
    EXPECT_EQ(f.stored("chat:a"), std::nullopt);
    state->setValue({"hell", 0, 2});  // a selection alone writes nothing
    f.clock->advance(std::chrono::milliseconds(400));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.stored("chat:a"), QStringLiteral("hell"));
    // No timer is left over, which shows that the changed selection did not schedule a write of
    // its own.
    EXPECT_EQ(f.clock->pending(), 0);
}

TEST(ComposerDraftTest, APendingDraftGoesToTheChatItWasTypedIn) {
    Fixture f;
    auto state = f.make(Fixture::chat("a"));
    f.type(*state, "for a");
    // The clock is not moved: the switch itself writes the waiting draft, under the id noted while
    // typing.
    state->setInputs(Fixture::chat("b"));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.stored("chat:a"), QStringLiteral("for a"));
    EXPECT_EQ(f.stored("chat:b"), std::nullopt);
    // The agent page keeps its own drafts of the same chat.
    ComposerInputs agent = Fixture::chat("b");
    // Only the scope differs, so the draft id changes from "chat:b" to "agent:b" although the chat
    // stays the same.
    agent.draftScope = QStringLiteral("agent");
    EXPECT_EQ(state->draftId(), QStringLiteral("chat:b"));
    state->setInputs(agent);
    EXPECT_EQ(state->draftId(), QStringLiteral("agent:b"));
    // Without a chat id the draft id ends at the colon.
    state->setInputs(ComposerInputs{});
    EXPECT_EQ(state->draftId(), QStringLiteral("chat:"));
}

TEST(ComposerApprovalTest, ANewWaitingCallAsksForTheFocusOnce) {
    Fixture f;
    ComposerInputs inputs = Fixture::chat("a");
    auto state = f.make(inputs);
    QSignalSpy focus(state.get(), &ComposerState::approvalFocusRequested);
    ToolCall call;
    call.request = Json{{"toolRequest", {{"ref", "r1"}, {"name", "readFile"}, {"input", Json::object()}}}};
    call.round = 2;
    call.offset = 7;
    // The key joins round, offset and ref, the three values set above.
    EXPECT_EQ(callKey(call), QStringLiteral("2:7:r1"));
    inputs.awaitingCall = call;
    inputs.onApprove = [](bool) {};
    state->setInputs(inputs);
    // The same call gives the same key, so the count below stays at one.
    state->setInputs(inputs);
    EXPECT_EQ(focus.size(), 1);
}

TEST(ComposerOperationsTest, FillAndQuoteReplaceAtTheSelection) {
    Fixture f;
    auto state = f.make();
    QSignalSpy focus(state.get(), &ComposerState::focusRequested);
    state->fill(QStringLiteral("hello world"));
    EXPECT_EQ(state->value(), ComposerValue::caretAtEnd("hello world"));
    // Selects "world", which the quote is to replace.
    state->setValue({"hello world", 6, 11});
    // An empty quote returns early: it deletes no selected text and asks for no focus.
    state->quote(QString());
    EXPECT_EQ(state->value().text, QStringLiteral("hello world"));
    state->quote(QStringLiteral("> q\n\n"));
    EXPECT_EQ(state->value(), (ComposerValue{"hello > q\n\n", 11, 11}));
    // One request from fill and one from the quote that had text.
    EXPECT_EQ(focus.size(), 2);
}

}  // namespace
}  // namespace pelto
