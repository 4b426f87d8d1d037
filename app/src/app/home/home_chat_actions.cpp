#include "app/home/home_chat_actions.h"

#include <QApplication>
#include <QClipboard>
#include <QWidget>

#include "agent/permissions/path_access.h"
#include "app/home/home_page.h"
#include "app/scope/app_scope.h"
#include "features/chat/chat_controller.h"
#include "features/chat/sidebar_grouping_controller.h"
#include "features/chat/sidebar_sort_controller.h"
#include "features/chat/ui/composer/composer_mode.h"
#include "features/chat/ui/dialogs/attention_dialog.h"
#include "features/chat/ui/dialogs/remove_chat_worktree.h"
#include "features/chat/ui/sidebar/conversation_grouping.h"
#include "features/chat/ui/sidebar/conversation_sidebar.h"
#include "features/settings/api_key_dialog.h"
#include "l10n/chat_action_texts.h"
#include "l10n/chat_management_texts.h"
#include "shared/core/text_trim.h"
#include "shared/widgets/confirm_destructive.h"
#include "shared/widgets/toast.h"

namespace pelto {

HomeChatActions::HomeChatActions(QWidget *page, AppScope &scope, ConversationSidebar &sidebar,
                                 const SidebarGroupingController &grouping, const SidebarSortController &sort)
    : QObject(page), page_(page), scope_(scope), chats_(scope.chatController()), sidebar_(&sidebar),
      grouping_(grouping), sort_(sort) {
    connect(&sidebar, &ConversationSidebar::deleteChatsRequested, this,
            [this](const QStringList &ids, const QString &title) {
                if (!title.isEmpty()) {
                    QCoro::Task<void> asking = deleteSection(ids, title);
                } else if (ids.size() == 1) {
                    QCoro::Task<void> asking = deleteChat(ids.front());
                }
            });
    connect(&sidebar, &ConversationSidebar::deleteCheckedRequested, this,
            [this](const QStringList &ids) { QCoro::Task<void> asking = deleteChecked(ids); });
    connect(&sidebar, &ConversationSidebar::removeWorktreeRequested, this,
            [this](const QString &id) { QCoro::Task<void> removing = removeWorktree(id); });
}

// ---- Sending

QCoro::Task<bool> HomeChatActions::submit(QString text, std::vector<Attachment> attachments, bool queue) {
    // Slash commands and the folder's skills come before this with the commands of the box.
    if (!queue) {
        QCoro::Task<bool> sending = send(std::move(text), std::move(attachments));
        co_return co_await sending;
    }
    chats_.queue(std::move(text), std::move(attachments));
    co_return true;
}

AiProvider HomeChatActions::providerOfNextMessage(const AiSettings &settings) const {
    // The provider the chat controller will ask: the chat's own model, else the new chat's, else
    // its project's, else the settings' provider.
    const ChatState &state = chats_.state();
    const ConversationPtr chat = state.selected();
    std::optional<ChatModel> model = chat ? chat->model : state.draftModel;
    if (!chat && !model)
        model = scope_.projectModels().value().modelFor(projectFolderOf(state.draftWorkingDirectory));
    return settings.usingModel(model).provider;
}

QCoro::Task<bool> HomeChatActions::send(QString text, std::vector<Attachment> attachments,
                                        std::optional<QString> prompt) {
    const QPointer<HomeChatActions> self(this);
    if (chats_.state().isLoadingMessages())
        co_return false;
    llm::AiSettingsController &aiSettings = scope_.aiSettings();
    llm::ApiKeysController &apiKeys = scope_.apiKeys();
    QCoro::Task<AiSettings> readingSettings = aiSettings.loaded();
    const AiSettings settings = co_await readingSettings;
    if (!self || !self->page_)
        co_return false;
    if (!self->chats_.state().usesExternalAgent()) {
        const AiProvider provider = self->providerOfNextMessage(settings);
        QCoro::Task<llm::ApiKeys> readingKeys = apiKeys.loaded();
        const llm::ApiKeys keys = co_await readingKeys;
        if (!self || !self->page_)
            co_return false;
        if (!keys.contains(provider)) {
            QCoro::Task<bool> asking = showApiKeyDialog(self->page_, provider, apiKeys, aiSettings);
            const bool saved = co_await asking;
            if (!saved)
                co_return false;
        }
    }
    // The approvals of the folder's MCP servers and hooks come here once the app has their dialogs;
    // until then hooks that need approval stay off.
    if (!self || !self->page_)
        co_return false;
    if (self->followReply)
        self->followReply();
    const ChatState &state = self->chats_.state();
    if (self->openSessionPanel && state.messages().empty() && self->page_->width() >= HomePage::kWideFrom &&
        (!self->mayOpenSessionPanel || self->mayOpenSessionPanel()))
        self->openSessionPanel();
    SendOptions options;
    options.attachments = std::move(attachments);
    options.prompt = std::move(prompt);
    // The reply runs on by itself; the message box is free again at once.
    QCoro::Task<void> sending = self->chats_.send(std::move(text), std::move(options));
    Q_UNUSED(sending);
    co_return true;
}

void HomeChatActions::answerToolCall(const QString &chatId, ToolAnswer answer) {
    switch (answer) {
    case ToolAnswer::allow:
        chats_.approveToolCall(true, chatId);
        break;
    case ToolAnswer::decline:
        chats_.approveToolCall(false, chatId);
        break;
    case ToolAnswer::allowAlways:
        chats_.allowAllToolCalls(chatId);
        break;
    case ToolAnswer::allowRule: {
        QCoro::Task<void> writing = chats_.allowToolCallsLikeIt();
        break;
    }
    case ToolAnswer::allowApp: {
        QCoro::Task<void> writing = chats_.allowComputerApp();
        break;
    }
    }
}

// ---- The chat's small actions

QCoro::Task<void> HomeChatActions::copyLastReply() {
    const MessageList messages = chats_.state().messages();
    for (std::size_t i = messages.size(); i-- > 0;) {
        const ChatMessage &message = messages[i];
        if (message.role != ChatRole::model || trimBlanks(message.text).isEmpty())
            continue;
        QApplication::clipboard()->setText(message.text);
        if (page_)
            showToast(page_, ChatActionTexts::current().copiedLastReply());
        break;
    }
    co_return;
}

QCoro::Task<void> HomeChatActions::showAttention() {
    const QPointer<HomeChatActions> self(this);
    if (!page_)
        co_return;
    QCoro::Task<std::optional<QString>> asking = AttentionDialog::ask(page_, chatsNeedingAttention(chats_.state()));
    const std::optional<QString> picked = co_await asking;
    if (picked && self && self->page_ && self->page_->isVisible())
        self->chats_.select(*picked);
}

QCoro::Task<bool> HomeChatActions::clearAgent() {
    const QPointer<HomeChatActions> self(this);
    const std::optional<QString> id = chats_.state().selectedId;
    if (!id || !page_)
        co_return false;
    const ChatActionTexts texts = ChatActionTexts::current();
    QCoro::Task<bool> asking =
        confirmDestructive(page_, texts.clearCoordinatorTitle(), texts.clearCoordinatorMessage(), texts.clear(), true);
    const bool confirmed = co_await asking;
    if (!confirmed || !self || !self->page_ || !self->page_->isVisible())
        co_return false;
    self->chats_.clearMessages(*id);
    co_return true;
}

void HomeChatActions::cycleMode(const ChatState &state) {
    const ComposerMode mode = next(composerModeOf(state.planMode(), state.autoRunCommands(), state.acceptEdits()));
    chats_.setSelectedAcceptEdits(mode == ComposerMode::acceptEdits);
    chats_.setSelectedAutoRunCommands(mode == ComposerMode::autoRun);
    chats_.setSelectedPlanMode(mode == ComposerMode::plan);
}

std::vector<ConversationPtr> chatsInSidebarOrder(const ChatState &state, SidebarGrouping grouping, SidebarSort sort,
                                                 const QDateTime &now) {
    std::vector<ConversationPtr> listed;
    for (const ConversationPtr &chat : state.conversations)
        if (!chat->coordinator && (!chat->archived || chat->id == state.selectedId))
            listed.push_back(chat);
    const std::vector<ConversationPtr> sorted = sortConversations(listed, sort);
    std::vector<ConversationPtr> sequence;
    const auto take = [&sequence](const auto &sections) {
        for (const auto &[group, chats] : sections)
            sequence.insert(sequence.end(), chats.begin(), chats.end());
    };
    if (grouping == SidebarGrouping::project)
        take(groupConversationsByProject(sorted, sort));
    else
        take(groupConversations(sorted, now, sort));
    return sequence;
}

void HomeChatActions::selectAdjacentChat(int step) {
    const ChatState &state = chats_.state();
    const std::vector<ConversationPtr> sequence =
        chatsInSidebarOrder(state, grouping_.state(), sort_.state(), QDateTime::currentDateTime());
    if (sequence.empty())
        return;
    const auto at = std::find_if(sequence.begin(), sequence.end(),
                                 [&state](const ConversationPtr &chat) { return chat->id == state.selectedId; });
    const qsizetype last = qsizetype(sequence.size()) - 1;
    const qsizetype target = at == sequence.end() ? 0 : std::clamp<qsizetype>((at - sequence.begin()) + step, 0, last);
    if (at == sequence.end() || target != at - sequence.begin())
        chats_.select(sequence[std::size_t(target)]->id);
}

// ---- The sidebar's actions

QCoro::Task<void> HomeChatActions::deleteChat(QString chatId) {
    const QPointer<HomeChatActions> self(this);
    const ConversationPtr chat = chats_.state().conversation(chatId);
    if (!chat || !page_)
        co_return;
    const ChatManagementTexts l10n = ChatManagementTexts::current();
    QCoro::Task<bool> asking =
        confirmDestructive(page_, l10n.deleteChatTitle(), l10n.deleteChatMessage(chat->title), l10n.deleteAction());
    const bool confirmed = co_await asking;
    if (confirmed && self)
        self->chats_.deleteChat(chatId);
}

QCoro::Task<void> HomeChatActions::deleteChecked(QStringList chatIds) {
    const QPointer<HomeChatActions> self(this);
    if (chatIds.isEmpty() || !page_)
        co_return;
    const ChatManagementTexts l10n = ChatManagementTexts::current();
    const int n = int(chatIds.size());
    QCoro::Task<bool> asking =
        confirmDestructive(page_, l10n.deleteChatsTitle(n), l10n.deleteChatsMessage(n), l10n.deleteAction(), true);
    const bool confirmed = co_await asking;
    // A sidebar that went away meanwhile took its selection with it: nothing is deleted then.
    if (!confirmed || !self || !self->sidebar_)
        co_return;
    self->chats_.deleteMany(chatIds);
    self->sidebar_->uncheck(chatIds);
}

QCoro::Task<void> HomeChatActions::deleteSection(QStringList chatIds, QString title) {
    const QPointer<HomeChatActions> self(this);
    if (chatIds.isEmpty() || !page_)
        co_return;
    const ChatManagementTexts l10n = ChatManagementTexts::current();
    QCoro::Task<bool> asking = confirmDestructive(page_, l10n.deleteChatsInTitle(title),
                                                  l10n.deleteChatsMessage(int(chatIds.size())), l10n.deleteAction());
    const bool confirmed = co_await asking;
    if (confirmed && self)
        self->chats_.deleteMany(chatIds);
}

QCoro::Task<void> HomeChatActions::removeWorktree(QString chatId) {
    const ConversationPtr chat = chats_.state().conversation(chatId);
    if (!chat || !chat->worktree || !page_)
        co_return;
    QCoro::Task<bool> removing = removeChatWorktree(page_, chats_, chat->worktree->branch, chatId);
    co_await removing;
}

}  // namespace pelto
