#pragma once
// The home page's left column: the app's name on the title band, rows that open the app's pages,
// the chat search, the chat list in the user's order and sections, and rows for a waiting update
// and the settings. The home page builds it docked (a 272-px column it can hide, with drag and drop)
// or inside a drawer over a narrow window; it tells the sidebar which page shows and which pages
// the user keeps, and hears back through the signals what the user asked for.
//
// While not searching the list is rebuilt only when what it shows changes (`ListedChatState`), so a
// streamed reply costs nothing here; while searching every change is matched again. Message search
// runs 150 ms after the last key, and a result for an older query is dropped.

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "features/chat/chat_controller.h"
#include "features/chat/sidebar_grouping_controller.h"
#include "features/chat/sidebar_sort_controller.h"
#include "features/chat/ui/sidebar/listed_chat_state.h"
#include "features/chat/ui/sidebar/sidebar_chat_list.h"
#include "features/chat/ui/sidebar/sidebar_list.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

class QMenu;

namespace pelto {

class IconButton;
class SidebarFixedRow;
class SidebarGroupingToggle;
class SidebarSearchField;
class SidebarSortMenu;

// The pages the sidebar's rows open; the home page maps them to its own views.
enum class SidebarPage { chat, board, agent, artifacts, media, scheduled, remote };

// The key hints the rows show, as the home page's shortcut table gives them on this platform.
struct SidebarShortcutHints {
    QString toggleSidebar, newChat, board, agent, artifacts, media, scheduled, computers, settings, searchChats;
};

class ConversationSidebar : public QWidget {
    Q_OBJECT

public:
    enum class Form { docked, drawer };

    ConversationSidebar(ChatController &chats, SidebarGroupingController &grouping, SidebarSortController &sort,
                        Form form, QWidget *parent = nullptr);
    ~ConversationSidebar() override;

    void setCurrentPage(SidebarPage page);
    void setShownPages(const QSet<SidebarPage> &pages);
    void setShortcutHints(const SidebarShortcutHints &hints);
    // Gives project headers their model button: `fill` fills the menu of a folder's project model,
    // `tooltip` names the model the folder uses.
    void setProjectModelMenu(std::function<void(QMenu &, const QString &folder)> fill,
                             std::function<QString(const QString &folder)> tooltip);
    // An update is downloaded and waits for a restart.
    void setUpdateReady(bool ready);
    // The time the day sections count from; the clock's own time unless a test fixes it.
    void setNow(std::optional<QDateTime> now);

    SidebarSearchField *searchField() const { return search_; }
    SidebarChatList *chatList() const { return list_; }
    SidebarSortMenu *sortMenu() const { return sortMenu_; }
    SidebarGroupingToggle *groupingToggle() const { return groupingToggle_; }
    const SidebarViewState &viewState() const { return view_; }
    // How often the list was built, and how many message searches ran: what tests count.
    int rebuildCount() const { return rebuilds_; }
    int messageSearchCount() const { return messageSearches_; }
    Form form() const { return form_; }
    // The page moves one sidebar between its column and the drawer of a narrow window.
    void setForm(Form form);

    // The chats the user selected for acting on several at once.
    const QSet<QString> &checked() const { return view_.checked; }
    void clearChecked();
    void uncheck(const QStringList &chatIds);
    QWidget *selectionBar() const { return selectionBar_; }
    // Archives (showing an undo toast) or unarchives the chats.
    void setArchived(const QSet<QString> &chatIds, bool archived);
    // Whether the chat may be dropped there, and what dropping it does.
    bool canDrop(const QString &chatId, const SidebarDropPlace &place) const;
    void dropChat(const QString &chatId, const SidebarDropPlace &place);

signals:
    // After the sidebar opened a chat, a page or the settings: the drawer closes on it.
    void navigated();
    void pageRequested(SidebarPage page);
    void settingsRequested();
    void restartToUpdateRequested();
    void hideRequested();
    // Chats the user asked to delete, with the section's title when a whole section goes; the home
    // page confirms before it deletes.
    void deleteChatsRequested(const QStringList &chatIds, const QString &groupTitle);
    void removeWorktreeRequested(const QString &chatId);
    // The selected chats the user asked to delete.
    void deleteCheckedRequested(const QStringList &chatIds);
    // A message search for `query` was sent to the chats.
    void messageSearchStarted(const QString &query);
    // Its result arrived; `kept` is false when the search text had changed meanwhile.
    void messageSearchFinished(const QString &query, bool kept);

protected:
    // Its own surface, so the drawer of a narrow window shows the sidebar and not the page under it.
    void paintEvent(QPaintEvent *event) override;

private:
    void buildFixedRows();
    void refreshFixedRows();
    void onStateChanged();
    void rebuild();
    void onSearchEdited(const QString &text);
    void clearSearch();
    void searchMessages();
    QCoro::Task<void> runMessageSearch(QString query);
    void onChatTap(const QString &chatId);
    bool onListKey(QKeyEvent &event);
    void toggleChecked(const QString &chatId);
    void requestDeleteChecked();
    void buildSelectionBar();
    void showPage(SidebarPage page);
    void fillChatMenu(class QMenu &menu, const ConversationPtr &chat);
    void fillSelectionMenu(class QMenu &menu);
    QCoro::Task<void> renameChat(QString chatId, QString title);
    void toggleKey(std::vector<SidebarSectionKey> &keys, const SidebarSectionKey &key);

    ChatController &chats_;
    SidebarGroupingController &grouping_;
    SidebarSortController &sort_;
    Form form_;
    SidebarViewState view_;
    std::optional<ListedChatState> listed_;
    std::optional<QDateTime> fixedNow_;
    QTimer searchTimer_;
    // Rebuilds just after local midnight, when "Today" becomes "Yesterday".
    QTimer midnight_;
    SidebarPage page_ = SidebarPage::chat;
    QSet<SidebarPage> shownPages_;
    SidebarShortcutHints hints_;
    bool updateReady_ = false;
    int rebuilds_ = 0;
    int messageSearches_ = 0;

    QVBoxLayout *pageRows_ = nullptr;
    std::vector<std::pair<SidebarPage, SidebarFixedRow *>> rows_;
    SidebarFixedRow *newChat_ = nullptr;
    SidebarFixedRow *restart_ = nullptr;
    SidebarFixedRow *settings_ = nullptr;
    IconButton *hide_ = nullptr;
    SidebarSearchField *search_ = nullptr;
    QWidget *chatsHeader_ = nullptr;
    QWidget *selectionBar_ = nullptr;
    QLabel *selectionCount_ = nullptr;
    IconButton *deleteChecked_ = nullptr;
    std::optional<QString> anchor_;
    SidebarSortMenu *sortMenu_ = nullptr;
    SidebarGroupingToggle *groupingToggle_ = nullptr;
    QStackedWidget *body_ = nullptr;
    SidebarChatList *list_ = nullptr;
    QLabel *empty_ = nullptr;
};

}  // namespace pelto
