// Pictures of the transcript with sample chats, for looking at: every divider, the error row,
// reasoning folded, streaming and open, and each look of the activity line, in both languages and
// both themes. Runs only when PELTO_TRANSCRIPT_SHOTS names a folder to write them to (under Xvfb).
#include <QDir>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/ui/message/model_message.h"
#include "features/chat/ui/transcript/message_row.h"
#include "features/chat/ui/transcript/reasoning_view.h"
#include "features/chat/ui/transcript/transcript.h"
#include "features/chat/ui/transcript/typing_indicator.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

using namespace pelto;

namespace {

// A time of nullopt leaves the message without one. The sample chat sends its questions six days
// ago, one day ago and now, so the date dividers have different days to tell apart.
ChatMessage user(const QString &text, std::optional<QDateTime> sent) {
    ChatMessage message(ChatRole::user, text);
    message.sentAt = sent;
    return message;
}

// The model name decides more than a label: a change of name from one reply to the next brings the
// divider for a switched model.
ChatMessage reply(const QString &text, const QString &model) {
    ChatMessage message(ChatRole::model, text);
    message.model = model;
    return message;
}

// A finished call is one with an output; otherwise output stays unset. The ref is made from the
// name, so readFile becomes r-readFile, and two calls in one message need different names to get
// different refs.
ToolCall call(const char *name, bool finished) {
    ToolCall call;
    call.request =
        Json{{"toolRequest", {{"ref", std::string("r-") + name}, {"name", name}, {"input", Json::object()}}}};
    if (finished)
        call.output = Json{{"ok", true}};
    return call;
}

// Builds 66 messages: 60 short ones at indices 0 to 59 that give the chat its length, then six at
// 60 to 65 that carry the special looks. The test finds the reply at 63 by counting back from the
// end, so a message added after it must change that count too.
Conversation longChat(bool chinese) {
    Conversation chat;
    chat.id = QStringLiteral("1");
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime lastWeek = now.addDays(-6);
    const auto t = [&](const QString &en, const QString &zh) { return chinese ? zh : en; };
    for (int i = 0; i < 30; ++i) {
        chat.messages.push_back(user(t("Earlier question %1 about the parser.", "關於剖析器的較早問題 %1。").arg(i),
                                     lastWeek.addSecs(i * 60)));
        chat.messages.push_back(reply(t("An earlier answer %1.", "較早的回答 %1。").arg(i), "model-a"));
    }
    chat.messages.push_back(
        user(t("Why does the build fail on the CI machine?", "為什麼建置在 CI 機器上失敗？"), now.addDays(-1)));
    ChatMessage answer = reply(t("The CI image has an older compiler. It rejects the designated initialisers in "
                                 "config.cpp, which the local compiler accepts.\n\nPinning the image to the same "
                                 "compiler fixes it.",
                                 "CI 映像檔的編譯器較舊，不接受 config.cpp 裡的指定初始化，本機的編譯器則接受。\n\n"
                                 "把映像檔固定為相同的編譯器即可修正。"),
                               "model-a");
    // The duration makes this finished reasoning, and nothing in the test opens it, so it stays
    // folded in the pictures.
    Reasoning folded;
    folded.text = t("Compare the compiler versions first.", "先比較編譯器版本。");
    folded.duration = std::chrono::seconds(12);
    answer.reasoning = {folded};
    answer.toolCalls = {call("readFile", true), call("runCommand", true)};
    // Copied before otherBranches is set, so the copies hold no branches of their own. Two others
    // and this answer make three, and index 1, counted from 0, puts the answer in the middle: 2/3,
    // with a neighbour on either side.
    ChatMessage other = answer;
    other.text = t("An earlier version.", "較早的版本。");
    answer.otherBranches = {{other}, {other}};
    answer.branchIndex = 1;
    chat.messages.push_back(answer);
    // This row gathers three dividers: its day differs from the question sent yesterday, it
    // carries a summary, and the reply after it comes from model-b where the one before came from
    // model-a. The switch is shown above the question, not above the reply.
    ChatMessage summarised = user(t("Now update the docs as well.", "接著也更新文件。"), now);
    summarised.contextSummary = ContextSummary{t("We fixed the CI compiler.", "我們修正了 CI 編譯器。"), {}, {}};
    chat.messages.push_back(summarised);
    ChatMessage open = reply(t("Docs updated in README.md.", "已更新 README.md 的文件。"), "model-b");
    Reasoning thoughts;
    thoughts.text = t("The README names the old compiler twice.\nBoth places need the new version.",
                      "README 兩次提到舊的編譯器。\n兩處都要改成新版本。");
    thoughts.duration = std::chrono::seconds(75);
    open.reasoning = {thoughts};
    chat.messages.push_back(open);
    chat.messages.push_back(user(t("And the changelog?", "那變更紀錄呢？"), now));
    ChatMessage streaming = reply(t("Writing the changelog entry", "正在撰寫變更紀錄"), "model-b");
    // No duration is set, since this reasoning is still running. The blank lines at its end are
    // passed over by the folded preview, which shows the line about 2.4.1 instead.
    Reasoning live;
    live.text = t("Which version number comes next?\nProbably 2.4.1.\n\n", "下一個版本號是多少？\n大概是 2.4.1。\n\n");
    streaming.reasoning = {live};
    chat.messages.push_back(streaming);
    chat.error = t("The model is overloaded. Try again in a moment.", "模型目前負載過高，請稍後再試。");
    return chat;
}

// Copies the chat into a new shared object on every call. The transcript compares chats by object,
// so the new copy is what makes an edited text count as a change, and later edits of the caller's
// chat don't reach a state already handed over.
ChatState stateOf(const Conversation &chat, bool generating) {
    ChatState state;
    state.conversations.push_back(std::make_shared<const Conversation>(chat));
    state.selectedId = chat.id;
    if (generating)
        state.generatingIds = state.generatingIds.with(chat.id);
    return state;
}

}  // namespace

