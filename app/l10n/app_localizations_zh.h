/*
 * Supplies the app's Chinese interface texts, written in Traditional script, as overrides of the
 * virtual methods of AppLocalizations. Most methods return a fixed literal; the others work a
 * number, a name or an error cause into one, with QString::arg or by joining pieces. Longer
 * messages about chats and files start from the private helpers at the end, which supply the
 * counted subject of the sentence. Four lookups are passed on to free functions with a flag that
 * asks for Chinese. The class holds no state, so its methods can be called in any order.
 */
#pragma once

#include "app_localizations.h"
#include "built_in_texts.h"
#include "workspace_texts.h"

namespace pelto {

// Each signature has to match the base exactly, int against qint64 included, because override
// turns a mismatch into a compile error. AppLocalizationsZhHant derives from this class and
// replaces localeName alone, so an edit to a text here changes both catalogues. Both locale names
// start with zh, which is what BranchMenuTexts::current tests for.
class AppLocalizationsZh : public AppLocalizations {
public:
    // AppLocalizationsZhHant inherits this answer, so code that asks for the language need not
    // tell the two catalogues apart.
    bool isChinese() const override { return true; }

    // Conversation sidebar
    QString sidebarHide() const override { return QStringLiteral("隱藏側邊欄"); }
    QString sidebarNewChat() const override { return QStringLiteral("新對話"); }
    QString sidebarBoard() const override { return QStringLiteral("看板"); }
    QString sidebarCoordinator() const override { return QStringLiteral("協調代理"); }
    QString sidebarArtifacts() const override { return QStringLiteral("成品"); }
    QString sidebarMedia() const override { return QStringLiteral("媒體"); }
    QString sidebarScheduled() const override { return QStringLiteral("排程"); }
    QString sidebarComputers() const override { return QStringLiteral("電腦"); }
    QString sidebarChats() const override { return QStringLiteral("對話"); }
    QString sidebarSelectSeveralHint() const override { return QStringLiteral("按住 Ctrl 或 Shift 點選對話即可多選"); }
    QString sidebarNoMatchingChats() const override { return QStringLiteral("沒有符合的對話"); }
    QString sidebarChatsShowHere() const override { return QStringLiteral("你的對話會顯示在這裡。"); }
    QString sidebarRestartToUpdate() const override { return QStringLiteral("重新啟動以更新"); }
    QString sidebarSettings() const override { return QStringLiteral("設定"); }
    QString sidebarPinned() const override { return QStringLiteral("已釘選"); }
    QString sidebarNoProject() const override { return QStringLiteral("無專案"); }
    QString sidebarToday() const override { return QStringLiteral("今天"); }
    QString sidebarYesterday() const override { return QStringLiteral("昨天"); }
    // The 7 here and the 30 in the next text are part of the wording, so the headings are true
    // only while chats are grouped by the same spans.
    QString sidebarPrevious7Days() const override { return QStringLiteral("過去 7 天"); }
    QString sidebarPrevious30Days() const override { return QStringLiteral("過去 30 天"); }
    QString sidebarOlder() const override { return QStringLiteral("更早"); }
    QString sidebarUsingComputer() const override { return QStringLiteral("電腦操作中"); }
    QString sidebarPin() const override { return QStringLiteral("釘選"); }
    QString sidebarUnpin() const override { return QStringLiteral("取消釘選"); }
    QString sidebarMoveUp() const override { return QStringLiteral("上移"); }
    QString sidebarMoveDown() const override { return QStringLiteral("下移"); }
    QString sidebarRename() const override { return QStringLiteral("重新命名"); }
    QString sidebarRemoveWorktree() const override { return QStringLiteral("移除 worktree"); }
    QString sidebarArchive() const override { return QStringLiteral("封存"); }
    QString sidebarUnarchive() const override { return QStringLiteral("取消封存"); }
    QString sidebarDelete() const override { return QStringLiteral("刪除"); }
    QString sidebarMore() const override { return QStringLiteral("更多"); }
    QString sidebarRenameChat() const override { return QStringLiteral("重新命名對話"); }
    QString sidebarSave() const override { return QStringLiteral("儲存"); }
    QString sidebarGroupByDate() const override { return QStringLiteral("依日期分組"); }
    QString sidebarGroupByProject() const override { return QStringLiteral("依專案分組"); }
    QString sidebarRecentlyActive() const override { return QStringLiteral("最近活動"); }
    QString sidebarRecentlyStarted() const override { return QStringLiteral("最近建立"); }
    QString sidebarTitleOrder() const override { return QStringLiteral("標題（A–Z）"); }
    QString sidebarDropHereToPin() const override { return QStringLiteral("拖放到這裡以釘選"); }
    QString sidebarNewReply() const override { return QStringLiteral("新回覆"); }
    QString sidebarReplyFailed() const override { return QStringLiteral("回覆失敗或已中斷"); }
    QString sidebarNeedsApproval() const override { return QStringLiteral("等待核准"); }
    QString sidebarShowMore() const override { return QStringLiteral("顯示更多"); }
    QString sidebarShowLess() const override { return QStringLiteral("顯示較少"); }
    QString sidebarSearchChats() const override { return QStringLiteral("搜尋對話"); }
    QString sidebarClearSearch() const override { return QStringLiteral("清除搜尋"); }
    // arg returns a filled-in copy and leaves the pattern alone: 12 gives 已封存（12）. Zero has no
    // wording of its own and reads 已封存（0）.
    QString sidebarArchived(int n) const override { return QStringLiteral("已封存（%1）").arg(n); }
    // The corner brackets mark where the title starts and ends within the sentence; an empty title
    // would leave an empty pair, 「」.
    QString sidebarDeleteChatsIn(const QString &title) const override {
        return QStringLiteral("刪除「%1」中的對話").arg(title);
    }
    QString sidebarNewChatIn(const QString &title) const override {
        return QStringLiteral("在 %1 中新增對話").arg(title);
    }
    QString sidebarSortTooltip(const QString &label) const override { return QStringLiteral("排序：%1").arg(label); }
    // Each arg call fills the lowest-numbered marker still left, so done has to come first: 2 and
    // 5 give 已完成 2/5. Swapping the calls would still compile and show 5/2.
    QString sidebarTodosDone(int done, int total) const override {
        return QStringLiteral("已完成 %1/%2").arg(done).arg(total);
    }
    QString close() const override { return QStringLiteral("關閉"); }
    QString cancel() const override { return QStringLiteral("取消"); }
    // Begins with a space so that it can be put straight after a number, as in 1200 個 token;
    // trimming it would run the two together.
    QString usageTokensSuffix() const override { return QStringLiteral(" 個 token"); }
    QString usageInput() const override { return QStringLiteral("輸入："); }
    // Opens with a spaced middle dot to part it from a value before it, whereas the input label
    // above can start a line. The full-width colon at the end needs no space after it.
    QString usageOutput() const override { return QStringLiteral(" · 輸出："); }
    QString usageCacheRead() const override { return QStringLiteral("從提示快取讀取："); }
    // Refers to the settings page by its label, 設定 and then 模型. Nothing in the code ties the two
    // together, so renaming the page means editing this text too.
    QString usageEstimated() const override { return QStringLiteral("依牌價估算；可在「設定 › 模型」調整。"); }
    QString usageUnpriced() const override { return QStringLiteral("部分回覆的模型沒有價格，未計入費用。"); }
    QString usageModel() const override { return QStringLiteral("模型："); }
    QString viewFullScreen() const override { return QStringLiteral("全螢幕檢視"); }
    QString imageCouldNotBeShown() const override { return QStringLiteral("無法顯示圖片"); }
    QString zoomOut() const override { return QStringLiteral("縮小"); }
    QString zoomIn() const override { return QStringLiteral("放大"); }
    QString fitToWindow() const override { return QStringLiteral("符合視窗"); }
    QString saveImage() const override { return QStringLiteral("儲存圖片"); }
    QString savedTheImage() const override { return QStringLiteral("已儲存圖片"); }
    QString previousImage() const override { return QStringLiteral("上一張"); }
    QString nextImage() const override { return QStringLiteral("下一張"); }
    // Shows number as given, without adding one, so the caller has to pass a position counted from
    // 1: 3 and 12 give 第 3 張，共 12 張.
    QString imagePosition(int number, int count) const override {
        return QStringLiteral("第 %1 張，共 %2 張").arg(number).arg(count);
    }
    // A single arg call inserts the folder and does not search the inserted text for markers, so a
    // percent sign in the path stays as it is.
    QString conversationStoreBusy(const QString &folder) const override {
        return QStringLiteral("另一個 Pelto 正在儲存 %1 裡的對話，所以這裡不會儲存對它們的任何變更。").arg(folder);
    }
    // The two adjacent literals become one string at compile time with nothing between them, so a
    // space or line break wanted at the seam has to be written inside a literal. The longer
    // messages below are split in the same way.
    QString sandboxNetworkNote() const override {
        return QStringLiteral(
            "用於安裝套件和從遠端擷取。開啟後，沙箱中的指令也能連到這台電腦上執行的服務，"
            "例如本機伺服器、資料庫和桌面本身的服務。");
    }

