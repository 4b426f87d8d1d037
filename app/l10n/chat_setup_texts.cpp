/*
 * Supplies the wording for picking an agent or model, reading the context meter, opening a new
 * chat and going through the first-run steps. The language is settled once, when the object is
 * made, and the methods then choose by that flag alone. Fixed texts use pick; where a name or an
 * amount falls inside the sentence, each language has its own pieces joined around it, because the
 * word order differs. Callers pass labels and token amounts as finished text, and they are
 * inserted unchanged.
 */
#include "chat_setup_texts.h"

#include "app_localizations.h"

namespace pelto {

// What counts as Chinese is left to isChinese(), so no locale name is examined here. The result is
// a snapshot: it doesn't change when the app's language does.
ChatSetupTexts ChatSetupTexts::current() { return ChatSetupTexts(AppLocalizations::current().isChinese()); }

// The literals hold characters outside ASCII even in English, such as "…" and "’", so both
// versions rely on being decoded as UTF-8.
QString ChatSetupTexts::pick(const char *english, const char *chinese) const {
    return QString::fromUtf8(chinese_ ? chinese : english);
}

QString ChatSetupTexts::agentHeader() const { return pick("Agent", "代理程式"); }

QString ChatSetupTexts::switchAfterReply() const {
    return pick("The agent can be switched once this reply ends.", "這則回覆結束後即可切換代理程式。");
}

// The label stands mid-sentence, so the spaces around it belong to the neighbouring pieces and
// must be kept when the wording changes. With "Claude" the English reads "From the next message,
// Claude answers this chat, told what was said so far."
QString ChatSetupTexts::switchFromNextMessage(const QString &label) const {
    return chinese_ ? QStringLiteral("從下一則訊息起，改由 ") + label +
                          QStringLiteral(" 回覆這段對話，並會先告知它先前的對話內容。")
                    : QStringLiteral("From the next message, ") + label +
                          QStringLiteral(" answers this chat, told what was said so far.");
}

// The product's own name is the same in both languages, so pick isn't used.
QString ChatSetupTexts::builtInAgent() const { return QStringLiteral("Pelto"); }

QString ChatSetupTexts::setUpProvider(const QString &label) const { return pick("Set up ", "設定 ") + label; }

// The sentence is assembled from pieces, with " API " shared by both languages: the label "Gemini"
// gives "Add your Gemini API key" or "新增 Gemini API 金鑰". This works only while both languages keep
// the same order of words.
QString ChatSetupTexts::addProviderKey(const QString &label) const {
    return pick("Add your ", "新增 ") + label + QStringLiteral(" API ") + pick("key", "金鑰");
}

QString ChatSetupTexts::useAgent(const QString &label) const { return pick("Use ", "使用 ") + label; }

QString ChatSetupTexts::thinking() const { return pick("Thinking", "思考程度"); }

QString ChatSetupTexts::thinkingTooltip() const {
    return pick("How hard replies think before answering. Claude and Gemini show what they thought.",
                "回答前思考的深度。Claude 與 Gemini 會顯示思考內容。");
}

// The switch has no default, so a compiler that checks enum switches can point out a level added
// to ThinkingLevel but not named here.
QString ChatSetupTexts::thinkingLevel(ThinkingLevel level) const {
    switch (level) {
    case ThinkingLevel::off:
        return pick("Off", "關閉");
    case ThinkingLevel::low:
        return pick("Low", "低");
    case ThinkingLevel::medium:
        return pick("Medium", "中");
    case ThinkingLevel::high:
        return pick("High", "高");
    case ThinkingLevel::xhigh:
        return pick("Extra high", "極高");
    // The highest level leaves the switch and takes the return below it, which also gives the
    // function a result on every path. A value that matches no case would likewise read "Max".
    case ThinkingLevel::max:
        break;
    }
    return pick("Max", "最高");
}

QString ChatSetupTexts::projectModel() const { return pick("Project model", "專案模型"); }

QString ChatSetupTexts::moreModels() const { return pick("More models…", "更多模型…"); }

QString ChatSetupTexts::chooseModel() const { return pick("Choose a model", "選擇模型"); }

// The label appears twice, once as the subject and once as the place to set it up. Joining the
// pieces with + keeps a percent sign in the label from being taken for a placeholder.
QString ChatSetupTexts::agentOwnAccount(const QString &label) const {
    return chinese_
               ? label + QStringLiteral(" 使用自己的模型與帳號，請在 ") + label + QStringLiteral(" 中設定。")
               : label + QStringLiteral(" uses its own model and account, set up in ") + label + QStringLiteral(".");
}

// The amount arrives already formatted, so rounding and units are the caller's choice: "12k" gives
// "Context: about 12k tokens".
QString ChatSetupTexts::contextAbout(const QString &tokens) const {
    return chinese_ ? QStringLiteral("上下文：約 ") + tokens + QStringLiteral(" 個 token")
                    : QStringLiteral("Context: about ") + tokens + QStringLiteral(" tokens");
}

QString ChatSetupTexts::summarizingOff() const { return pick("Automatic summarizing is off.", "已關閉自動摘要。"); }

QString ChatSetupTexts::summarizedAt(const QString &tokens) const {
    return chinese_ ? QStringLiteral("達到 ") + tokens + QStringLiteral(" 時會自動摘要較早的訊息。")
                    : QStringLiteral("Earlier messages are summarized at ") + tokens + QStringLiteral(".");
}

QString ChatSetupTexts::modelReadsUpTo(const QString &tokens) const {
    return chinese_ ? QStringLiteral("其模型最多可讀取 ") + tokens + QStringLiteral(" 個 token。")
                    : QStringLiteral("Its model reads up to ") + tokens + QStringLiteral(" tokens.");
}

// Both languages put the label first, so one pick for the rest of the sentence is enough. Its
// leading space separates the two and has to stay in both versions.
QString ChatSetupTexts::summarizesItself(const QString &label) const {
    return label + pick(" summarizes its own context as it fills.", " 會在內容脈絡將滿時自行摘要。");
}

QString ChatSetupTexts::summarizingNow() const { return pick("Summarizing earlier messages…", "正在摘要較早的訊息…"); }

QString ChatSetupTexts::clickToSummarize() const {
    return pick("Click to summarize earlier messages now.", "點一下即可立即摘要較早的訊息。");
}

// The tests run upwards and the first match wins, so each needs only its upper bound and their
// order must be kept. Hours 0 to 4 get the night greeting, 5 to 11 morning, 12 to 17 afternoon and
// 18 to 23 evening; for example 12 fails the first two tests and gives "Good afternoon".
QString ChatSetupTexts::greeting(int hour) const {
    if (hour < 5)
        return pick("Hello, night owl", "夜貓子，你好");
    if (hour < 12)
        return pick("Good morning", "早安");
    if (hour < 18)
        return pick("Good afternoon", "午安");
    return pick("Good evening", "晚安");
}

// This is the wording for setup in general; addKeyToStart is its counterpart when an API key is
// what's needed. Which one applies is for the caller to decide.
QString ChatSetupTexts::setUpToStart(const QString &label) const {
    return chinese_ ? QStringLiteral("設定 ") + label + QStringLiteral(" 即可開始對話。")
                    : QStringLiteral("Set up ") + label + QStringLiteral(" to start chatting.");
}

QString ChatSetupTexts::addKeyToStart(const QString &label) const {
    return chinese_ ? QStringLiteral("新增 ") + label + QStringLiteral(" API 金鑰即可開始對話。")
                    : QStringLiteral("Add your ") + label + QStringLiteral(" API key to start chatting.");
}

QString ChatSetupTexts::setUp() const { return pick("Set up", "開始設定"); }

QString ChatSetupTexts::addApiKey() const { return pick("Add API key", "新增 API 金鑰"); }

QString ChatSetupTexts::reviewChanges() const { return pick("Review changes", "審查變更"); }

QString ChatSetupTexts::reviewChangesTooltip() const {
    return pick("Review the uncommitted changes, or this branch’s, as /review does",
                "審查尚未提交的變更，或這個分支的變更，與 /review 相同");
}

QString ChatSetupTexts::explainProject() const {
    return pick("Explain how this project is organized", "說明這個專案的架構");
}

QString ChatSetupTexts::findBug() const { return pick("Find a bug and fix it", "找出一個 bug 並修正"); }

QString ChatSetupTexts::addTests() const {
    return pick("Add tests for the most important part", "為最重要的部分補上測試");
}

QString ChatSetupTexts::waysToStart() const { return pick("Ways to start", "快速開始"); }

QString ChatSetupTexts::getStarted() const { return pick("Get started", "開始使用"); }

QString ChatSetupTexts::chooseFolderTitle() const { return pick("Choose a project folder", "選擇專案資料夾"); }

QString ChatSetupTexts::chooseFolderDetail() const {
    return pick(
        "The model reads, edits and runs what's in it, each change waiting for you. You can also skip this "
        "and just chat.",
        "模型會讀取、修改並執行裡面的內容，每項變更都會等你核准。也可以略過，直接對話。");
}

QString ChatSetupTexts::change() const { return pick("Change", "更改"); }

QString ChatSetupTexts::choose() const { return pick("Choose…", "選擇…"); }

QString ChatSetupTexts::describeTaskTitle() const { return pick("Describe your first task", "說出第一個任務"); }

QString ChatSetupTexts::describeTaskDetail() const {
    return pick("Type it below, in your own words, or start from one of these.",
                "在下方用自己的話描述，或從這些開始。");
}

QString ChatSetupTexts::planNewProject() const { return pick("Help me plan a new project", "幫我規劃一個新專案"); }

// This tells the user that the key lasts only for the running session, whereas keyKept promises
// storage on the device. The two contradict each other, so show just the one that matches how the
// key was stored.
QString ChatSetupTexts::readyForSession() const {
    return pick(
        "Ready to use until Pelto quits: the system keyring couldn't keep the key, so it's entered again next "
        "time.",
        "可使用到結束 Pelto 為止：系統鑰匙圈無法保存金鑰，下次開啟時需要重新輸入。");
}

QString ChatSetupTexts::keylessReady() const {
    return pick("Ready to use. A key, if it needs one, is kept in the system's secure storage on this device.",
                "已可使用。若需要金鑰，會保存在這台裝置系統的安全儲存區。");
}

// The keyless texts come in a pair: this one for before the first task is sent, keylessReady for
// once the setup is usable. Both leave open whether a key is needed.
QString ChatSetupTexts::keylessAskedLater() const {
    return pick("You'll be asked where it is, and for a key if it needs one, when you send your first task.",
                "送出第一個任務時會請你設定它的位址，以及所需的金鑰。");
}

QString ChatSetupTexts::keyKept() const {
    return pick("It's kept in the system's secure storage on this device.", "金鑰保存在這台裝置系統的安全儲存區。");
}

QString ChatSetupTexts::keyAskedLater() const {
    return pick(
        "You'll be asked for it when you send your first task. It's kept in the system's secure storage on "
        "this device.",
        "送出第一個任務時會請你輸入。金鑰保存在這台裝置系統的安全儲存區。");
}

QString ChatSetupTexts::handToAgent() const {
    return pick("Or hand your tasks to an agent already on this computer, which signs in with its own account:",
                "或把任務交給這台電腦上已安裝的代理程式，它以自己的帳號登入：");
}

// The number is shown as given, so callers count from 1 for the first step. The done mark is a
// suffix that is empty otherwise: 2 gives "Step 2", and "Step 2, done" once finished; in Chinese
// "第 2 步" and "第 2 步，已完成".
QString ChatSetupTexts::step(int number, bool done) const {
    if (chinese_)
        return QStringLiteral("第 %1 步").arg(number) + (done ? QStringLiteral("，已完成") : QString());
    return QStringLiteral("Step %1").arg(number) + (done ? QStringLiteral(", done") : QString());
}

}  // namespace pelto
