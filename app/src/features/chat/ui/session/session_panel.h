#pragma once
// The panel beside the chat that shows, at a glance, everything around the selected chat (with no
// chat selected, the new-chat draft's agent and folder): the agent's task list, where the chat runs,
// the folder's uncommitted changes, how full the context is, what the chat cost, its background
// agents and the commands the agent left running. The home page puts it in the inspector, under the
// inspector's tab bar, or on a page of its own; outside the tab bar it has a header of its own with
// a close button.
//
// It watches one narrow selection of the chat state (the chat's agent and options, folder, model,
// worktree, whether it is compacting or generating) plus the chat's messages and background agents,
// so a reply streaming in another chat costs nothing here; a card is built again only when what it
// shows changed, and while a reply streams its figures follow at most a few times a second. The
// cards' folds are the one thing it keeps, through SessionSectionsController, shared by every
// place the panel shows.
//
// The code is split by concern: session_panel.cpp (building, watching, folding) and
// session_panel_cards.cpp (what each card shows and when).

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "features/chat/chat_controller.h"
#include "features/chat/message_figures.h"
#include "features/chat/session_sections_controller.h"
#include "features/chat/ui/session/background_tasks_section.h"
#include "features/chat/ui/session/mcp_status_load.h"
#include "features/git/git_providers.h"
#include "features/terminal/terminal_tabs_controller.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pelto {

namespace llm {
class AiSettingsController;
}

class IconButton;
class SessionSectionView;

// What the page lets the panel do; each may be left out, which makes the control that would call it
// inert. The panel offers each only where it applies: the folder with a folder, the changes with a
// known git status, summarizing while the chat is not busy.
struct SessionPanelCallbacks {
    std::function<void()> onClose;
    std::function<void()> onOpenFolder;
    std::function<void()> onShowChanges;
    std::function<void(const QString &path)> onShowFileChanges;
    std::function<void()> onCompact;
    std::function<void(int tabId)> onShowTerminalTab;
};

class SessionPanel : public QWidget {
    Q_OBJECT
public:
    SessionPanel(ChatController &chats, llm::AiSettingsController &settings, GitProviders &git,
                 TerminalTabsController &tabs, SessionSectionsController &sections,
                 SessionPanelCallbacks callbacks = {}, QWidget *parent = nullptr);
    ~SessionPanel() override;

    void setCallbacks(SessionPanelCallbacks callbacks);
    // Asked each time the panel is shown or moved: true under the inspector's tab bar, which shows
    // the panel's title and close itself. Without it the panel always has its header.
    void setInsideInspector(std::function<bool(const QWidget *)> inside);
    // The key hint of the shortcut that shows and hides the panel, for the close button's tooltip.
    void setCloseShortcutHint(const QString &hint);
    // Where the MCP servers' statuses come from; none lists none.
    void setMcpStatusLoader(McpStatusLoader loader);

    // What tests read.
    SessionSectionView *card(SessionSection section) const;
    // The cards on show, top to bottom.
    std::vector<SessionSection> shownSections() const;
    QWidget *header() const { return header_; }
    IconButton *closeButton() const { return close_; }
    // How often the panel worked out its cards again, and how often it built one.
    int rebuildCount() const { return rebuilds_; }
    int cardBuildCount() const { return cardBuilds_; }
    const McpStatusLoad &mcpLoad() const { return *mcp_; }

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Selection;
    struct Cards;

    void buildHeader();
    void placeHeader();
    void onChatChanged();
    void watchFolder(const std::optional<QString> &folder);
    void scheduleRebuild(bool now);
    void rebuild();
    void forgetCards();
    // session_panel_cards.cpp
    Cards workOutCards() const;
    void applyCards(const Cards &cards);
    void buildCard(SessionSection section, const Cards &cards);
    void copy(const QString &text, const QString &done);

    ChatController &chats_;
    llm::AiSettingsController &settings_;
    GitProviders &git_;
    TerminalTabsController &tabs_;
    SessionSectionsController &sections_;
    SessionPanelCallbacks callbacks_;
    std::function<bool(const QWidget *)> insideInspector_;
    QString closeHint_;

    std::unique_ptr<Selection> selection_;
    // The message figures the cards read, kept per message between rebuilds.
    mutable MessageFigures figures_;
    std::shared_ptr<GitStatusContainer> status_;
    QMetaObject::Connection statusConnection_;
    McpStatusLoad *mcp_;
    bool showDone_ = false;
    bool showFinished_ = false;
    QTimer throttle_;
    bool pending_ = false;

    QWidget *header_ = nullptr;
    QLabel *title_ = nullptr;
    IconButton *close_ = nullptr;
    QWidget *rule_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    std::map<SessionSection, SessionSectionView *> views_;
    std::map<SessionSection, QWidget *> dividers_;
    // What the cards were last built from, so an unchanged card is left alone.
    std::unique_ptr<Cards> last_;
    std::vector<SessionSection> shown_;
    bool restyling_ = false;
    int rebuilds_ = 0;
    int cardBuilds_ = 0;
};

}  // namespace pelto