    // ---- App shell: start-up, window, platform services
    QString localeName() const override { return QStringLiteral("zh"); }
    QString revealInFileManager() const override { return QStringLiteral("在檔案管理員中顯示"); }
    QString back() const override { return QStringLiteral("返回"); }
    // The error is joined to the end instead of being inserted with arg, so it appears unchanged
    // whatever it contains. An empty error leaves the sentence ending at the colon.
    QString settingNotSaved(const QString &error) const override {
        return QStringLiteral("無法儲存這項設定，Pelto 重新啟動後會恢復原狀：") + error;
    }
    QString appearanceTheme() const override { return QStringLiteral("主題"); }
    QString appearanceLanguage() const override { return QStringLiteral("語言"); }
    QString appearanceSystem() const override { return QStringLiteral("系統"); }
    QString appearanceLight() const override { return QStringLiteral("淺色"); }
    QString appearanceDark() const override { return QStringLiteral("深色"); }
    QString appearanceDescription() const override { return QStringLiteral("選擇 App 的主題與語言，或跟隨系統設定。"); }
    // The fixed true asks for the Chinese column of the command table. A name the table lacks
    // comes back as an empty string, so callers have to allow for a command without a description.
    QString builtInCommandDescription(const QString &name) const override { return builtInCommandText(name, true); }
    // Works like the command description, but over the table of tools: git gives Git 面板、工作樹與程式碼審查,
    // and an unknown tool gives an empty string.
    QString doctorPurpose(const QString &tool) const override { return doctorPurposeText(tool, true); }
    // chats(n) supplies the subject and the literal carries on from it, so the two must read as
    // one sentence: 2 starts it with 有 2 個對話仍在處理中. The rest tells the user what quitting does to
    // running replies and must change along with that behaviour.
    QString quitWhileRunningMessage(int n) const override {
        return chats(n) + QStringLiteral(
                              "仍在處理中。結束 App 會讓回覆停在目前的位置；下次開啟 Pelto "
                              "時，每個對話都會標示回覆已中斷，並可按「繼續」接著做。");
    }
    // theseFiles supplies the subject and the literal starts with the verb: 這個檔案會回到 for 1, 這 3
    // 個檔案會回到 for 3. Unlike the restore messages below, this one says that the conversation
    // restarts from the message too, with the later replies kept as another version.
    QString rewindFilesMessage(int n) const override {
        return theseFiles(n) + QStringLiteral(
                                   "會回到這則訊息之前的狀態，對話也從這則訊息重新開始；之後的回覆會保留為另一個版"
                                   "本，可以切換回去。檔案之後的修改（包括你自己的）都會遺失。");
    }
    // For a restore that moves the files back and leaves the conversation alone. The warning that
    // later edits are lost, the user's own included, is what the user decides on, so it must
    // survive any rewording.
    QString restoreFilesMessage(int n) const override {
        return theseFiles(n) +
               QStringLiteral("會回到這則訊息之前的狀態。之後的修改（包括你自己的）都會遺失；對話內容保持不變。");
    }
    // Differs from the message above in the point it returns to: the state at a checkpoint instead
    // of the moment before a message.
    QString restoreCheckpointMessage(int n) const override {
        return theseFiles(n) + QStringLiteral(
                                   "會回到這個檢查點的狀態，也就是之後的修改之前。之後的修改（包括你自己的）都會遺失；"
                                   "對話內容保持不變。");
    }
    // Starts from someFiles, not theseFiles, because it speaks of files the reader has not been
    // told about yet: 2 gives 有 2 個檔案, followed by how they were changed outside the chat.
    QString restoreFilesEditedWarning(int n) const override {
        return someFiles(n) +
               QStringLiteral("在這個對話最後一次讀取或修改後，又在對話之外被修改過；還原會覆蓋這些修改。");
    }
    // The pronoun in the middle has to agree with the count at the start: 1 gives 它, another
    // number 它們. The parentheses round the conditional are needed, since + binds tighter than ?:
    // and the text on the left would otherwise be drawn into the condition.
    QString restoreFilesFromHistoryNote(int n) const override {
        return someFiles(n) +
               QStringLiteral("會保持現狀：在這個時間點之後，Git 透過 checkout、pull、merge 或 rebase 帶進了") +
               (n == 1 ? QStringLiteral("它") : QStringLiteral("它們")) +
               QStringLiteral("的新版本；還原會撤銷不是這個對話所做的已提交工作。");
    }
    // Here n counts the other chats, while names lists the files they are working on. For 1 the
    // sentence opens with 另一個對話 and later says 它; for 3 it opens with 另外 3 個對話 and says 它們. Both
    // conditionals test the same n and have to be changed together. names goes in as it stands, so
    // the caller has to put separators between several files.
    QString restoreFilesBlocked(int n, const QString &names) const override {
        return (n == 1 ? QStringLiteral("另一個對話") : QStringLiteral("另外 %1 個對話").arg(n)) +
               QStringLiteral("仍在處理這些檔案：") + names + QStringLiteral("。請等") +
               (n == 1 ? QStringLiteral("它") : QStringLiteral("它們")) +
               QStringLiteral("完成或停止後再還原，以免彼此覆蓋修改。");
    }
    // Commits come before files in the parameters and in the text: 3 and 5 give 3 個提交 · 5 個檔案.
    // Both are int, so the compiler would not notice a call that swaps them.
    QString gitMergeSummary(int commits, int files) const override {
        return QStringLiteral("%1 個提交 · %2 個檔案").arg(commits).arg(files);
    }
    QString gitPushTo(const QString &remote) const override { return QStringLiteral("推送到 ") + remote; }
    // The remote stands in mid-sentence, so the pieces on either side carry the spaces: origin
    // gives 在 origin 上刪除….
    QString gitDeleteOnRemote(const QString &remote) const override {
        return QStringLiteral("在 ") + remote + QStringLiteral(" 上刪除…");
    }
    // ---- Replies: formatted text, selection, quoting and code blocks
    QString addToComposer() const override { return QStringLiteral("加入至輸入框"); }
    QString selectionCopy() const override { return QStringLiteral("複製"); }
    QString selectionSelectAll() const override { return QStringLiteral("全選"); }
    QString linkConfirmTitle() const override { return QStringLiteral("要開啟這個連結嗎？"); }
    // The target stands alone above a blank line, apart from the explanation. The wording states
    // that it is not a web link, so it suits only targets for which that is true.
    QString linkConfirmMessage(const QString &target) const override {
        return QStringLiteral("%1\n\n這不是網頁連結：它會以系統為此類連結設定的程式開啟。").arg(target);
    }
    QString linkConfirmOpen() const override { return QStringLiteral("開啟"); }
    // The host tells the user which server a click will contact, so it has to be the one the image
    // is loaded from.
    QString replyImageLoadTip(const QString &host) const override {
        return QStringLiteral("點按以從 %1 載入圖片").arg(host);
    }
    QString codeLanguageFallback() const override { return QStringLiteral("程式碼"); }
    QString codeShowTheCode() const override { return QStringLiteral("顯示程式碼"); }
    QString codeShowTheDiagram() const override { return QStringLiteral("顯示圖表"); }
    QString codePreviewInBrowser() const override { return QStringLiteral("在瀏覽器中預覽"); }
    QString codeWrapLongLines() const override { return QStringLiteral("長行自動換行"); }
    QString codeSaveToFile() const override { return QStringLiteral("儲存為檔案…"); }
    QString codeSaved(const QString &name) const override { return QStringLiteral("已儲存 %1").arg(name); }
    // Takes the total number of lines, not the number hidden: a block of 120 lines reads 顯示全部 120
    // 行.
    QString codeShowAllLines(int count) const override { return QStringLiteral("顯示全部 %1 行").arg(count); }
    QString codeShowLess() const override { return QStringLiteral("顯示較少"); }
    QString codeCopy() const override { return QStringLiteral("複製"); }
    QString codeCopied() const override { return QStringLiteral("已複製"); }