// Runs through 2 × 2 × 2 settings and saves four pictures for each, 32 in all. The assertions
// check that the windows appear; the looks are left to the eye.
TEST(TranscriptShots, SampleChats) {
    const QString folder = qEnvironmentVariable("PELTO_TRANSCRIPT_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "PELTO_TRANSCRIPT_SHOTS names no folder";
    QDir().mkpath(folder);
    for (const bool chinese : {false, true})
        for (const bool dark : {false, true})
            for (const bool still : {false, true}) {
                // Language, theme and motion are shared by the whole process. They are set before
                // this pass makes its widgets, so texts, colours and movement agree within a
                // picture.
                AppLocalizations::setLanguage(chinese ? AppLocalizations::Language::chinese
                                                      : AppLocalizations::Language::english);
                AppTheme::install(dark ? AppTheme::dark() : AppTheme::light());
                AppTheme::setMotionFlags(false, still);
                // Chinese, dark and still give zh-dark-reduced-motion, so the first file of that
                // pass is streaming-zh-dark-reduced-motion.png.
                const QString name = QStringLiteral("%1-%2%3").arg(chinese ? "zh" : "en", dark ? "dark" : "light",
                                                                   still ? "-reduced-motion" : "");
                Conversation chat = longChat(chinese);
                {
                    // The end of the chat while a reply streams: reasoning streaming, the activity line.
                    Transcript transcript(nullptr, {});
                    transcript.resize(1000, 900);
                    transcript.show();
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(&transcript));
                    transcript.setChatState(stateOf(chat, true));
                    transcript.list()->layOutNow();
                    // Index 63 of 66 is the model-b reply with two lines of finished reasoning,
                    // opened here for the picture. If the row or its reasoning isn't there, the
                    // run goes on without opening it.
                    if (MessageRow *row = transcript.messageRow(qsizetype(chat.messages.size()) - 3))
                        if (row->modelMessage() && !row->modelMessage()->thoughts().empty())
                            row->modelMessage()->thoughts().front()->setExpanded(true);
                    // Runs the event loop so timed changes can move on. The layout after it takes
                    // in the opened row's new height, and maxExtent is read last so the jump goes
                    // to the new end.
                    QTest::qWait(400);
                    transcript.list()->layOutNow();
                    transcript.list()->jumpTo(transcript.list()->maxExtent());
                    transcript.grab().save(folder + "/streaming-" + name + ".png");
                    // Finished with an error; scrolled up so the jump button shows.
                    chat.messages.back().text += chinese ? QStringLiteral("。") : QStringLiteral(".");
                    transcript.setChatState(stateOf(chat, false));
                    transcript.list()->layOutNow();
                    transcript.list()->jumpTo(transcript.list()->maxExtent());
                    QTest::qWait(50);
                    transcript.grab().save(folder + "/error-" + name + ".png");
                    // Moves 700 pixels up in a window 900 high. The button is switched on by hand,
                    // and the wait gives it time to appear.
                    transcript.list()->jumpTo(transcript.list()->maxExtent() - 700);
                    transcript.list()->setShowJumpToLatest(true);
                    QTest::qWait(300);
                    transcript.grab().save(folder + "/scrolled-" + name + ".png");
                }
                {
                    // The four looks of the activity line, one above the other.
                    QWidget sheet;
                    // The sheet gives the picture its size; the lines are painted straight into
                    // the image below, not into this widget.
                    sheet.resize(520, 200);
                    sheet.setAutoFillBackground(true);
                    sheet.show();
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
                    const AppLocalizations &texts = AppLocalizations::current();
                    std::vector<std::unique_ptr<TypingIndicator>> lines;
                    lines.push_back(std::make_unique<TypingIndicator>(
                        texts.reasoningThinking(), texts.activityEscToStop(), AgentActivity::thinking));
                    lines.push_back(std::make_unique<TypingIndicator>(
                        texts.activityWorking(), texts.activityEscToStop(), AgentActivity::working));
                    lines.push_back(std::make_unique<TypingIndicator>(texts.activityWaitingForAnswer(), QString(),
                                                                      AgentActivity::waiting));
                    lines.push_back(std::make_unique<TypingIndicator>(
                        texts.activityRetryingReason(
                            2, chinese ? QStringLiteral("伺服器忙碌") : QStringLiteral("server busy")),
                        texts.activityEscToStop(), AgentActivity::retrying));
                    // Twice the pixels with a ratio of 2 keeps the painting in sheet units: 1040
                    // by 400 pixels are addressed as 520 by 200.
                    QImage image(sheet.size() * 2, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(2);
                    image.fill(AppTheme::current().scheme().surface);
                    QPainter painter(&image);
                    int y = 16;
                    for (auto &line : lines) {
                        // Sets the clock forward without waiting, far enough for the line to show
                        // a time: 75.3 seconds reads as 1m 15s.
                        line->clock().frameTick(std::chrono::milliseconds(75'300));
                        // 480 is the sheet's 520 less a margin of 20 on both sides. The height
                        // depends on this width, so painting uses the same one, and the next line
                        // starts 20 below.
                        const int h = line->heightForWidth(480);
                        painter.save();
                        painter.translate(20, y);
                        line->paint(painter, QRect(0, 0, 480, h));
                        painter.restore();
                        y += h + 20;
                    }
                    painter.end();
                    image.save(folder + "/activity-" + name + ".png");
                }
            }
    // Puts the shared settings back for tests that run later in the same process.
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    AppTheme::install(AppTheme::light());
    AppTheme::setMotionFlags(false, false);
}
