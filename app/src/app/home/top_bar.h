#pragma once
// The 52 px bar over the chat pane: the sidebar buttons, the chat's title, its context meter, the
// folder's git buttons, the project actions, the terminal toggle, a "More" menu, "New chat" and, at
// the end, the panel toggle. When the window is too narrow for all of it, the bar collapses in the
// steps `fitTopBar` gives: buttons lose their labels or move into the menu. The whole bar drags the
// window.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/home/inspector_items.h"
#include "app/home/top_bar_layout.h"
#include "shared/widgets/window_drag_area.h"

class QMenu;

namespace pelto {

class ChatState;
class IconButton;
struct AiSettings;

// What the page hands the bar on every build. A callback left empty leaves its control out.
struct TopBarInputs {
    QString title;  // empty without a selected chat
    bool compacting = false;
    std::function<void()> summarize;    // none while the chat is busy
    std::function<void()> openDrawer;   // only when the sidebar is a drawer
    std::function<void()> showSidebar;  // only when the sidebar is inline and closed
    std::function<void()> newChat;      // only when the inline sidebar is not open and a chat is selected
    bool terminalOpen = false;
    std::function<void()> toggleTerminal;
    bool sessionOpen = false;
    std::function<void()> toggleSession;
    bool projectsOpen = false;
    std::function<void()> toggleProjects;    // only on the coordinator's view
    std::function<void()> clearCoordinator;  // only on the coordinator's view
    bool inspectorOpen = false;
    std::function<void()> toggleInspector;
    // The panels the inspector offers; the menu lists them all.
    std::vector<PanelItem> items;
    // The selected chat as of this build, whose messages decide what the bar shows, and the
    // settings its usage is priced under (null while they load).
    std::shared_ptr<const ChatState> chat;
    // The chat as it is when the "More" menu opens, for its figures: a reply's usage and context
    // grow without a new build. None: the menu reads `chat`.
    std::function<std::shared_ptr<const ChatState>()> currentChat;
    std::function<const AiSettings *()> settings;
    // The context meter, made once per chat by the page; none leaves it out.
    std::function<QWidget *(QWidget *parent)> contextMeter;
};

// The bar's own entries for the terminal and the panel toggle, from the page's inputs.
std::optional<PanelItem> topBarTerminalEntry(const TopBarInputs &inputs);
std::optional<PanelItem> topBarPanelEntry(const TopBarInputs &inputs);

class TopBar : public WindowDragArea {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;

    explicit TopBar(QWidget *parent = nullptr);

    void setInputs(TopBarInputs inputs);
    const TopBarInputs &inputs() const { return inputs_; }
    // How the bar collapsed for its present width.
    const TopBarFit &fit() const { return fit_; }
    // The "More" menu's entries as they would open now (for checks); the caller owns it.
    QMenu *buildMenu();

    QSize sizeHint() const override { return {640, kHeight}; }
    QSize minimumSizeHint() const override { return {0, kHeight}; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TopBarContents contents() const;
    bool hasMessages() const;
    std::shared_ptr<const ChatState> chatNow() const;
    void rebuildButtons();
    void relayout();
    void openMenu();
    void retranslate();

    TopBarInputs inputs_;
    TopBarFit fit_;
    QWidget *row_;
    IconButton *chats_;
    IconButton *showSidebar_;
    QWidget *title_;
    QWidget *meter_ = nullptr;
    IconButton *clearCoordinator_;
    QWidget *divider_;
    IconButton *terminal_;
    IconButton *more_;
    IconButton *newChat_;
    IconButton *panel_;
};

}  // namespace pelto
