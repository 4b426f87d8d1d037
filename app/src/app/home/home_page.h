#pragma once
// The home workspace: the chat sidebar, the chat pane (top bar, transcript or the new-chat view,
// message box) and the inspector at the right. It lays itself out for the window's width: below
// 800 px no inspector and the sidebar in a drawer; the sidebar stays beside an open inspector only
// from 1098 px. It re-lays out when its projection of the chat state changes, never per streamed
// token, and answers the app's shortcuts through the app-wide key scope.
//
// Several parts are slots that other screens fill; each is made in one place below (`make…`):
// the sidebar's chat list, the top bar, the message box, the transcript, the new-chat view and the
// inspector's panels.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "app/home/home_panels.h"
#include "app/home/home_view.h"
#include "app/home/inspector_frame.h"
#include "app/home/inspector_items.h"
#include "app/home/page_chat_state.h"
#include "app/home/panel_page.h"
#include "app/shortcuts/app_shortcut.h"
#include "features/chat/ui/composer/composer_inputs.h"
#include "features/chat/ui/tool/tool_approval_prompt.h"
#include "shared/models/token_usage.h"

class QAbstractButton;
class QKeyEvent;
class QPushButton;
class QStackedWidget;
class QVariantAnimation;
class QLabel;

namespace pelto {

class AppScope;
class AppShortcutScope;
class ChatController;
class BottomComposer;
class Composer;
class ContextButton;
class HomeChatActions;
class HomeLifecycle;
class HomeScrolling;
class IconButton;
class InspectorSlide;
class NewChatView;
class TerminalPanel;
class ConversationSidebar;
class FileLinkDetector;
class SidebarGroupingController;
class SidebarSortController;
class SessionSectionsController;
class GitStatusContainer;
struct ProjectModelMenuContext;
class ResizeHandle;
class Transcript;
class TranscriptViewport;
class TopBar;

class HomePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 800;
    static constexpr int kSidebarBesidePanelFrom = 1098;
    static constexpr int kSidebarWidth = 272;
    static constexpr int kInspectorMin = kInspectorLeastWidth;

    explicit HomePage(AppScope &scope, QWidget *parent = nullptr);
    ~HomePage() override;

    // A sentence for the whole run, such as this copy of the app not saving chats.
    void showNotice(const QString &text);

    // The layout as the last build made it.
    bool isWide() const { return wide_; }
    bool sidebarInline() const { return sidebarInline_; }
    bool sidebarOpen() const { return sidebarOpen_; }
    bool drawerOpen() const;
    bool inspectorHasContent() const { return inspectorHasContent_; }
    // The "Chats" or "Show sidebar" button of the bar, or null when the sidebar shows inline.
    QAbstractButton *leadingButton() const;
    TopBar *topBar() const { return topBar_; }
    QWidget *sidebar() const { return sidebar_; }
    InspectorSlide *inspectorSlide() const { return slide_; }
    InspectorFrame *inspectorFrame() const { return frame_; }
    HomeScrolling &scrolling() const { return *scrolling_; }
    // Quitting, carrying on at start and idle archiving; the sidebar's chat actions that ask first.
    HomeLifecycle &lifecycle() const { return *lifecycle_; }
    HomeChatActions &chatActions() const { return *chatActions_; }
    TranscriptViewport *transcript() const;
    Transcript *transcriptView() const { return transcript_; }
    Composer *composer() const { return composer_; }
    // The stack under the chat: the message box, with the banner and the pinned to-dos above it.
    BottomComposer *bottomStack() const { return bottom_; }
    int inspectorWidth() const;

    // The panel model: which panels the page offers and which one is open. A panel whose view has
    // not arrived yet shows an empty state with its name.
    void setOfferedPanels(std::vector<InspectorPanel> panels);
    void setSidePanel(std::optional<InspectorPanel> panel);
    std::optional<InspectorPanel> sidePanel() const { return panels_.shown(); }
    // A panel's toggle: in a wide window it opens beside the chat, or closes when it shows; in a
    // narrow one it comes on a page of its own.
    void togglePanel(InspectorPanel panel);
    void toggleInspector();
    // Shows the Files panel; in a wide window it only ever opens.
    void showFiles();
    // A file link's path, opened in the Files panel of the chat's folder; without a folder nothing.
    void openFileLink(const QString &path);
    // The terminal under the chat, or on a page of its own in a narrow window.
    void toggleTerminal();
    void showTerminalTab(int id);
    bool terminalOpen() const { return terminalOpen_; }
    int terminalHeight() const;
    // The page a narrow window shows a panel on, or null.
    PanelPage *panelPage() const { return page_ && !page_->popped() ? page_.data() : nullptr; }

    // A shortcut's action. `composerOnly` acts only while the message box has the focus; an
    // approval key only while no text field has it.
    enum class Binding { always, composerOnly, approval };
    void bindShortcut(AppShortcut shortcut, std::function<void()> action, Binding when = Binding::always);
    // The page's key handler, reached from the app-wide scope and from keys rising through it.
    bool handleShortcut(QKeyEvent &event);