    // ---- Home workspace: shortcuts, layout, inspector and error toasts
    QString shortcutLabel(const QString &name) const override { return shortcutLabelText(name, true); }
    // Maps a number to a heading by position, 0 for 一般 up to 3 for 頁面, so the order of the array
    // has to agree with the numbers callers pass.
    QString shortcutGroup(int group) const override {
        // An array of plain pointers to literals, set up once and shared by later calls. The bytes
        // are read as UTF-8, which is why the next step converts them with fromUtf8.
        static const char *const names[] = {"一般", "對話", "面板", "頁面"};
        // The range test comes first, so nothing outside the array is read: -1 or 4 gives a null
        // string. A fifth heading also needs the 4 raised to 5, or it would not be returned.
        return group >= 0 && group < 4 ? QString::fromUtf8(names[group]) : QString();
    }
    QString keyboardShortcuts() const override { return QStringLiteral("鍵盤快捷鍵"); }
    QString editorKeys() const override { return QStringLiteral("編輯器"); }
    QString messageBoxKeys() const override { return QStringLiteral("在訊息輸入框中"); }
    QString chatsButton() const override { return QStringLiteral("對話"); }
    QString showSidebar() const override { return QStringLiteral("顯示側邊欄"); }
    QString inspectorResizeTip() const override { return QStringLiteral("拖曳以調整寬度，拖到右側邊緣即可關閉"); }
    QString inspectorPanel(int panel) const override { return inspectorPanelText(panel, true); }
    QString inspectorMore() const override { return QStringLiteral("更多"); }
    QString hideInspector() const override { return QStringLiteral("隱藏檢查器"); }
    QString showInspector() const override { return QStringLiteral("顯示檢查器"); }
    QString topBarTerminal() const override { return QStringLiteral("終端機"); }
    QString topBarToggleTerminal() const override { return QStringLiteral("切換終端機"); }
    QString topBarProjects() const override { return QStringLiteral("專案"); }
    QString topBarShowProjects() const override { return QStringLiteral("顯示或隱藏專案"); }
    QString topBarSession() const override { return QStringLiteral("工作階段"); }
    QString topBarSessionDetails() const override { return QStringLiteral("工作階段資訊"); }
    QString topBarClearCoordinator() const override { return QStringLiteral("清除協調代理的訊息"); }
    QString topBarNewChat() const override { return QStringLiteral("新對話"); }
    QString summarizeEarlierMessages() const override { return QStringLiteral("摘要較早的訊息"); }
    QString summarizingEarlierMessages() const override { return QStringLiteral("正在摘要較早的訊息…"); }
    QString inspectorTabsGroup() const override { return QStringLiteral("選擇檢查器要顯示的內容"); }
    // The folder opens the sentence, so the literal begins with the space that parts it from the
    // Chinese text.
    QString worktreeNotInRepository(const QString &folder) const override {
        return folder + QStringLiteral(" 不在 git 儲存庫中，所以對話無法有自己的 worktree。");
    }
    QString worktreeNotMade(const QString &cause) const override {
        return QStringLiteral("無法建立 worktree：") + cause;
    }
    // Announces another attempt as well as the failure, so it fits only where saving will be tried
    // again.
    QString chatsNotSaved(const QString &cause) const override {
        return QStringLiteral("無法儲存你的對話，若 App 關閉，最近的變更可能會遺失。稍後會再試一次：") + cause;
    }
    QString chatsNotRead(const QString &cause) const override {
        return QStringLiteral("無法讀取你儲存的對話：") + cause;
    }
    QString chatNotOpened(const QString &cause) const override { return QStringLiteral("無法開啟對話：") + cause; }
    QString conversationNotSummarized(const QString &cause) const override {
        return QStringLiteral("無法摘要這段對話：") + cause;
    }
    // The word API follows the provider directly, so the argument has to be the bare name; one
    // that already ends in API would show the word twice.
    QString addApiKeyFirst(const QString &provider) const override {
        return QStringLiteral("請先在設定中新增 ") + provider + QStringLiteral(" API 金鑰。");
    }

