// Pictures of the message views in sample chats, for looking at: a long finished reply (thoughts,
// runs closed and opened, a checkpoint, a failed run, sources, a notice and the status row), a reply
// waiting for an approval, background agents' reports and approval, user messages with attachments
// and a long text, and a message being edited; in both languages and both themes. Runs only when
// PELTO_MESSAGE_SHOTS names a folder to write them to (under Xvfb).
#include <QDir>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/ui/message/agent_reports_view.h"
#include "features/chat/ui/message/attachment_samples.h"
#include "features/chat/ui/message/model_message.h"
#include "features/chat/ui/message/user_message.h"
#include "features/chat/ui/tool/tool_call_group.h"
#include "features/chat/ui/transcript/message_row.h"
#include "features/chat/ui/transcript/reasoning_view.h"
#include "features/chat/ui/transcript/transcript.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

using namespace pelto;

namespace {

// Chooses between the two wordings of the sample content. It is separate from AppLocalizations,
// which sets the language of the views themselves, so the test has to switch both together.
struct Lang {
    bool chinese;
    QString t(const char *en, const char *zh) const { return QString::fromUtf8(chinese ? zh : en); }
};

// Builds a tool call as a reply stores it. Without `output` the call counts as not finished, which
// the approval and background samples rely on. `offset` is the place in the reply's text where the
// call was made, and `round` tells apart calls made in different turns.
ToolCall call(const char *name, Json input, std::optional<Json> output, qint64 offset, qint64 round, const char *ref) {
    ToolCall made;
    made.request = Json{{"toolRequest", {{"ref", ref}, {"name", name}, {"input", input}}}};
    made.output = std::move(output);
    made.offset = offset;
    made.round = round;
    return made;
}

// The diff and the snapshot's content are the same fixed text whatever the path, as the pictures
// only need something plausible to draw. The path in the input and in the snapshot are built from
// the same folder, so they agree. With `done` false the output is left out, but the diff is still
// there to show.
ToolCall edit(const char *path, qint64 offset, qint64 round, const char *ref, bool done = true) {
    ToolCall made = call("editFile", Json{{"path", std::string("/home/me/app/") + path}},
                         done ? std::optional(Json{{"ok", true}}) : std::nullopt, offset, round, ref);
    made.diff = QStringLiteral("@@ -3,3 +3,3 @@\n context line\n-FROM gcc:9\n+FROM gcc:13\n context line\n");
    made.snapshot = FileSnapshot{QStringLiteral("/home/me/app/") + path, QStringLiteral("FROM gcc:9\n")};
    return made;
}

// Places a thought by the same offset and round as the calls, so it can be put between them.
// `seconds` is how long the thinking took.
Reasoning thought(const QString &text, qint64 offset, qint64 round, int seconds) {
    Reasoning made;
    made.text = text;
    made.offset = offset;
    made.round = round;
    made.duration = std::chrono::seconds(seconds);
    return made;
}

// The time of day is fixed, but the date is the day of the run, so the message counts as sent
// today whenever the pictures are made.
ChatMessage user(const QString &text) {
    ChatMessage message(ChatRole::user, text);
    message.sentAt = QDateTime(QDate::currentDate(), QTime(9, 41));
    return message;
}

// Appends `text` to the reply and answers where it ended, as calls' offsets count.
qint64 write(ChatMessage &reply, const QString &text) {
    reply.text += text;
    // The size counts UTF-16 units, so the English and the Chinese wording give different offsets.
    // That is why callers use the returned value and not fixed numbers.
    return reply.text.size();
}

// Makes four messages: a question, a reply cut off, a second question and the long reply, which is
// therefore at index 3, where the test looks for it. The long reply is built in reading order:
// write() appends a paragraph and returns its end, and the calls and thoughts that follow take
// that offset.
Conversation longReplyChat(const Lang &l) {
    Conversation chat;
    chat.id = QStringLiteral("1");
    chat.workingDirectory = QStringLiteral("/home/me/app");
    chat.messages.push_back(user(l.t("And the docs?", "那文件呢？")));
    // This text breaks off in mid-sentence to match its stopped and interrupted state.
    ChatMessage older(ChatRole::model, l.t("I started on the README, then", "我開始修改 README，接著"));
    older.stopped = true;
    older.interruption = ReplyInterruption{};
    chat.messages.push_back(older);
    chat.messages.push_back(user(
        l.t("Why does the build fail on the CI machine? Fix it, please.", "為什麼建置在 CI 機器上失敗？請修正它。")));
    ChatMessage reply(ChatRole::model, QString());
    reply.reasoning.push_back(thought(l.t("The CI log points at config.cpp.\nCompare the compilers first.",
                                          "CI 記錄指向 config.cpp。\n先比較編譯器。"),
                                      0, 0, 12));
    // The four calls below share this offset and round 0, since no text is written between them.
    qint64 at = write(reply, l.t("Let me look at the build setup first.\n\n", "我先看看建置設定。\n\n"));
    reply.toolCalls.push_back(
        call("readFile", {{"path", "/home/me/app/CMakeLists.txt"}}, Json{{"content", "x"}}, at, 0, "a"));
    reply.toolCalls.push_back(
        call("readFile", {{"path", "/home/me/app/ci/Dockerfile"}}, Json{{"content", "x"}}, at, 0, "b"));
    reply.toolCalls.push_back(call("grep", {{"pattern", "designated"}}, Json{{"matches", 3}}, at, 0, "c"));
    reply.toolCalls.push_back(call("listDirectory", {{"path", "/home/me/app/src"}}, Json{{"entries", 12}}, at, 0, "d"));
    at = write(reply, l.t("The CI image pins **GCC 9**, which rejects the designated initialisers in `config.cpp`. "
                          "I'll pin the image to the compiler of the local build.\n\n",
                          "CI 映像檔固定使用 **GCC 9**，不接受 `config.cpp` 裡的指定初始化。我會把映像檔改成與本機"
                          "建置相同的編譯器。\n\n"));
    // The edit of round 1, the next thought and both commands of round 2 sit at one offset,
    // because the next write() comes after them. They form a run that crosses a round.
    reply.toolCalls.push_back(edit("ci/Dockerfile", at, 1, "e"));
    reply.reasoning.push_back(
        thought(l.t("The image builds; run the tests inside it.", "映像檔可以建置；在裡面跑測試。"), at, 2, 4));
    reply.toolCalls.push_back(call("runTerminalCommand", {{"command", "docker build -t app-ci ."}},
                                   Json{{"stdout", "done"}, {"exitCode", 0}}, at, 2, "f"));
    // This call has output, so it is finished, yet its exit code is not zero: the sample of a
    // failed run.
    reply.toolCalls.push_back(call("runTerminalCommand", {{"command", "docker run app-ci ctest"}},
                                   Json{{"stdout", "2 tests failed"}, {"exitCode", 8}}, at, 2, "g"));
    at = write(reply, l.t("Two tests still fail on the old flags; fixing `config.cpp` as well.\n\n",
                          "還有兩個測試因舊的旗標而失敗；也一併修正 `config.cpp`。\n\n"));
    reply.toolCalls.push_back(edit("src/config.cpp", at, 3, "h"));
    at =
        write(reply,
              l.t("Both the image and `config.cpp` are fixed, and the tests pass:\n\n"
                  "| Job | Before | After |\n|---|---|---|\n| build | failed | passed |\n| tests | 2 failed | 214 "
                  "passed |\n",
                  "映像檔和 `config.cpp` 都已修正，測試也通過了：\n\n"
                  "| 工作 | 之前 | 之後 |\n|---|---|---|\n| 建置 | 失敗 | 通過 |\n| 測試 | 2 個失敗 | 214 個通過 |\n"));
    // One source has a title and two have none, so the pictures show both kinds of label.
    reply.sources = {
        WebSource{"https://gcc.gnu.org/gcc-13/changes.html", l.t("GCC 13 Release Series", "GCC 13 版本說明"), true},
        WebSource{"https://en.cppreference.com/w/cpp/language/aggregate_initialization", std::nullopt, true},
        WebSource{"https://hub.docker.com/_/gcc", std::nullopt, true}};
    reply.toolTurnLimit = 25;
    // The usage is optional and must hold a value before its fields can be set through the arrow.
    reply.usage = TokenUsage{};
    reply.usage->input = 48'210;
    reply.usage->output = 2'940;
    reply.model = QStringLiteral("claude-sonnet-4-5");
    reply.cost = 0.42;
    chat.messages.push_back(reply);
    return chat;
}

// A reply that stopped at its second round: the search has its result, while two edits and a
// command are still without output. The test takes the call at index 1, the first edit, as the one
// to be approved, so a call added before it would shift that choice.
Conversation approvalChat(const Lang &l) {
    Conversation chat;
    chat.id = QStringLiteral("1");
    chat.workingDirectory = QStringLiteral("/home/me/app");
    chat.messages.push_back(user(l.t("Rename the flag everywhere.", "把這個旗標全部改名。")));
    ChatMessage reply(ChatRole::model, QString());
    const qint64 at = write(reply, l.t("Three files use it.\n\n", "有三個檔案用到它。\n\n"));
    reply.toolCalls.push_back(call("grep", {{"pattern", "--legacy"}}, Json{{"matches", 3}}, at, 0, "a"));
    reply.toolCalls.push_back(edit("src/main.cpp", at, 1, "b", false));
    reply.toolCalls.push_back(edit("src/flags.cpp", at, 1, "c", false));
    reply.toolCalls.push_back(call("runTerminalCommand", {{"command", "make test"}}, std::nullopt, at, 1, "d"));
    chat.messages.push_back(reply);
    return chat;
}

// The reports belong to the user message at index 0, which is where the test looks for them. One
// agent completed and one failed, so both outcomes are drawn.
Conversation backgroundChat(const Lang &l) {
    Conversation chat;
    chat.id = QStringLiteral("1");
    chat.workingDirectory = QStringLiteral("/home/me/app");
    ChatMessage reports = user(l.t("Carry on with the release notes.", "繼續寫發行說明。"));
    reports.agentReports = {
        AgentReport{"agent-1", l.t("Update the changelog", "更新變更紀錄"), "task", "completed",
                    l.t("The changelog lists the three fixes under 2.4.1.", "變更紀錄已把三項修正列在 2.4.1 之下。")},
        AgentReport{"agent-2", l.t("Check the links", "檢查連結"), "task", "failed",
                    l.t("Two links time out.", "有兩個連結逾時。")}};
    chat.messages.push_back(reports);
    chat.messages.push_back(
        ChatMessage(ChatRole::model, l.t("The notes are drafted in `NOTES.md`.", "發行說明的草稿在 `NOTES.md`。")));
    return chat;
}

// Makes six messages. Index 0 has the attachments and the long text, and the test puts the pointer
// over it; index 4 is the last user message, which the test opens for editing. The reply after it
// contains a file edit, so there is a change that could be put back.
Conversation userChat(const Lang &l) {
    Conversation chat;
    chat.id = QStringLiteral("1");
    chat.workingDirectory = QStringLiteral("/home/me/app");
    ChatMessage first = user(QString());
    QStringList lines;
    // Sixteen numbered steps, after the opening sentence and a blank line, make the text long
    // enough to be folded.
    for (int i = 1; i <= 16; ++i)
        lines.append(
            l.t("Step %1: check the build output and note what changed.", "第 %1 步：檢查建置輸出並記下變更。").arg(i));
    first.text = l.t("Here is the screenshot, the log and the design. What do you make of this?\n\n",
                     "這是截圖、記錄和設計稿。你怎麼看？\n\n") +
                 lines.join(u'\n');
    // One attachment of each sort: an image, a text file, a PDF and the output of a command. The
    // PDF is only a short string with a PDF header, not a complete document.
    first.attachments = {testing_attachments::pngOf(640, 400, "screenshot.png"),
                         Attachment("build.log", "text/plain", "line 1\nline 2\nline 3\n"),
                         Attachment::fromBytes("design.pdf", "%PDF-1.4\n<< /Type /Page >> << /Type /Page >>"),
                         Attachment("$ make test", "text/x-command-output", "$ make test\nok\n")};
    chat.messages.push_back(first);
    chat.messages.push_back(
        ChatMessage(ChatRole::model, l.t("The screenshot shows the old icon.", "截圖裡是舊的圖示。")));
    // An image without text, four times as wide as it is high, shows how such a shape is fitted.
    ChatMessage image = user(QString());
    image.attachments = {testing_attachments::pngOf(1600, 400, "wide.png")};
    chat.messages.push_back(image);
    chat.messages.push_back(ChatMessage(ChatRole::model, l.t("A wide one: the toolbar.", "很寬的一張：工具列。")));
    chat.messages.push_back(user(l.t("Make the icon sharper.", "把圖示弄得更清楚。")));
    ChatMessage last(ChatRole::model, l.t("Done.", "完成。"));
    last.toolCalls.push_back(edit("assets/icon.svg", 0, 0, "x"));
    chat.messages.push_back(last);
    return chat;
}

// Wraps the chat in a state where it is the one conversation and also the selected one. The chat
// is copied into a shared constant object, so changing `chat` afterwards does not change the
// state. with() returns the changed set, which is why its result is assigned back.
ChatState stateOf(const Conversation &chat, bool generating, bool approval) {
    ChatState state;
    state.conversations.push_back(std::make_shared<const Conversation>(chat));
    state.selectedId = chat.id;
    if (generating)
        state.generatingIds = state.generatingIds.with(chat.id);
    if (approval)
        state.awaitingApprovalIds = state.awaitingApprovalIds.with(chat.id);
    return state;
}

// The callbacks do nothing, but they are set, so a view that checks whether an action exists finds
// it. The approval is captured by value: the lambda keeps it alive and returns it for whatever id
// is asked, or null when the caller gave none.
TranscriptActions actionsFor(std::shared_ptr<ToolApproval> approval = nullptr) {
    TranscriptActions actions;
    actions.onRetry = [](const QString &) {};
    actions.onContinue = [](const QString &) {};
    actions.onResume = [](const QString &) {};
    actions.onBranch = [](const QString &, qsizetype) {};
    actions.onSwitchBranch = [](const QString &, qsizetype, qint64) {};
    actions.onRestoreFiles = [](const QString &, qsizetype, std::optional<qint64>) {};
    actions.onEditMessage = [](const QString &, qsizetype, QString, bool) -> QCoro::Task<bool> { co_return true; };
    actions.pendingApproval = [approval](const QString &) { return approval; };
    return actions;
}

// Owns one transcript in a window of its own for as long as a scene lasts. The window gets its
// size before it is shown, and the constructor waits until it is exposed, so later layout and
// grabs work on a visible window.
struct Shot {
    std::unique_ptr<Transcript> transcript;
    Shot(TranscriptActions actions, QSize size) {
        transcript = std::make_unique<Transcript>(nullptr, std::move(actions));
        transcript->resize(size);
        transcript->show();
        // An EXPECT, because the fatal ASSERT macros return from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(transcript.get()));
    }
    void show(const ChatState &state) {
        transcript->setChatState(state);
        settle();
    }
    // Lays the list out and lets the event loop run for 60 ms, four times over, so about 240 ms in
    // total. One pass is not enough when work done in the event loop, such as a deferred update,
    // changes a row's height again.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            transcript->list()->layOutNow();
            QTest::qWait(60);
        }
    }
    // Scrolls so that the row starts at the top. The offset is optional and is read without a
    // check, so the row must exist in the list.
    void top(qsizetype row) {
        transcript->list()->jumpTo(*transcript->list()->rowOffset(int(row)));
        settle();
    }
    void save(const QString &path) { transcript->grab().save(path); }
};

}  // namespace

