// What the user answers the agent beyond a plain message: the answers to its questions, the
// approval of its plan, and the errors its generated interfaces ran into; and searching the chats.
#include "agent/tools/ui_errors_prompt.h"
#include "features/chat/chat_controller.h"

namespace pelto {

// Goes out as the prompt of the very message whose text holds the answers, which is what "the
// message above" refers to.
const char kAnsweredPrompt[] =
    "The user answered the questions you asked with `askUserQuestion`, in the message above. Carry on with the task, "
    "following their answers.";

namespace {

const char kApprovedPrompt[] =
    "The user approved the plan you proposed. Implement it now, following its steps; keep a task list with "
    "`updateTodos` while you work.";

}  // namespace

// Both strings come by value, so the coroutine owns them and the caller's may go while the send is
// still running.
QCoro::Task<void> ChatController::answerQuestions(QString chatId, QString answers) {
    SendOptions options;
    options.conversationId = chatId;
    options.prompt = QString::fromLatin1(kAnsweredPrompt);
    QCoro::Task<void> sending = send(std::move(answers), std::move(options));
    co_await sending;
}

// While the chat is busy this returns without sending, and plan mode stays as it was.
QCoro::Task<void> ChatController::approvePlan(QString chatId, QString text) {
    if (state_->isBusy(chatId))
        co_return;
    // Plan mode goes off before the send, so the message that asks for the work does not itself
    // run as planning.
    setPlanMode(chatId, false);
    SendOptions options;
    options.conversationId = chatId;
    options.prompt = QString::fromLatin1(kApprovedPrompt);
    QCoro::Task<void> sending = send(std::move(text), std::move(options));
    co_await sending;
}

// Holds an error back until withUiErrors puts it into a prompt. Errors are compared by their
// dumped text, so one that differs in a single value counts as new.
void ChatController::reportUiError(const QString &chatId, const Json &error) {
    const QString text = QString::fromStdString(error.dump());
    // Indexing creates an empty list for a chat that had none. The erase at the end removes it
    // again if nothing was added, so that withUiErrors can take a present entry to mean at least
    // one error.
    std::vector<Json> &waiting = uiErrors_[chatId];
    const bool known = std::any_of(waiting.begin(), waiting.end(),
                                   [&text](const Json &each) { return QString::fromStdString(each.dump()) == text; });
    // One already sent with an earlier message needs no second report.
    const ConversationPtr chat = conversation(chatId);
    const bool sent = chat && std::any_of(chat->messages.begin(), chat->messages.end(), [&text](const ChatMessage &m) {
                          return m.skillPrompt && m.skillPrompt->contains(text);
                      });
    if (!known && !sent)
        waiting.push_back(error);
    if (waiting.empty())
        uiErrors_.erase(chatId);
}

// Hands the waiting errors out once: with report R and prompt P the result is R, a blank line,
// then P, and without a prompt it is R alone. If nothing waits, the prompt comes back unchanged,
// possibly empty.
std::optional<QString> ChatController::withUiErrors(const QString &id, std::optional<QString> prompt) {
    const auto waiting = uiErrors_.find(id);
    if (waiting == uiErrors_.end())
        return prompt;
    // Moved out first, because the erase destroys the list the iterator points to.
    const std::vector<Json> errors = std::move(waiting->second);
    uiErrors_.erase(waiting);
    const QString report = tools::uiErrorsPrompt(errors);
    return prompt ? report + QStringLiteral("\n\n") + *prompt : report;
}

QCoro::Task<std::map<QString, SearchSnippet>> ChatController::searchMessages(QString query) {
    query = query.trimmed();
    std::map<QString, SearchSnippet> found;
    if (query.isEmpty())
        co_return found;
    const QStringMatcher pattern = searchPattern(query);
    std::vector<QString> unread;
    for (const ConversationPtr &chat : state_->conversations) {
        // A chat whose messages are not in memory is left to the store, which searches all of
        // those in one call after the loop.
        if (!chat->messagesLoaded) {
            unread.push_back(chat->id);
            continue;
        }
        // The qualified name picks the free function; the bare one would find this method.
        if (const std::optional<SearchSnippet> snippet = pelto::searchMessages(chat->messages.toVector(), pattern))
            found.emplace(chat->id, *snippet);
    }
    if (unread.empty())
        co_return found;
    QCoro::Task<std::map<QString, SearchSnippet>> searching = services_.store->search(query, std::move(unread));
    std::map<QString, SearchSnippet> stored = co_await searching;
    // The merge leaves ids already in the map alone, so a snippet found in memory wins over a
    // stored one.
    found.merge(stored);
    co_return found;
}

}  // namespace pelto