    // ---- Transcript: rows, dividers, reasoning, activity line and copy button
    QString transcriptJumpToLatest() const override { return QStringLiteral("跳到最新"); }
    QString transcriptPreviousVersion() const override { return QStringLiteral("上一個版本"); }
    QString transcriptNextVersion() const override { return QStringLiteral("下一個版本"); }
    QString transcriptToday() const override { return QStringLiteral("今天"); }
    QString transcriptYesterday() const override { return QStringLiteral("昨天"); }
    QString transcriptSwitchedTo(const QString &model) const override { return QStringLiteral("已切換至 ") + model; }
    QString transcriptEarlierSummarized() const override { return QStringLiteral("較早的訊息已摘要"); }
    QString transcriptSummaryTitle() const override { return QStringLiteral("較早訊息的摘要"); }
    // Holds only while the summary is sent to the model in place of the messages above it.
    QString transcriptSummaryNote() const override { return QStringLiteral("模型會收到這份摘要，取代上方的訊息。"); }
    QString transcriptRetry() const override { return QStringLiteral("重試"); }
    QString reasoningThinking() const override { return QStringLiteral("思考中…"); }
    QString reasoningThoughts() const override { return QStringLiteral("思考過程"); }
    // duration arrives as finished text with its units; nothing is converted or added here.
    QString reasoningThoughtFor(const QString &duration) const override { return QStringLiteral("思考了 ") + duration; }
    QString activityWorking() const override { return QStringLiteral("處理中…"); }
    QString activityUsingComputer() const override { return QStringLiteral("正在操作電腦…"); }
    QString activityUsingApp(const QString &app) const override { return QStringLiteral("正在操作 %1…").arg(app); }
    QString activityWaitingForAnswer() const override { return QStringLiteral("等待你的回應"); }
    // The current attempt goes first and the total second: 2 and 5 give 重新嘗試中（2/5）….
    QString activityRetryingOf(qint64 attempt, qint64 attempts) const override {
        return QStringLiteral("重新嘗試中（%1/%2）…").arg(attempt).arg(attempts);
    }
    // Filling in the number first means the reason goes in last and is not searched for markers
    // again, so an error text that contains something like %1 is shown as it is.
    QString activityRetryingReason(qint64 attempt, const QString &reason) const override {
        return QStringLiteral("第 %1 次重新嘗試中：%2").arg(attempt).arg(reason);
    }
    QString activityEscToStop() const override { return QStringLiteral("按 Esc 停止"); }
    QString copyButtonCopy() const override { return QStringLiteral("複製"); }
    QString copyButtonCopied() const override { return QStringLiteral("已複製"); }