    void toggleSidebar();
    void openDrawer();
    void closeDrawer();

signals:
    // A file of the folder to show in the Files panel's editor, which opens it from here.
    void fileLinkOpened(const QString &folder, const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The slots: each makes the view that takes that place.
    QWidget *makeSidebar();
    // What the project model menus of the sidebar's project headers offer now.
    ProjectModelMenuContext projectModelContext();
    TopBar *makeTopBar();
    // The top bar's ring of how full the chat's context is; read again when the selected chat's
    // messages, its summary state or its business change, not on every streamed token.
    void updateContextMeter(const ChatState &state, bool force = false);
    void updateTopBar(const std::vector<PanelItem> &items);
    Composer *makeComposer();
    ComposerInputs composerInputs();
    Transcript *makeTranscript();
    NewChatView *makeNewChatView();
    // `onPage`: the panel fills a page of its own, whose close pops it.
    QWidget *makePanel(InspectorPanel panel, std::function<void()> close, bool onPage = false);
    QWidget *makeSessionPanel(std::function<void()> close, bool onPage);
    QWidget *makeHistoryPanel(std::function<void()> close, bool onPage);
    TerminalPanel *makeTerminalPanel(QWidget *parent, std::function<void()> close);
    void pushPage(std::function<QWidget *(std::function<void()> pop)> build, std::function<void()> onPopped = {});
    std::optional<QString> folder() const;
    bool generating() const;
    // Commands in a terminal may have changed files: what shows the folder's state reads it again.
    void refreshGit();
    // The model acted on a device, or made its first computer-use call of a reply: that panel comes
    // forward unless the user closed it during this reply.
    void modelShows(InspectorPanel panel);
    void deviceActed(InspectorPanel device);
    // What the reply in front did or stopped doing that moves the panels.
    void followReply(const ChatState &before, const ChatState &after);
    // The terminal follows the chat's folder; finished tool calls may have changed the folder's files.
    void followFolder(const ChatState &before, const ChatState &after);
    void terminalTabsChanged();
    void restoreLayout();
    void saveShowing();
    void placeTerminal();

    void chatStateChanged();
    void homeViewChanged();
    void rebuild();
    void placeSidebar();
    void rebuildInspector();
    void registerWithScope();
    void showError();
    void focusComposerSoon();
    bool dialogOnTop() const;
    void animateSidebar(int to);
    void dragInspector(qreal delta);

    AppScope &scope_;
    ChatController &chats_;
    // How the sidebar groups and sorts chats: the user's choices, kept in the preferences.
    SidebarGroupingController *grouping_ = nullptr;
    SidebarSortController *sort_ = nullptr;
    // Which of the session panel's cards are folded, shared by its inspector and page forms.
    SessionSectionsController *sessionSections_ = nullptr;
    ConversationSidebar *conversations_ = nullptr;
    HomeViewController &homeView_;
    PageChatState projection_;
    std::shared_ptr<const ChatState> before_;

    bool wide_ = true;
    bool sidebarInline_ = true;
    bool sidebarOpen_ = true;
    bool inspectorHasContent_ = false;
    std::vector<InspectorPanel> offered_;
    SidePanelModel panels_;
    std::optional<InspectorPanel> inspector_;
    std::optional<QString> savedShowing_;
    bool layoutRestored_ = false;
    std::optional<qreal> inspectorWidth_;
    std::optional<qreal> dragWidth_;
    std::optional<qreal> widthBeforeDrag_;
    bool terminalOpen_ = false;
    std::optional<int> terminalHeight_;
    // The folder's git status, read again when commands may have changed files.
    std::shared_ptr<GitStatusContainer> gitStatus_;
    // Computer-use calls in the last message of the reply in front, while it runs.
    int computerCalls_ = 0;
    bool hadTerminalTabs_ = false;

    struct Bound {
        AppShortcut shortcut;
        std::function<void()> action;
        Binding when;
    };
    std::vector<Bound> bindings_;
    QPointer<AppShortcutScope> shortcutScope_;
    int shortcutHandler_ = 0;

    QWidget *sidebarBox_;
    QWidget *sidebar_;
    QWidget *divider_;
    QWidget *drawer_;
    QWidget *chatPane_;
    TopBar *topBar_;
    ContextButton *contextButton_ = nullptr;
    std::tuple<std::optional<QString>, std::size_t, std::optional<TokenUsage>, bool, bool> meterKey_;
    QStackedWidget *content_;
    NewChatView *newChat_;
    Transcript *transcript_;
    FileLinkDetector *fileLinks_ = nullptr;
    Composer *composer_;
    BottomComposer *bottom_;
    InspectorSlide *slide_;
    QPointer<InspectorFrame> frame_;
    ResizeHandle *handle_;
    QWidget *terminalBox_;
    ResizeHandle *terminalHandle_;
    QPointer<TerminalPanel> terminal_;
    QPointer<PanelPage> page_;
    QVariantAnimation *sidebarAnimation_;
    HomeScrolling *scrolling_;
    HomeLifecycle *lifecycle_ = nullptr;
    HomeChatActions *chatActions_ = nullptr;
};

}  // namespace pelto