// Nothing is compared with stored pictures; the assertions only make sure that the rows a scene
// needs are there. Two languages and two themes give four passes of seven pictures, so a full run
// writes 28 files, named by scene, language and theme.
TEST(MessageViewsShots, SampleChats) {
    // A variable that is unset and one that is empty both give an empty string, and both skip the
    // test.
    const QString folder = qEnvironmentVariable("PELTO_MESSAGE_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "PELTO_MESSAGE_SHOTS names no folder";
    QDir().mkpath(folder);
    for (const bool chinese : {false, true})
        for (const bool dark : {false, true}) {
            // Language and theme are global, so they are set before a scene creates its views.
            AppLocalizations::setLanguage(chinese ? AppLocalizations::Language::chinese
                                                  : AppLocalizations::Language::english);
            AppTheme::install(dark ? AppTheme::dark() : AppTheme::light());
            AppTheme::setMotionFlags(false, true);
            const Lang l{chinese};
            const QString name = QStringLiteral("%1-%2").arg(chinese ? "zh" : "en", dark ? "dark" : "light");
            {
                // The long reply, with the second run opened by hand, from its top and at its end.
                Shot shot(actionsFor(), {1000, 1500});
                const Conversation chat = longReplyChat(l);
                shot.show(stateOf(chat, false, false));
                // Index 3 is the long reply, after two questions and the interrupted reply.
                MessageRow *row = shot.transcript->messageRow(3);
                ASSERT_TRUE(row && row->modelMessage());
                // Guards the index below: groups()[1] needs at least two runs.
                ASSERT_GE(row->modelMessage()->groups().size(), 2u);
                row->modelMessage()->groups()[1]->toggle();
                if (!row->modelMessage()->thoughts().empty())
                    row->modelMessage()->thoughts().front()->setExpanded(true);
                // Opening the run and the thought changes the row's height, so the layout has to
                // come to rest before scrolling.
                shot.settle();
                // Row 1 is the interrupted reply, so the picture starts there and leads into the
                // long one.
                shot.top(1);
                shot.save(folder + "/reply-" + name + ".png");
                shot.transcript->list()->jumpTo(shot.transcript->list()->maxExtent());
                shot.settle();
                shot.save(folder + "/reply-end-" + name + ".png");
                // A narrow window: the notice, the chips and the status row at 480.
                shot.transcript->resize(480, 900);
                // A narrower window wraps the text anew and changes the list's length, so
                // maxExtent() is read only after this.
                shot.settle();
                shot.transcript->list()->jumpTo(shot.transcript->list()->maxExtent());
                shot.settle();
                shot.save(folder + "/reply-narrow-" + name + ".png");
            }
            {
                // Written now, waiting for the answer on the first edit of its round.
                const Conversation chat = approvalChat(l);
                // Made from the call at index 1, the first edit without output, so the question
                // belongs to a call that is in the transcript.
                auto approval = std::make_shared<ToolApproval>(chat.messages.back().toolCalls[1]);
                Shot shot(actionsFor(approval), {1000, 900});
                shot.show(stateOf(chat, true, true));
                shot.save(folder + "/approval-" + name + ".png");
            }
            {
                // Reports of two ended agents, one opened, and a third agent asking.
                const Conversation chat = backgroundChat(l);
                ChatState state = stateOf(chat, false, false);
                runtime::BackgroundAgent agent;
                agent.agentId = "agent-3";
                agent.description = l.t("Run the link checker", "執行連結檢查");
                // The agent's own call is the "task", and the command it wants to run hangs below
                // it as the sub-call. Neither has output, as the agent is still waiting.
                agent.call = call("task", {{"description", "links"}}, std::nullopt, 0, 0, "t");
                agent.call.subCall = std::make_shared<const ToolCall>(call(
                    "runTerminalCommand", {{"command", "npx linkinator docs --recurse"}}, std::nullopt, 0, 0, "s"));
                state.backgroundAgents =
                    state.backgroundAgents.with(chat.id, std::vector<runtime::BackgroundAgent>{agent});
                // The id must be the same as agent.agentId above, since it is what links the
                // waiting approval to its agent.
                state.backgroundApprovals = state.backgroundApprovals.with(chat.id, QStringLiteral("agent-3"));
                Shot shot(actionsFor(), {1000, 700});
                shot.show(state);
                // Not asserted: if the row or its reports are missing, the picture is still taken,
                // just without an opened report.
                if (MessageRow *row = shot.transcript->messageRow(0))
                    if (auto *reports = row->agentReports())
                        if (!reports->rows().empty())
                            reports->rows().front()->toggle();
                shot.settle();
                shot.save(folder + "/background-" + name + ".png");
            }
            {
                // Attachments and a long text folded, the pointer over the first message; then the
                // last message edited in place.
                Shot shot(actionsFor(), {1000, 1200});
                const Conversation chat = userChat(l);
                shot.show(stateOf(chat, false, false));
                shot.top(0);
                if (MessageRow *row = shot.transcript->messageRow(0)) {
                    // Adds up three positions to get a point in the list: the row's corner, the
                    // top of the column's first item and the bubble's centre. With a row at (0,
                    // 40), an item top of 24 and a centre of (700, 90), the pointer goes to (700,
                    // 154).
                    QTest::mouseMove(shot.transcript->list(), shot.transcript->list()->rowRect(0).topLeft() +
                                                                  row->userMessage()->bubbleRect().center() +
                                                                  QPoint(0, row->column().topOf(0)));
                }
                shot.settle();
                shot.save(folder + "/user-" + name + ".png");
                // Index 4 is the last user message; the reply with the edited file comes after it.
                MessageRow *last = shot.transcript->messageRow(4);
                ASSERT_TRUE(last && last->userMessage());
                last->userMessage()->startEditing();
                // The editor changes the row's height, so the list settles before its end is
                // looked up, and again after the jump.
                shot.settle();
                shot.transcript->list()->jumpTo(shot.transcript->list()->maxExtent());
                shot.settle();
                shot.save(folder + "/editor-" + name + ".png");
            }
        }
    // Puts the global language, theme and motion flags back to fixed values, so that tests run
    // later in the same process do not inherit the last pass's Chinese and dark settings.
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    AppTheme::install(AppTheme::light());
    AppTheme::setMotionFlags(false, false);
}