    // ---- Message box: writing, sending, modes, key hints, the approval and queued bars
    QString composerModeAnnouncement(const QString &label) const override { return QStringLiteral("模式：") + label; }
    QString composerModeAsk() const override { return QStringLiteral("先詢問"); }
    QString composerModeAcceptEdits() const override { return QStringLiteral("自動接受修改"); }
    QString composerModeAutoRun() const override { return QStringLiteral("自動執行"); }
    QString composerModePlan() const override { return QStringLiteral("計畫模式"); }
    // The four mode descriptions tell the user what may happen without a question. In this mode
    // both edits and commands wait for an answer, in the next one commands alone do, auto-run
    // starts commands unasked, and plan mode stays read-only until the plan is approved. A change
    // to what a mode permits has to be carried over here.
    QString composerModeAskDescription() const override { return QStringLiteral("每次修改與每個指令執行前先詢問"); }
    QString composerModeAcceptEditsDescription() const override {
        return QStringLiteral("直接修改專案中的檔案，執行指令前先詢問");
    }
    QString composerModeAutoRunDescription() const override {
        return QStringLiteral("此對話中的指令直接執行，不先詢問");
    }
    QString composerModePlanDescription() const override {
        return QStringLiteral("先以唯讀方式調查，再提出計畫，核准後才修改檔案或執行指令");
    }
    QString composerCoordinatorPlaceholder() const override { return QStringLiteral("請協調代理在各專案完成某件事"); }
    QString planApprovalText() const override { return QStringLiteral("依計畫執行。"); }
    QString composerReplyTo(const QString &agent) const override {
        return QStringLiteral("回覆 ") + agent + QStringLiteral("…");
    }
    QString composerPlaceholder() const override { return QStringLiteral("今天想做些什麼？"); }
    QString composerMemory() const override { return QStringLiteral("記憶"); }
    QString composerExpandEditor() const override { return QStringLiteral("展開編輯器"); }
    QString composerShellNote() const override {
        return QStringLiteral("在對話的資料夾中執行；輸出會隨你的下一則訊息傳送");
    }
    // Says that the note reaches every chat in the folder, not just the current one, because it
    // goes into a file they share.
    QString composerNoteNote() const override {
        return QStringLiteral("加入資料夾的 AGENTS.md（或 CLAUDE.md），其中的每個對話都會遵循");
    }
    QString composerThinkNote() const override { return QStringLiteral("此回覆會先思考"); }
    QString composerRunTooltip() const override { return QStringLiteral("執行並附加輸出"); }
    QString composerRememberTooltip() const override { return QStringLiteral("加入專案指示"); }
    QString composerQueueTooltip() const override { return QStringLiteral("目前步驟完成後傳送"); }
    QString composerStop() const override { return QStringLiteral("停止"); }
    QString composerSend() const override { return QStringLiteral("傳送"); }
    QString composerSendNow() const override { return QStringLiteral("立即傳送"); }
    QString composerNewWorktree() const override {
        return QStringLiteral("新對話會有自己的 git worktree 和分支，改動不會影響這個資料夾或其他對話");
    }
    // This form of arg takes both strings at once: branch fills %1 and path fills %2, although the
    // path comes first in the Chinese sentence. The markers are replaced in one pass, so a branch
    // name that contains %2 cannot be mistaken for the place of the path.
    QString composerWorksOn(const QString &branch, const QString &path) const override {
        return QStringLiteral("在 %2 的 worktree 中處理 %1").arg(branch, path);
    }
    // The 5 is written into the text, so it has to be changed together with the limit that is
    // applied to attachments.
    QString composerAttachmentLimit() const override { return QStringLiteral("最多可以附加 5 個檔案。"); }
    QString composerKeysHeading() const override { return QStringLiteral("在訊息輸入框中"); }
    QString composerKeySend() const override { return QStringLiteral("傳送"); }
    QString composerKeyNewLine() const override { return QStringLiteral("換行"); }
    QString composerKeyCommands() const override { return QStringLiteral("指令"); }
    QString composerKeyFiles() const override { return QStringLiteral("檔案"); }
    QString composerKeyShellCommand() const override { return QStringLiteral("Shell 指令"); }
    QString composerKeyRemember() const override { return QStringLiteral("記住"); }
    QString composerKeyPreviousMessages() const override { return QStringLiteral("先前的訊息"); }
    QString composerKeySearchPrevious() const override { return QStringLiteral("搜尋先前的訊息"); }
    QString composerKeyStash() const override { return QStringLiteral("暫存草稿，或取回已暫存的"); }
    QString composerKeyAllow() const override { return QStringLiteral("允許"); }
    QString composerKeyDecline() const override { return QStringLiteral("拒絕"); }
    QString composerKeyStop() const override { return QStringLiteral("停止"); }
    QString composerKeyQueue() const override { return QStringLiteral("排入佇列"); }
    QString composerKeyEditQueued() const override { return QStringLiteral("編輯排隊訊息"); }
    QString composerKeyRun() const override { return QStringLiteral("執行"); }
    QString composerKeySaveNote() const override { return QStringLiteral("儲存筆記"); }
    QString composerKeyAllKeys() const override { return QStringLiteral("所有快捷鍵"); }
    QString approvalWaiting() const override { return QStringLiteral("有一個步驟正在等待你核准"); }
    QString approvalAllow() const override { return QStringLiteral("允許"); }
    QString approvalDecline() const override { return QStringLiteral("拒絕"); }
    QString queuedWord() const override { return QStringLiteral("已排隊"); }
    QString queuedNotSent() const override { return QStringLiteral("尚未傳送"); }
    // The key is part of the label, so binding the action to another key means changing this text.
    QString queuedEdit() const override { return QStringLiteral("編輯 (↑)"); }
    QString queuedDontSend() const override { return QStringLiteral("不要傳送"); }
    QString queuedActions() const override { return QStringLiteral("排隊訊息的操作"); }
    // The verbs come in pairs, and each refusal repeats its verb, as in 套用 and 不要套用. Reword both
    // sides together so that the two choices stay plainly opposed.
    QString toolVerbApply() const override { return QStringLiteral("套用"); }
    QString toolVerbDontApply() const override { return QStringLiteral("不要套用"); }
    QString toolVerbAllow() const override { return QStringLiteral("允許"); }
    QString toolVerbDontAllow() const override { return QStringLiteral("不允許"); }
    QString toolVerbRun() const override { return QStringLiteral("執行"); }
    QString toolVerbDontRun() const override { return QStringLiteral("不要執行"); }
    // The three risk texts rise in severity: reading, changing this computer, and going online or
    // doing something that cannot be undone. The last one joins two conditions with "or", so it
    // fits an action that meets either.
    QString toolRiskReads() const override { return QStringLiteral("只讀取"); }
    QString toolRiskChanges() const override { return QStringLiteral("會修改本機"); }
    QString toolRiskReachesOut() const override { return QStringLiteral("對外連線或無法復原"); }
    // The three undo texts are not interchangeable: this one promises that 還原 reverses the change,
    // the next denies it for 還原 alone, and the third leaves the outcome open.
    QString toolUndoRestorable() const override { return QStringLiteral("可用「還原」復原。"); }
    QString toolUndoNotByRestore() const override { return QStringLiteral("「還原」無法復原這項變更。"); }
    QString toolUndoMayNot() const override { return QStringLiteral("這項操作可能無法復原。"); }
    QString toolStatusStopped() const override { return QStringLiteral("已停止"); }
    QString toolStatusRunning() const override { return QStringLiteral("執行中…"); }
    // Counts uses, not different tools: three calls of the same tool read 使用了 3 次工具.
    QString toolUses(qint64 n) const override { return QStringLiteral("使用了 %1 次工具").arg(n); }
    QString toolStatusWaitingTurn() const override { return QStringLiteral("等候中"); }
    QString toolStatusNeedsApproval() const override { return QStringLiteral("等待核准"); }
    QString toolStatusDeclined() const override { return QStringLiteral("已拒絕"); }
    QString toolStatusTimedOut() const override { return QStringLiteral("逾時"); }
    QString toolStatusFailed() const override { return QStringLiteral("失敗"); }
    // The parameter is signed, so a negative code keeps its minus sign: -1 gives 結束代碼 -1.
    QString toolStatusExitCode(qint64 n) const override { return QStringLiteral("結束代碼 %1").arg(n); }
    QString toolNoChanges() const override { return QStringLiteral("沒有變更"); }
    QString toolNoOutput() const override { return QStringLiteral("沒有輸出"); }
    // Ends in a colon, so the names of the files are expected to follow; toolAskPatch puts its
    // count into a complete question instead.
    QString toolChangedFiles(qint64 n) const override { return QStringLiteral("修改了 %1 個檔案：").arg(n); }
    QString toolAskCreate(const QString &title) const override { return QStringLiteral("要建立 %1 嗎？").arg(title); }
    QString toolAskChange(const QString &title) const override {
        return QStringLiteral("要對 %1 套用這項變更嗎？").arg(title);
    }
    QString toolAskPatch(qint64 n) const override { return QStringLiteral("要對 %1 個檔案套用這些變更嗎？").arg(n); }
    // Gives both grounds for asking, a path outside the project folder or one that may hold
    // secrets, joined by "or", so one text serves either case.
    QString toolAskRead(const QString &path) const override {
        return QStringLiteral("要讓模型讀取 %1 嗎？它在專案資料夾外，或可能含有機密。").arg(path);
    }
    // Points out that the address itself is sent: whatever is written into a URL reaches the site,
    // even when the page is only read.
    QString toolAskFetch() const override {
        return QStringLiteral("要讓模型擷取這個網頁嗎？網址中的內容會傳送給該網站。");
    }
    // One arg call fills both places, since it replaces every occurrence of the lowest-numbered
    // marker. The text also sets out how long the access lasts and what it covers, from window
    // contents and clipboard to clicks and typing, so it has to keep in step with what the model
    // can do in the app.
    QString toolAskUseApp(const QString &app) const override {
        return QStringLiteral(
                   "要讓模型使用 %1 嗎？在這個對話結束前，它能看到 %1 "
                   "的視窗內容與剪貼簿，並在其中點按、輸入和選取選單項目。")
            .arg(app);
    }
    // The run questions vary in two respects: whether the command leaves the sandbox, which adds
    // the warning about files and network, and whether a folder is named. This one has the warning
    // but no folder.
    QString toolAskRunOutside() const override {
        return QStringLiteral("要在沙箱外執行這個指令嗎？它將可變更任何檔案並連上網路。");
    }
    QString toolAskRunHere() const override { return QStringLiteral("要在你的電腦上執行這個指令嗎？"); }
    QString toolAskRunIn(const QString &folder) const override {
        return QStringLiteral("要在 %1 中執行這個指令嗎？").arg(folder);
    }
    // Joins the warning of toolAskRunOutside with a folder. The two describe the same permission,
    // so the warning has to stay the same in both.
    QString toolAskRunOutsideIn(const QString &folder) const override {
        return QStringLiteral("要在沙箱外、於 %1 中執行這個指令嗎？它將可變更任何檔案並連上網路。").arg(folder);
    }
    QString toolAllowApp(const QString &app) const override { return QStringLiteral("一律允許 %1").arg(app); }
    // Ends in a colon because the rule being allowed is to follow it, whereas toolAllowInChat is
    // complete by itself.
    QString toolAllowInProject() const override { return QStringLiteral("在此專案中一律允許："); }
    // The permission outlasts the chat, since it is written to a file in the project that Claude
    // Code follows as well. The path and the /permissions command are spelled out here, so a
    // change to either has to be made in this text too.
    QString toolAllowInProjectTip() const override {
        return QStringLiteral(
            "將規則加入專案的 .claude/settings.local.json，Claude Code 也會遵循。輸入 /permissions 可查看或移除。");
    }
    QString toolAcceptEdits() const override { return QStringLiteral("在此對話中自動接受修改"); }
    QString toolAllowInChat() const override { return QStringLiteral("在此對話中一律允許"); }
    QString diffFileNew() const override { return QStringLiteral("新增"); }
    QString diffFileDeleted() const override { return QStringLiteral("刪除"); }
    QString diffBinaryNotShown() const override { return QStringLiteral("不顯示二進位檔案"); }
    QString diffNothingToShow() const override { return QStringLiteral("沒有可顯示的變更"); }
    // Takes the number of lines left out, unlike codeShowAllLines, which takes the total: with 200
    // of 230 lines shown, the caller passes 30.
    QString diffMoreLines(qint64 n) const override { return QStringLiteral("另有 %1 行未顯示").arg(n); }
    QString diffShowUnified() const override { return QStringLiteral("合併顯示"); }
    QString diffShowSideBySide() const override { return QStringLiteral("並排顯示"); }
    QString gitViewOptions() const override { return QStringLiteral("檢視選項"); }
    QString gitViewAsTree() const override { return QStringLiteral("以樹狀檢視"); }
    QString gitViewAsList() const override { return QStringLiteral("以清單檢視"); }
    // Speaks in the user's own voice, of "my" changes, unlike the texts that address the user as
    // 你.
    QString diffReviewCommentsHeading() const override { return QStringLiteral("對我的變更的審閱意見："); }

private:
    // The singular reads the same as the plural with the number 1.
    static QString chats(int n) { return QStringLiteral("有 %1 個對話").arg(n); }
    // For files the reader already knows of: 1 drops the number and gives 這個檔案, 3 gives 這 3 個檔案,
    // and 0 takes the second branch to 這 0 個檔案. The result is a bare subject without a verb or
    // punctuation, which the caller has to supply.
    static QString theseFiles(int n) {
        return n == 1 ? QStringLiteral("這個檔案") : QStringLiteral("這 %1 個檔案").arg(n);
    }
    // Needs no branch for 1, as 有 1 個檔案 reads naturally. The opening 有, "there are", introduces
    // files not mentioned before, so the result cannot simply replace that of theseFiles.
    static QString someFiles(int n) { return QStringLiteral("有 %1 個檔案").arg(n); }
};

}  // namespace pelto
