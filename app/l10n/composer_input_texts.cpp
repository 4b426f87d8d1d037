/*
 * Fills a struct of message-box texts in one language and builds the texts that depend on a name,
 * a count or an error. The fixed texts are plain fields, all set together by of(), while the
 * others are methods that consult the language flag stored beside them. Objects should come from
 * of() or current(): one made directly has empty fields, and its methods answer in English. A
 * later change of language needs a new object.
 */
#include "composer_input_texts.h"

#include "app_localizations.h"

namespace pelto {

// A new field needs a line here as well as its declaration, or it stays an empty string in both
// languages.
ComposerInputTexts ComposerInputTexts::of(bool chinese) {
    ComposerInputTexts texts;
    texts.chinese_ = chinese;
    // Captures the language once, so each line below lists English first and Chinese second. The
    // literals are UTF-16 and are read up to their terminating zero, so no length is passed.
    const auto t = [chinese](const char16_t *en, const char16_t *zh) { return QString::fromUtf16(chinese ? zh : en); };
    texts.navigate = t(u"navigate", u"移動");
    texts.select = t(u"select", u"選取");
    texts.dismiss = t(u"dismiss", u"關閉");
    texts.files = t(u"Files", u"檔案");
    texts.commands = t(u"Commands", u"指令");
    texts.diffSubtitle = t(u"Uncommitted changes, staged or not", u"尚未提交的變更（含已暫存）");
    texts.branchSubtitle = t(u"Changes on this branch since the default branch", u"此分支從預設分支分出後的變更");
    texts.terminalSubtitle = t(u"What the terminal shows", u"終端機顯示的內容");
    texts.processSubtitle =
        t(u"A process running on this computer, for the model to control", u"這台電腦上執行中的程序，讓模型控制");

    texts.longTextAttached = t(u"The long text was attached as a file.", u"長段文字已轉為附件。");
    texts.pasteAsText = t(u"Paste as text", u"改為貼上文字");
    // This and the next name are file names as well as labels, so the ".diff" ending is kept in
    // both languages while the stem is translated.
    texts.uncommittedChangesName = t(u"Uncommitted changes.diff", u"尚未提交的變更.diff");
    texts.branchChangesName = t(u"Branch changes.diff", u"分支變更.diff");
    texts.terminalOutputName = t(u"Terminal output", u"終端機輸出");
    texts.noChanges = t(u"There are no changes to attach.", u"沒有可附加的變更。");
    texts.noBaseBranch =
        t(u"The repository has no default branch to compare with.", u"這個儲存庫沒有可比較的預設分支。");
    texts.onBaseBranch = t(u"This is the default branch; @diff attaches its uncommitted changes.",
                           u"目前就在預設分支上；@diff 會附加尚未提交的變更。");
    texts.emptyTerminal = t(u"The terminal shows nothing to attach.", u"終端機沒有可附加的內容。");
    texts.gitCouldNotRead = t(u"Git couldn't read the changes.", u"Git 無法讀取變更。");
    texts.done = t(u"Done", u"完成");
    texts.dropHint = t(u"Drop images or text files to attach", u"拖放圖片或文字檔即可附加");

    texts.shellCommandAnnouncement = t(u"shell command", u"Shell 指令");
    texts.stashedPrompt = t(u"stashed prompt", u"已暫存的提示");

    texts.previousMessages = t(u"Previous messages", u"先前的訊息");
    texts.searchWhatYouSent = t(u"Search what you sent", u"搜尋你送出過的內容");
    texts.noMatchingMessage = t(u"No message you sent holds these words.", u"送出過的訊息中沒有包含這些字詞的。");

    texts.chooseFolderFirst = t(u"Choose a folder for the chat first.", u"請先為對話選擇資料夾。");
    return texts;
}

// The fields are filled afresh on each call, so code that needs several texts can keep one object
// instead of calling this for each.
ComposerInputTexts ComposerInputTexts::current() { return of(AppLocalizations::current().isChinese()); }

QString ComposerInputTexts::notSupported(const QString &name) const {
    return chinese_ ? QStringLiteral("%1 不是圖片、PDF 或文字檔。").arg(name)
                    : QStringLiteral("%1 isn't an image, a PDF or a text file.").arg(name);
}

QString ComposerInputTexts::couldNotRead(const QString &name) const {
    return chinese_ ? QStringLiteral("無法讀取 %1。").arg(name) : QStringLiteral("Couldn't read %1.").arg(name);
}

QString ComposerInputTexts::largerThan(const QString &name, qint64 megabytes) const {
    return chinese_ ? QStringLiteral("%1 超過 %2 MB。").arg(name).arg(megabytes)
                    : QStringLiteral("%1 is larger than %2 MB.").arg(name).arg(megabytes);
}

// The number is left out for the first paste: 1 gives "Pasted image.png" and 2 gives "Pasted image
// 2.png". A count of 0 or less is treated like 1. The extension is the same in both languages.
QString ComposerInputTexts::pastedImage(int n) const {
    const QString stem = chinese_ ? QStringLiteral("貼上的圖片") : QStringLiteral("Pasted image");
    return n <= 1 ? stem + QStringLiteral(".png") : QStringLiteral("%1 %2.png").arg(stem).arg(n);
}

// Follows the numbering of pastedImage with its own stem and ".txt", so a third pasted text is
// "Pasted text 3.txt".
QString ComposerInputTexts::pastedText(int n) const {
    const QString stem = chinese_ ? QStringLiteral("貼上的文字") : QStringLiteral("Pasted text");
    return n <= 1 ? stem + QStringLiteral(".txt") : QStringLiteral("%1 %2.txt").arg(stem).arg(n);
}

QString ComposerInputTexts::stashedPrompts(int count) const {
    return chinese_ ? QStringLiteral("%1 則已暫存的提示").arg(count) : QStringLiteral("%1 stashed prompts").arg(count);
}

QString ComposerInputTexts::addedTo(const QString &file) const {
    return (chinese_ ? QStringLiteral("已加入 ") : QStringLiteral("Added to ")) + file;
}

// The parentheses are needed because + binds tighter than the conditional; without them the
// message would be added to the English branch alone and lost in Chinese. addedTo and
// couldNotRunCommand depend on the same grouping.
QString ComposerInputTexts::couldNotSaveNote(const QString &message) const {
    return (chinese_ ? QStringLiteral("無法儲存筆記：") : QStringLiteral("Couldn't save the note: ")) + message;
}

QString ComposerInputTexts::couldNotRunCommand(const QString &error) const {
    return (chinese_ ? QStringLiteral("無法執行指令：") : QStringLiteral("Couldn't run the command: ")) + error;
}

}  // namespace pelto
