/*
 * Lays out the main window's page and ties it to the chat, terminal, git and preference
 * controllers. Each chat change arrives in chatStateChanged, which hands the new snapshot to the
 * transcript and composer, lets panels and folder follow it, and rebuilds the layout when the
 * page's projection of the state differs. User actions first change the shared state (panels_,
 * terminalOpen_, sidebarOpen_) and then call rebuild or placeTerminal, which work out from that
 * state and the page's width what is shown and where. Below kWideFrom the sidebar moves into a
 * drawer, and panels and the terminal open as pages over the chat. Keys come in through
 * handleShortcut, either from the window's shortcut scope or from the page's own key events.
 */
#include "app/home/home_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/home/appearance_choices.h"
#include "app/home/error_toast_text.h"
#include "app/home/home_chat_actions.h"
#include "app/home/home_composer_lines.h"
#include "app/home/home_lifecycle.h"
#include "app/home/home_scrolling.h"
#include "app/home/inspector_empty_state.h"
#include "app/home/inspector_frame.h"
#include "app/home/inspector_scope.h"
#include "app/home/inspector_slide.h"
#include "app/home/panel_page.h"
#include "app/home/top_bar.h"
#include "app/scope/app_scope.h"
#include "app/shortcuts/app_shortcut_scope.h"
#include "app/shortcuts/shortcuts_dialog.h"
#include "features/chat/session_sections_controller.h"
#include "features/chat/sidebar_grouping_controller.h"
#include "features/chat/sidebar_sort_controller.h"
#include "features/chat/ui/composer/composer.h"
#include "features/chat/ui/composer/composer_chat_inputs.h"
#include "features/chat/ui/composer/composer_menus.h"
#include "features/chat/ui/composer/composer_sources.h"
#include "features/chat/ui/context_button.h"
#include "features/chat/ui/history/history_panel.h"
#include "features/chat/ui/message/reply_quote_scope.h"
#include "features/chat/ui/model_picker.h"
#include "features/chat/ui/new_chat_view.h"
#include "features/chat/ui/session/session_panel.h"
#include "features/chat/ui/sidebar/conversation_sidebar.h"
#include "features/chat/ui/transcript/bottom_composer.h"
#include "features/chat/ui/transcript/transcript.h"
#include "features/chat/ui/transcript/transcript_list.h"
#include "features/files/file_links.h"
#include "features/files/ui/file_link_detector.h"
#include "features/git/git_providers.h"
#include "features/git/git_status_container.h"
#include "features/git/git_view_layouts.h"
#include "features/project/project_model_menu.h"
#include "features/project/project_models.h"
#include "features/project/ui/project_model_button.h"
#include "features/settings/api_key_dialog.h"
#include "features/skills/prompt_commands.h"
#include "features/terminal/terminal_panel.h"
#include "features/terminal/terminal_tabs_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_action_texts.h"
#include "l10n/chat_management_texts.h"
#include "shared/core/file_paths.h"
#include "shared/models/app_language.h"
#include "shared/models/usage_summary.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/editable_text.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/modal_dialog.h"
#include "shared/widgets/resize_handle.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/window_buttons_scope.h"

namespace pelto {

namespace {

constexpr int kSidebarMs = 220;

// Links in the transcript lead to files of the chat's folder only; without a folder there are none.
FileLinkDetector::Resolver transcriptLinks(const std::optional<QString> &folder) {
    if (!folder)
        return {};
    // The folder and home are copied in, so a resolver stays with the folder it was made for;
    // followFolder installs a new one when the chat's folder changes.
    return [folder = *folder, home = homeDirectory()](const QString &word) {
        return resolveFileLink(word, std::nullopt, folder, home);
    };
}

// Lays its one child out at a fixed width whatever its own width, so the sidebar's rows do not
// reflow while the container's width animates; the rest is clipped.
class FixedWidthBox : public QWidget {
public:
    explicit FixedWidthBox(QWidget *parent) : QWidget(parent) {}

protected:
    void resizeEvent(QResizeEvent *) override {
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setGeometry(0, 0, HomePage::kSidebarWidth, height());
    }
    void childEvent(QChildEvent *event) override {
        // Putting a child in does not resize the box, so a sidebar coming back from the drawer
        // would keep its old geometry. The layout waits one turn of the event loop because the
        // child is still being moved in when this event arrives.
        if (event->added())
            QTimer::singleShot(0, this, [this] { resizeEvent(nullptr); });
        QWidget::childEvent(event);
    }
};

class PaneDivider : public QWidget {
public:
    explicit PaneDivider(QWidget *parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        // The colour is looked up at each paint, so a theme change shows with the next repaint.
        QPainter(this).fillRect(rect(), AppTheme::current().interaction().divider);
    }
};

// The drawer the sidebar sits in on a narrow window: a scrim over the page and the sidebar at the
// start edge, square-cornered. A click on the scrim or Escape closes it.
class Drawer : public QWidget {
public:
    Drawer(QWidget *parent, std::function<void()> close) : QWidget(parent), close_(std::move(close)) {
        setObjectName(QStringLiteral("drawer"));
        // A child that is not hidden explicitly would appear together with its parent. The
        // drawer's visibility is also the record of whether it is open, which drawerOpen reads.
        hide();
    }

protected:
    void resizeEvent(QResizeEvent *) override {
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setGeometry(0, 0, HomePage::kSidebarWidth, height());
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), withAlpha(AppTheme::current().scheme().scrim, 0.32));
    }
    void mousePressEvent(QMouseEvent *event) override {
        // Presses that the sidebar leaves unhandled travel up to the drawer too, so those within
        // the sidebar's width must not close it.
        if (event->position().x() > HomePage::kSidebarWidth)
            close_();
    }
    void keyPressEvent(QKeyEvent *event) override {
        // Keys arrive here from the focused child, which is why openDrawer gives the sidebar the
        // focus. Escape with a modifier is passed on like any other key.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close_();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> close_;
};

// What the model picker and the new-chat view read. The API-key dialog, the folder chooser, the
// settings window and the outside agents found on this computer come with their own screens.
ChatSetupSources chatSetupSourcesOf(AppScope &scope, ChatController &chats) {
    // The sources hold pointers and references into the scope and the chat controller, so neither
    // may go before the widgets that use them.
    ChatSetupSources sources;
    sources.chats = &chats;
    sources.settings = &scope.aiSettings();
    sources.keys = &scope.apiKeys();
    sources.projectModels = &scope.projectModels();
    sources.git = &scope.git();
    // Plain forwarding functions, not coroutines: the tasks they return own their arguments.
    sources.showApiKeyDialog = [&scope](QWidget *context, AiProvider provider) {
        return showApiKeyDialog(context, provider, scope.apiKeys(), scope.aiSettings());
    };
    sources.chooseProjectFolder = [](QWidget *context, QString initial, std::function<void(QString)> chosen) {
        // An empty string means that no folder was suggested, which the chooser takes as no start
        // folder rather than as an empty path.
        std::optional<QString> start;
        if (!initial.isEmpty())
            start = initial;
        return chooseProjectFolder(context, std::move(start), [chosen](const QString &folder) { chosen(folder); });
    };
    return sources;
}

}  // namespace

HomePage::HomePage(AppScope &scope, QWidget *parent)
    : QWidget(parent), scope_(scope), chats_(scope.chatController()), homeView_(scope.homeView()),
      before_(chats_.snapshot()), sidebarAnimation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("HomePage"));
    // The page lays itself out for whatever width the window has; its parts' own least sizes must
    // not hold the window wider than that.
    setMinimumSize(1, 1);
    // folder() reads projection_.state, and makeTranscript already calls it below, so the
    // projection needs a snapshot before any part is built.
    projection_.state = before_;
    inspectorWidth_ = scope_.inspectorLayout().state().width;

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebarBox_ = new FixedWidthBox(this);
    sidebarBox_->setObjectName(QStringLiteral("sidebarBox"));
    sidebarBox_->setFixedWidth(kSidebarWidth);
    // This also creates grouping_, sort_ and conversations_, which HomeChatActions takes by
    // reference further down.
    sidebar_ = makeSidebar();
    sidebar_->setParent(sidebarBox_);
    divider_ = new PaneDivider(this);
    // The drawer is kept out of the row layout because it lies over the whole page; resizeEvent
    // and openDrawer give it its size.
    drawer_ = new Drawer(this, [this] { closeDrawer(); });

    // placeSidebar reaches this widget as chatPane_'s parent when it says whether the window's
    // buttons need room, so chatPane_ has to stay its direct child.
    auto *mainStack = new QWidget(this);
    mainStack->setObjectName(QStringLiteral("mainStack"));
    auto *stackLayout = new QVBoxLayout(mainStack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    chatPane_ = new QWidget(mainStack);
    chatPane_->setObjectName(QStringLiteral("chatPane"));
    auto *column = new QVBoxLayout(chatPane_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topBar_ = makeTopBar();
    content_ = new QStackedWidget(chatPane_);
    newChat_ = makeNewChatView();
    composer_ = makeComposer();
    bottom_ = new BottomComposer(composer_, chatPane_);
    bottom_->setObjectName(QStringLiteral("bottomStack"));
    transcript_ = makeTranscript();
    transcript_->setTodosStack(bottom_);
    content_->addWidget(newChat_);
    content_->addWidget(transcript_);
    column->addWidget(topBar_);
    // Only the content stretches, so opening the terminal or growing the composer takes height
    // from the transcript and not from the other parts.
    column->addWidget(content_, 1);
    column->addWidget(bottom_);
    terminalBox_ = new QWidget(chatPane_);
    terminalBox_->setObjectName(QStringLiteral("terminalBox"));
    auto *terminalColumn = new QVBoxLayout(terminalBox_);
    terminalColumn->setContentsMargins(0, 0, 0, 0);
    terminalColumn->setSpacing(0);
    terminalHandle_ = new ResizeHandle(
        ResizeHandle::Axis::vertical,
        [this](qreal delta) {
            // Dragging the edge up makes the terminal taller.
            terminalHeight_ = terminalHeight() - qRound(delta);
            // Each step starts from terminalHeight(), the height worked out for the window, and
            // not from the raw stored value. With 300 in use, a delta of -20 stores 320, and
            // placing the terminal works the height out again from that.
            placeTerminal();
        },
        {}, {}, terminalBox_);
    terminalHandle_->setObjectName(QStringLiteral("terminalHandle"));
    terminalColumn->addWidget(terminalHandle_);
    terminalBox_->hide();
    column->addWidget(terminalBox_);
    stackLayout->addWidget(chatPane_);

    slide_ = new InspectorSlide(this);
    handle_ = new ResizeHandle(
        ResizeHandle::Axis::horizontal, [this](qreal delta) { dragInspector(delta); },
        [this] {
            // A drag that closed the inspector ends here too. By then dragInspector has put the
            // old width back and cleared inspectorHasContent_, so there is nothing to save.
            dragWidth_.reset();
            if (!inspectorHasContent_)
                return;
            // A QCoro coroutine starts at the call and runs on after its Task object is gone, so
            // the save goes on in the background while the local only takes the returned value.
            // The same pattern starts the other saves and sends on this page.
            QCoro::Task<void> saving = scope_.inspectorLayout().setWidth(inspectorWidth());
        },
        [this] {
            // Without a chosen width, inspectorWidth() falls back to what the page's width gives.
            // Saving an empty value makes the reset hold at the next start as well.
            inspectorWidth_.reset();
            dragWidth_.reset();
            QCoro::Task<void> saving = scope_.inspectorLayout().setWidth(std::nullopt);
            rebuild();
        },
        this);
    handle_->setObjectName(QStringLiteral("inspectorHandle"));
    handle_->setToolTip(AppLocalizations::current().inspectorResizeTip());
    handle_->setToolTipDelay(800);
    handle_->hide();

    row->addWidget(sidebarBox_);
    row->addWidget(divider_);
    row->addWidget(mainStack, 1);
    row->addWidget(slide_);

    sidebarAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(sidebarAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { sidebarBox_->setFixedWidth(value.toInt()); });

    // The transcript takes each snapshot before the scrolling acts on it.
    connect(&chats_, &ChatController::changed, this, &HomePage::chatStateChanged);
    // Qt calls slots in the order they were connected, so this has to stay below the connect to
    // chatStateChanged.
    scrolling_ = new HomeScrolling(this, chats_);
    scrolling_->attach(transcript_->list());
    connect(&scope_.shownFeatures(), &ShownFeaturesController::changed, this, &HomePage::rebuildInspector);
    connect(&scope_.shownFeatures(), &ShownFeaturesController::saveFailed, this,
            [this](const QString &error) { showToast(this, AppLocalizations::current().settingNotSaved(error)); });
    connect(&homeView_, &HomeViewController::changed, this, &HomePage::homeViewChanged);
    connect(&scope_.deviceFocus(), &DeviceFocus::raised, this, &HomePage::deviceActed);
    // terminalTabsChanged looks for the step from some tabs to none, so it needs to know whether
    // there were tabs before its first signal.
    hadTerminalTabs_ = !scope_.terminalTabs().state().tabs.empty();
    connect(&scope_.terminalTabs(), &TerminalTabsController::changed, this, &HomePage::terminalTabsChanged);

    bindShortcut(AppShortcut::showShortcuts, [this] { QCoro::Task<void> dialog = showShortcutsDialog(this); });
    bindShortcut(AppShortcut::toggleSidebar, [this] { toggleSidebar(); });
    bindShortcut(AppShortcut::toggleTerminal, [this] { toggleTerminal(); });
    bindShortcut(AppShortcut::toggleInspector, [this] { toggleInspector(); });
    for (const InspectorPanel panel : allInspectorPanels())
        if (const std::optional<AppShortcut> shortcut = inspectorPanelShortcut(panel))
            bindShortcut(*shortcut, [this, panel] {
                // What is offered is checked at the key press, because setOfferedPanels can change
                // it later. The key counts as handled even when the panel is not offered.
                if (std::find(offered_.begin(), offered_.end(), panel) != offered_.end())
                    togglePanel(panel);
            });
    // The changed signal tells of later changes only, so the transcript gets the state of the
    // start by hand.
    transcript_->setToolFolder(before_->workingDirectory().value_or(homeDirectory()));
    transcript_->setChatState(*before_);

    chatActions_ = new HomeChatActions(this, scope_, *conversations_, *grouping_, *sort_);
    chatActions_->followReply = [this] { scrolling_->follow(); };
    chatActions_->refreshGit = [this] { refreshGit(); };
    // A chat's first message opens the session panel beside it, when nothing else is open there.
    chatActions_->openSessionPanel = [this] { togglePanel(InspectorPanel::session); };
    // Both are asked because they can differ: on a narrow window panels_ may still hold a panel
    // while inspectorHasContent_ is false, as nothing is laid out beside the chat. Either one
    // keeps the session panel from opening by itself.
    chatActions_->mayOpenSessionPanel = [this] {
        return !panels_.shown() && !inspectorHasContent_ && homeView_.state() == HomeView::chat;
    };
    bindShortcut(AppShortcut::showAttention, [this] { QCoro::Task<void> asking = chatActions_->showAttention(); });
    bindShortcut(AppShortcut::previousChat, [this] { chatActions_->selectAdjacentChat(-1); });
    bindShortcut(AppShortcut::nextChat, [this] { chatActions_->selectAdjacentChat(1); });
    connect(&scope_.recentFolders(), &RecentFoldersController::changed, this,
            [this] { composer_->setInputs(composerInputs()); });
    lifecycle_ = new HomeLifecycle(this, chats_, scope_.autoArchive());
    lifecycle_->closeTerminals = [this] { return scope_.terminalTabs().closeAll(); };
    lifecycle_->start();
    // The session and history panels are offered on every chat; the others come with their views.
    offered_ = {InspectorPanel::session, InspectorPanel::history};
    // The stored panel has to be in panels_ before the first rebuild, which then lays it out at
    // once. rebuild also ends in saveShowing, which compares with the value restoreLayout notes.
    restoreLayout();
    rebuild();
}

HomePage::~HomePage() {
    // The handler captures this page, so the scope must not be left holding it once the page is
    // gone.
    if (shortcutScope_)
        shortcutScope_->remove(shortcutHandler_);
}

// ---- Slots

QWidget *HomePage::makeSidebar() {
    grouping_ = new SidebarGroupingController(scope_.preferences(), this);
    sort_ = new SidebarSortController(scope_.preferences(), this);
    conversations_ = new ConversationSidebar(chats_, *grouping_, *sort_, ConversationSidebar::Form::docked);
    conversations_->setObjectName(QStringLiteral("sidebar"));
    conversations_->setShortcutHints({.toggleSidebar = shortcutHint(AppShortcut::toggleSidebar)});
    conversations_->setProjectModelMenu(
        [this](QMenu &menu, const QString &folder) {
            // The context is gathered each time the menu is filled, so keys, models and settings
            // changed since the last opening are taken into account.
            fillProjectModelMenu(menu, projectModelMenuChildren(projectModelContext(), folder),
                                 [this, folder](std::optional<ModelChoice> choice) {
                                     QCoro::Task<void> saving = scope_.projectModels().setChoice(folder, choice);
                                 });
        },
        [this](const QString &folder) {
            const ProjectModelMenuContext context = projectModelContext();
            return projectModelTooltip(projectModelLabel(context, folder), context.traditionalChinese);
        });
    connect(conversations_, &ConversationSidebar::navigated, this, &HomePage::closeDrawer);
    connect(conversations_, &ConversationSidebar::hideRequested, this, &HomePage::toggleSidebar);
    // The theme and language choices, until the settings window takes this row.
    connect(conversations_, &ConversationSidebar::settingsRequested, this,
            [this] { showAppearanceDialog(this, scope_); });
    return conversations_;
}

// Feeds the meter only when something it depends on has changed. While a reply merely grows in
// text, the selected chat, message count, last usage, compacting and busy flags all stay the same,
// the key is equal and the call returns early. `force` is for a newly made button, which has no
// inputs yet although the key may match the one before it.
void HomePage::updateContextMeter(const ChatState &state, bool force) {
    // There is no button until the top bar has called the contextMeter builder from updateTopBar.
    if (!contextButton_)
        return;
    const ConversationPtr chat = state.selected();
    const std::size_t count = chat ? chat->messages.size() : 0;
    const std::optional<TokenUsage> lastUsage = count ? chat->messages.back().usage : std::nullopt;
    const bool busy = state.isBusy(state.selectedId);
    auto key = std::make_tuple(state.selectedId, count, lastUsage, state.isCompacting(), busy);
    if (!force && key == meterKey_)
        return;
    meterKey_ = std::move(key);
    ContextButton::Inputs inputs;
    inputs.messages = state.messages();
    inputs.compacting = state.isCompacting();
    // While a reply runs the callback stays empty, so the meter has no way to start a summary in
    // the middle of it.
    if (chat && !busy)
        inputs.onCompact = [this] { QCoro::Task<void> summarizing = chats_.compact(); };
    contextButton_->setInputs(std::move(inputs));
}

ProjectModelMenuContext HomePage::projectModelContext() {
    ProjectModelMenuContext context;
    context.models = scope_.projectModels().value();
    context.settings = scope_.aiSettings().settings();
    // Having an entry among the keys is what counts a provider as set up here.
    for (const llm::ApiKeys::Entry &entry : scope_.apiKeys().state().keys.entries())
        context.setUpProviders << entry.first;
    context.traditionalChinese = AppLocalizations::current().isChinese();
    context.home = homeDirectory();
    return context;
}

TopBar *HomePage::makeTopBar() {
    auto *bar = new TopBar(chatPane_);
    bar->setObjectName(QStringLiteral("topBar"));
    return bar;
}

// Gives the bar the inputs for the current layout. A callback is filled in only where its action
// applies and stays empty otherwise; in the agent view, for instance, the terminal and inspector
// fields keep their defaults.
void HomePage::updateTopBar(const std::vector<PanelItem> &items) {
    const ChatState &state = *projection_.state;
    const ConversationPtr chat = state.selected();
    const bool agentView = homeView_.state() == HomeView::agent;
    TopBarInputs inputs;
    inputs.title = chat ? chat->title : QString();
    inputs.compacting = state.isCompacting();
    // With no room for a docked sidebar the bar opens the drawer; with room but the sidebar closed
    // it brings it back; with the sidebar in view neither callback is set.
    if (!sidebarInline_)
        inputs.openDrawer = [this] { openDrawer(); };
    else if (!sidebarOpen_)
        inputs.showSidebar = [this] { toggleSidebar(); };
    // A new chat is offered here when a chat is selected and no sidebar stands beside it.
    if (chat && !(sidebarInline_ && sidebarOpen_))
        inputs.newChat = [this] { chats_.newChat(); };
    if (agentView)
        inputs.clearCoordinator = [this] { QCoro::Task<bool> clearing = chatActions_->clearAgent(); };
    if (!agentView) {
        // terminalOpen_ keeps its value while the window is narrow and the terminal box is hidden,
        // so the width has to be asked as well.
        inputs.terminalOpen = terminalOpen_ && wide_;
        inputs.toggleTerminal = [this] { toggleTerminal(); };
        inputs.sessionOpen = inspectorHasContent_ && panels_.shown() == InspectorPanel::session;
        inputs.toggleSession = [this] { togglePanel(InspectorPanel::session); };
        inputs.inspectorOpen = inspectorHasContent_;
        inputs.toggleInspector = [this] { toggleInspector(); };
        inputs.items = items;
    }
    inputs.chat = projection_.state;
    // inputs.chat is the projection, which stays on an older snapshot while changes compare equal.
    // This function gives the controller's latest snapshot at the moment it is called.
    inputs.currentChat = [this] { return chats_.snapshot(); };
    inputs.settings = [this]() -> const AiSettings * { return &scope_.aiSettings().settings(); };
    if (chat && !state.isBusy(state.selectedId))
        inputs.summarize = [this] { QCoro::Task<void> summarizing = chats_.compact(); };
    inputs.contextMeter = [this](QWidget *parent) {
        contextButton_ = new ContextButton(chats_, &scope_.aiSettings(), parent);
        contextButton_->setObjectName(QStringLiteral("contextMeter"));
        updateContextMeter(*chats_.snapshot(), true);
        return static_cast<QWidget *>(contextButton_);
    };
    topBar_->setInputs(std::move(inputs));
}

Composer *HomePage::makeComposer() {
    auto *composer = new Composer(
        composerInputs(), [drafts = scope_.composerDrafts()] { return drafts; }, scope_.chatClock());
    composer->setObjectName(QStringLiteral("composer"));
    // The picker and the shortcut share one controller, so the key toggles the same menu as the
    // button.
    auto *modelMenu = new ModelPickerMenuController(this);
    composer->setModelPicker(
        new ModelPicker(chatSetupSourcesOf(scope_, chats_), modelMenu, shortcutHint(AppShortcut::chooseModel)));
    bindShortcut(AppShortcut::chooseModel, [modelMenu] { modelMenu->toggle(); });
    composer->setSources(std::make_shared<LiveComposerSources>(scope_.git(), scope_.terminalTabs()));
    composer->setPromptStash(scope_.promptStash());
    return composer;
}

// Called again on each chat change and each change of the recent folders. Its callbacks capture
// the page and objects of the scope, so it has to stay cheap and free of side effects.
ComposerInputs HomePage::composerInputs() {
    ComposerInputs inputs = composerInputsOf(chats_);
    inputs.shortcutsKeyLabel = shortcutHint(AppShortcut::showShortcuts);
    inputs.cycleModeKeyLabel = shortcutHint(AppShortcut::cycleMode);
    inputs.commands = withBuiltInCommands({});
    HomeComposerLines::give(inputs, this, chats_, scope_.aiSettings(), [this] { refreshGit(); });
    // chatActions_ is read when the text is sent and not now: the constructor asks for these
    // inputs before that object exists.
    inputs.onSubmit = [this](QString text, std::vector<Attachment> attachments) {
        return chatActions_->submit(std::move(text), std::move(attachments));
    };
    // This differs from sending only in the last argument, which asks for the message to be
    // queued.
    inputs.onQueue = [this](QString text, std::vector<Attachment> attachments) {
        return chatActions_->submit(std::move(text), std::move(attachments), true);
    };
    RecentFoldersController &recent = scope_.recentFolders();
    inputs.recentFolders = recent.value();
    inputs.onRemoveRecentFolder = [&recent](const QString &folder) {
        QCoro::Task<void> removing = recent.remove(folder);
    };
    GitProviders &git = scope_.git();
    inputs.git = git.gitClientProvider();
    inputs.gitStatus = [&git](const QString &folder) { return git.gitStatusProvider(folder); };
    return inputs;
}

// Callbacks that set a reply going call scrolling_->follow() before the controller, because a
// coroutine runs at once up to its first wait and may change the chat within the call. scrolling_
// and chatActions_ are made after the transcript, which works because the callbacks read the
// members when they run.
Transcript *HomePage::makeTranscript() {
    TranscriptActions actions;
    actions.onStop = [this](const QString &id) { chats_.stop(id); };
    actions.onApprovePlan = [this](const QString &id) {
        scrolling_->follow();
        QCoro::Task<void> sending = chats_.approvePlan(id, AppLocalizations::current().planApprovalText());
    };
    actions.onAnswerQuestions = [this](const QString &id, const QString &answers) {
        scrolling_->follow();
        QCoro::Task<void> sending = chats_.answerQuestions(id, answers);
    };
    actions.onRetry = [this](const QString &id) {
        scrolling_->follow();
        QCoro::Task<void> writing = chats_.retry(id);
    };
    actions.onContinue = [this](const QString &id) {
        scrolling_->follow();
        QCoro::Task<void> writing = chats_.continueReply(id);
    };
    actions.onResume = [this](const QString &id) {
        scrolling_->follow();
        QCoro::Task<void> writing = chats_.resumeInterrupted(id, ChatManagementTexts::current().continueWhereLeftOff());
    };
    actions.onSwitchBranch = [this](const QString &id, qsizetype index, qint64 branch) {
        chats_.switchBranch(id, index, branch);
    };
    actions.onBranch = [this](const QString &id, qsizetype index) {
        // The chat is looked up at the click; if it is no longer there, the fork's title is made
        // from an empty one.
        const ConversationPtr chat = chats_.state().conversation(id);
        chats_.fork(id, index, ChatActionTexts::current().forkedTitle(chat ? chat->title : QString()));
    };
    actions.onRestoreFiles = [this](const QString &id, qsizetype index, std::optional<qint64> round) {
        // A request that names no round is handled as round 0.
        QCoro::Task<void> restoring = chatActions_->restoreFiles(id, index, round.value_or(0));
    };
    actions.onEditMessage = [this](const QString &id, qsizetype index, QString text, bool restoreFiles) {
        return chatActions_->editMessage(id, index, std::move(text), restoreFiles);
    };
    actions.filesRestored = &chats_.filesRestored();
    actions.aiSettings = [this]() -> const AiSettings * { return &scope_.aiSettings().settings(); };
    actions.pendingApproval = [this](const QString &id) { return chats_.pendingApproval(id); };
    actions.onAnswerToolCall = [this](const QString &id, ToolAnswer answer) {
        chatActions_->answerToolCall(id, answer);
    };
    DiffLayoutController &layout = scope_.diffLayout();
    actions.onSetDiffLayout = [&layout](DiffLayout chosen) { QCoro::Task<void> saving = layout.setLayout(chosen); };
    auto *transcript = new Transcript(nullptr, std::move(actions), chatPane_);
    // The signal reports later changes only, so the current layout is set once by hand. With the
    // transcript as the connection's context, Qt drops the connection together with it.
    transcript->setDiffLayout(layout.state());
    connect(&layout, &DiffLayoutController::changed, transcript,
            [transcript, &layout] { transcript->setDiffLayout(layout.state()); });
    transcript->setObjectName(QStringLiteral("transcript"));
    TranscriptList *list = transcript->list();
    // fileLinks_ is kept as a member because followFolder replaces its resolver whenever the
    // working directory changes.
    fileLinks_ = new FileLinkDetector(
        list, [list](QPoint at) { return list->textAt(at); }, transcriptLinks(folder()),
        [this](const QString &path) { openFileLink(path); });
    // Selected reply text goes into the message box as a quote.
    new ReplyQuoteScope(transcript, [this](const QString &text) { composer_->quote(text); });
    return transcript;
}

TranscriptViewport *HomePage::transcript() const { return transcript_->list(); }

// bottom_ does not exist yet when this view is made, so the view gets a function that reads the
// member when called instead of the widget itself.
NewChatView *HomePage::makeNewChatView() {
    // The review command comes with the slash commands; until then its chip does nothing.
    return new NewChatView(
        chatSetupSourcesOf(scope_, chats_), [this] { return static_cast<QWidget *>(bottom_); },
        [this](const QString &text) { composer_->fill(text); }, {}, {}, chatPane_);
}

// Builds one panel for either place it can stand. `close` shuts the inspector's panel or pops the
// page, and `onPage` says which, since a panel on a page covers the chat and must go before the
// chat can show anything. Panels without a view of their own get an empty state with their glyph
// and label.
QWidget *HomePage::makePanel(InspectorPanel panel, std::function<void()> close, bool onPage) {
    if (panel == InspectorPanel::session)
        return makeSessionPanel(std::move(close), onPage);
    if (panel == InspectorPanel::history)
        return makeHistoryPanel(std::move(close), onPage);
    auto *state = new InspectorEmptyState(inspectorPanelGlyph(panel), inspectorPanelLabel(panel), QString());
    state->setObjectName(QStringLiteral("panel:") + inspectorPanelName(panel));
    return state;
}

QWidget *HomePage::makeHistoryPanel(std::function<void()> close, bool onPage) {
    HistoryPanelActions actions;
    actions.onRestore = [this](const QString &id, qsizetype index, qint64 round) {
        QCoro::Task<void> restoring = chatActions_->restoreFiles(id, index, round);
    };
    // On a page of its own the page goes first, and the message is brought into view after the frame.
    actions.onShow = [this, close, onPage](const QString &id, qsizetype index, qint64 round) {
        if (onPage && close)
            close();
        QTimer::singleShot(0, this, [this, id, index, round] {
            QCoro::Task<void> showing = scrolling_->showMessage(id, int(index), int(round));
        });
    };
    actions.onClose = close;
    actions.shortcutLabel = shortcutHint(AppShortcut::toggleHistory);
    auto *panel = new HistoryPanel(chats_, std::move(actions),
                                   onPage ? HistoryPanel::Placement::sidePanel : HistoryPanel::Placement::inspector);
    panel->setObjectName(QStringLiteral("panel:history"));
    return panel;
}

QWidget *HomePage::makeSessionPanel(std::function<void()> close, bool onPage) {
    // The controller is made once and kept by the page, because rebuildInspector makes a new panel
    // each time and the state of the sections has to outlast it.
    if (!sessionSections_)
        sessionSections_ = new SessionSectionsController(scope_.preferences(), this);
    SessionPanelCallbacks callbacks;
    callbacks.onClose = close;
    // On a page of its own, the page goes before the chat's terminal is shown.
    callbacks.onShowTerminalTab = [this, close, onPage](int id) {
        if (onPage && close)
            close();
        showTerminalTab(id);
    };
    callbacks.onCompact = [this] { QCoro::Task<void> summarizing = chats_.compact(); };
    // The files and changes panels come with their own screens.
    auto *panel = new SessionPanel(chats_, scope_.aiSettings(), scope_.git(), scope_.terminalTabs(), *sessionSections_,
                                   std::move(callbacks));
    panel->setObjectName(QStringLiteral("panel:session"));
    panel->setInsideInspector([](const QWidget *view) { return InspectorScope::of(view); });
    panel->setCloseShortcutHint(shortcutHint(AppShortcut::toggleSession));
    return panel;
}

TerminalPanel *HomePage::makeTerminalPanel(QWidget *parent, std::function<void()> close) {
    auto *panel = new TerminalPanel(scope_.terminalTabs(), parent);
    panel->setObjectName(QStringLiteral("terminalPanel"));
    // A chat without a folder gets its shells in the home directory.
    panel->setFolder(folder().value_or(homeDirectory()));
    // Inside the shell Ctrl+J is a line feed; only Ctrl+` leaves it for the page.
    panel->setOnHide(std::move(close), QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft));
    // Links lead to files of the chat's folder only; without a folder there are none.
    const std::optional<QString> workingFolder = folder();
    panel->setFileLinks(
        [workingFolder, home = homeDirectory()](const QString &word, const QString &base) -> std::optional<QString> {
            if (!workingFolder)
                return std::nullopt;
            return resolveFileLink(word, base, *workingFolder, home);
        },
        [this](const QString &path) { openFileLink(path); });
    return panel;
}

// ---- Building

void HomePage::showNotice(const QString &text) { newChat_->showNotice(text); }

bool HomePage::drawerOpen() const { return drawer_->isVisible(); }

// isHidden is asked instead of isVisible because a button in a window not yet on screen is not
// visible, although nothing has hidden it. When both buttons qualify, the chats button wins.
QAbstractButton *HomePage::leadingButton() const {
    for (const char *name : {"chatsButton", "showSidebarButton"})
        if (auto *button = topBar_->findChild<QAbstractButton *>(QLatin1String(name)); button && !button->isHidden())
            return button;
    return nullptr;
}

// Worked out on every call from the page's width, the docked sidebar and the chosen width.
// inspectorWidth_ itself is not touched by resizing, so a width chosen in a large window comes
// back after the window was small for a while.
int HomePage::inspectorWidth() const {
    return inspectorWidthFor(width(), sidebarInline_ && sidebarOpen_, inspectorWidth_);
}

int HomePage::terminalHeight() const { return terminalPanelHeightFor(terminalHeight_, window()->height()); }

// This changes what can be toggled. A panel already open stays open even when it is missing from
// the new list.
void HomePage::setOfferedPanels(std::vector<InspectorPanel> panels) {
    offered_ = std::move(panels);
    rebuildInspector();
}

// Unlike togglePanel this pushes no page on a narrow window: the panel is noted in panels_ and
// appears once the page is wide. Asking for what is already shown does nothing.
void HomePage::setSidePanel(std::optional<InspectorPanel> panel) {
    if (panel == panels_.shown())
        return;
    if (panel) {
        inspector_ = panel;
        QCoro::Task<void> saving = scope_.inspectorLayout().setPanel(inspectorPanelName(*panel));
        panels_.toggle(*panel, generating(), true);
    } else {
        panels_.closeAll(generating());
    }
    rebuild();
}

void HomePage::togglePanel(InspectorPanel panel) {
    // inspector_ remembers the panel last chosen, even when this call closes it, so that
    // toggleInspector can open it again.
    if (inspector_ != panel) {
        inspector_ = panel;
        QCoro::Task<void> saving = scope_.inspectorLayout().setPanel(inspectorPanelName(panel));
    }
    // On a narrow window the panel becomes a page and panels_ stays as it is, so the inspector is
    // unchanged when the window grows.
    if (!wide_) {
        pushPage([this, panel](std::function<void()> pop) { return makePanel(panel, std::move(pop), true); });
        return;
    }
    // The focus has to be read before rebuild, which replaces the frame that may hold it.
    const bool hadFocus = slide_->isAncestorOf(QApplication::focusWidget());
    panels_.toggle(panel, generating());
    rebuild();
    if (panels_.shown() == panel && panel == InspectorPanel::session)
        refreshGit();
    // A closed panel that held the keys hands them back to the message box.
    if (hadFocus && !panels_.shown())
        focusComposerSoon();
}

void HomePage::showFiles() {
    // togglePanel would close a files panel that is already open, hence the check. A narrow window
    // gets a fresh page in any case.
    if (!wide_ || panels_.shown() != InspectorPanel::files)
        togglePanel(InspectorPanel::files);
}

void HomePage::openFileLink(const QString &path) {
    const std::optional<QString> folder = this->folder();
    if (!folder)
        return;
    // Listeners receive the folder and path before the files panel is brought up.
    emit fileLinkOpened(*folder, path);
    showFiles();
}

void HomePage::toggleInspector() {
    // Closing leaves inspector_ alone: with history chosen last, one call closes it and the next
    // opens history again. On a narrow window nothing stands beside the chat to close, so the call
    // goes on to open a page.
    if (wide_ && panels_.shown()) {
        const bool hadFocus = slide_->isAncestorOf(QApplication::focusWidget());
        panels_.closeAll(generating());
        rebuild();
        if (hadFocus)
            focusComposerSoon();
        return;
    }
    // Reopen the panel chosen last, or else the first one offered.
    if (inspector_ && std::find(offered_.begin(), offered_.end(), *inspector_) != offered_.end())
        togglePanel(*inspector_);
    else if (!offered_.empty())
        togglePanel(offered_.front());
}

void HomePage::toggleTerminal() {
    TerminalTabsController &tabs = scope_.terminalTabs();
    // The tabs are told the folder only when the terminal is about to appear, not on the way to
    // closing it.
    if (!terminalOpen_ || !wide_)
        tabs.show(folder());
    // The page has its own terminal panel and leaves terminalOpen_ alone, so the terminal under
    // the chat is as it was when the window grows wide again.
    if (!wide_) {
        pushPage([this](std::function<void()> pop) { return makeTerminalPanel(nullptr, std::move(pop)); },
                 [this] { refreshGit(); });
        return;
    }
    // Hiding the box moves the focus away, so this has to be read before placeTerminal.
    const bool hadFocus = terminalBox_->isAncestorOf(QApplication::focusWidget());
    terminalOpen_ = !terminalOpen_;
    placeTerminal();
    if (terminalOpen_) {
        if (terminal_)
            terminal_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Commands run in the shell may have changed the folder, so its git status is read again on
    // closing.
    refreshGit();
    if (hadFocus)
        focusComposerSoon();
}

void HomePage::showTerminalTab(int id) {
    // toggleTerminal would close a terminal already in view, so it is called only when none is.
    // The selection comes last, so the requested tab wins over whichever one opening brings to the
    // front.
    if (!wide_ || !terminalOpen_)
        toggleTerminal();
    scope_.terminalTabs().select(id);
}

// Brings the terminal box in line with terminalOpen_, the width and the view, and may be called at
// any time. The panel is made the first time it is needed and afterwards only hidden, so it is
// still there at the next opening.
void HomePage::placeTerminal() {
    const bool shown = terminalOpen_ && wide_ && homeView_.state() != HomeView::agent;
    if (shown && !terminal_) {
        terminal_ = makeTerminalPanel(terminalBox_, [this] {
            // The panel asks to be hidden, but toggleTerminal works both ways; without the check a
            // request on a closed terminal would open it.
            if (terminalOpen_)
                toggleTerminal();
        });
        terminalBox_->layout()->addWidget(terminal_);
    }
    if (shown) {
        terminal_->setFolder(folder().value_or(homeDirectory()));
        // The drag handle shares the box, so its height is added to the terminal's own.
        terminalBox_->setFixedHeight(terminalHeight() + terminalHandle_->sizeHint().height());
    }
    terminalBox_->setVisible(shown);
}

// Shows one page at a time: an earlier one is popped first, which gives its onPopped a chance to
// run. `build` receives the function that closes the page it is building for.
void HomePage::pushPage(std::function<QWidget *(std::function<void()> pop)> build, std::function<void()> onPopped) {
    if (page_)
        page_->pop();
    auto *page = new PanelPage(this, std::move(onPopped));
    // The view's callbacks may run after the page is gone; through the guarded pointer a late pop
    // then does nothing.
    QPointer<PanelPage> guard(page);
    page->setView(build([guard] {
        if (guard)
            guard->pop();
    }));
    page_ = page;
}

// Reads the projection, that is the state last laid out, and not the controller. Inside
// chatStateChanged it therefore still gives the old folder until projection_ is replaced, which is
// why followFolder works from the snapshots it is given.
std::optional<QString> HomePage::folder() const { return projection_.state->workingDirectory(); }

bool HomePage::generating() const {
    const std::optional<QString> id = projection_.state->selectedId;
    return id && projection_.state->generatingIds.contains(*id);
}

void HomePage::refreshGit() {
    // The screens that show the folder's state watch the same status and follow it.
    if (gitStatus_)
        gitStatus_->refresh();
}

void HomePage::modelShows(InspectorPanel panel) {
    // When the window is narrow, or panels_ declines the request, the layout and the remembered
    // panel stay as they are.
    if (!wide_ || !panels_.modelShows(panel))
        return;
    inspector_ = panel;
    QCoro::Task<void> saving = scope_.inspectorLayout().setPanel(inspectorPanelName(panel));
    rebuild();
}

void HomePage::deviceActed(InspectorPanel device) {
    // The browser's panel needs embedded web views, which this build has none of.
    if (device == InspectorPanel::browser)
        return;
    modelShows(device);
}

// Opens the computer panel at a reply's first computer call and tidies up when the reply ends. The
// step from 0 calls to 1 opens it; from 1 to 2 does nothing, so a panel the user has closed since
// does not come back with each call.
void HomePage::followReply(const ChatState &before, const ChatState &after) {
    const std::optional<QString> id = after.selectedId;
    const bool now = id && after.generatingIds.contains(*id);
    int calls = 0;
    if (const ConversationPtr chat = after.selected(); now && chat && !chat->messages.empty())
        for (const ToolCall &call : chat->messages.back().toolCalls)
            calls += call.name() == QLatin1String("computer") ? 1 : 0;
    // The count is stored before the return for another chat. Switching to a reply that already
    // made 2 calls stores 2, so its third call does not look like a first one.
    const int callsBefore = std::exchange(computerCalls_, calls);
    // Another chat in front: its reply's calls so far are where counting starts.
    if (!id || before.selectedId != id)
        return;
    if (now) {
        if (callsBefore == 0 && calls > 0 && homeView_.state() == HomeView::chat)
            modelShows(InspectorPanel::computer);
        return;
    }
    // Only the step from generating to not generating counts as the end of a reply; later changes
    // to an idle chat stop here.
    if (!before.generatingIds.contains(*id))
        return;
    // The reply ended: the panel the model replaced during it returns, unless the user moved on.
    const std::optional<InspectorPanel> shown = panels_.shown();
    // Comparing what is shown before and after tells whether anything came back. If not, neither
    // the remembered panel nor the layout is touched.
    panels_.replyEnded(false);
    if (panels_.shown() == shown)
        return;
    inspector_ = panels_.shown();
    if (inspector_)
        QCoro::Task<void> saving = scope_.inspectorLayout().setPanel(inspectorPanelName(*inspector_));
    rebuild();
}

namespace {

// Tool calls of the selected chat's last message that have finished.
int finishedToolCalls(const ChatState &state) {
    const ConversationPtr chat = state.selected();
    if (!chat || chat->messages.empty())
        return 0;
    int finished = 0;
    // A call counts as finished once it has an output, whatever that output says.
    for (const ToolCall &call : chat->messages.back().toolCalls)
        finished += call.output ? 1 : 0;
    return finished;
}

}  // namespace

void HomePage::followFolder(const ChatState &before, const ChatState &after) {
    const std::optional<QString> folder = after.workingDirectory();
    // An open terminal and the transcript's links follow the folder first, since the folder often
    // changes together with the chat and the check further down returns in that case.
    if (terminalOpen_ && folder != before.workingDirectory())
        scope_.terminalTabs().show(folder);
    if (folder != before.workingDirectory())
        fileLinks_->setResolver(transcriptLinks(folder));
    // Tool calls of two different chats cannot be compared, and without a folder there is no
    // status to refresh.
    if (!folder || before.selectedId != after.selectedId)
        return;
    const std::optional<QString> id = after.selectedId;
    const bool wasGenerating = id && before.generatingIds.contains(*id);
    const bool generating = id && after.generatingIds.contains(*id);
    // Tools can change files, so the status is refreshed when a reply starts or ends and whenever
    // a call finishes, such as from 2 finished calls to 3. Any difference counts, because a new
    // last message brings the number back to 0.
    if (wasGenerating != generating || finishedToolCalls(before) != finishedToolCalls(after))
        refreshGit();
}

void HomePage::terminalTabsChanged() {
    // The last shell closed (its exit, or the tab's close): the terminal under the chat goes too.
    const bool hasTabs = !scope_.terminalTabs().state().tabs.empty();
    // exchange stores the new value and returns the old one, so this is true just once, when tabs
    // existed and now there are none. A list that was empty before does not close anything.
    const bool closedLast = std::exchange(hadTerminalTabs_, hasTabs) && !hasTabs;
    if (!closedLast || !terminalOpen_)
        return;
    terminalOpen_ = false;
    placeTerminal();
    refreshGit();
}

void HomePage::restoreLayout() {
    const InspectorLayout &layout = scope_.inspectorLayout().state();
    // A panel already chosen or shown on this page wins over the stored one. A stored name that
    // matches no panel leaves the value empty.
    if (layout.panel && !inspector_)
        inspector_ = inspectorPanelNamed(*layout.panel);
    if (layout.showing && !panels_.shown())
        if (const std::optional<InspectorPanel> panel = inspectorPanelNamed(*layout.showing))
            panels_.restore(*panel);
    // Noting the stored value keeps the next rebuild from writing the same thing back.
    savedShowing_ = layout.showing;
    layoutRestored_ = true;
}

void HomePage::saveShowing() {
    // Before the restore the page shows no panel yet, and saving that would wipe the stored one.
    // On a narrow window the panel is not laid out, so the record of the wide layout is kept.
    if (!layoutRestored_ || !wide_)
        return;
    const std::optional<QString> showing =
        panels_.shown() ? std::optional(inspectorPanelName(*panels_.shown())) : std::nullopt;
    if (showing == savedShowing_)
        return;
    savedShowing_ = showing;
    QCoro::Task<void> saving = scope_.inspectorLayout().setShowing(showing);
}

// Works out the width flags first, as the placing methods after it read them. Call it after
// changing panels_, sidebarOpen_ or the projection; a call with nothing changed is allowed, but it
// makes the open panel anew.
void HomePage::rebuild() {
    wide_ = width() >= kWideFrom;
    // The status object is tied to one folder, so it is replaced only when the folder differs and
    // otherwise keeps what it knows.
    if (const std::optional<QString> current = folder(); !current)
        gitStatus_.reset();
    else if (!gitStatus_ || gitStatus_->folder() != *current)
        gitStatus_ = scope_.git().gitStatusProvider(*current);
    const bool sidePanelShows = wide_ && panels_.shown().has_value();
    inspectorHasContent_ = sidePanelShows;
    // From kWideFrom up to kSidebarBesidePanelFrom there is room for the sidebar or a panel but
    // not both: opening a panel there moves the sidebar into the drawer, and closing it docks the
    // sidebar again.
    sidebarInline_ = wide_ && (!sidePanelShows || width() >= kSidebarBesidePanelFrom);
    placeSidebar();
    rebuildInspector();
    const ConversationPtr chat = projection_.state->selected();
    content_->setCurrentWidget(chat ? static_cast<QWidget *>(transcript_) : newChat_);
    placeTerminal();
    saveShowing();
}

// One sidebar widget moves between the docked box and the drawer, so it does not have to be made
// anew when the window crosses a width limit.
void HomePage::placeSidebar() {
    const bool shownInline = sidebarInline_ && sidebarOpen_;
    if (sidebarInline_) {
        if (sidebar_->parentWidget() != sidebarBox_) {
            conversations_->setForm(ConversationSidebar::Form::docked);
            sidebar_->setParent(sidebarBox_);
            // Qt hides a widget when it gets a new parent, so it has to be shown again after each
            // move.
            sidebar_->show();
        }
        drawer_->hide();
        sidebarBox_->show();
        // A closed sidebar is a box of width 0 that is still shown, which lets opening and closing
        // use the same animation.
        animateSidebar(sidebarOpen_ ? kSidebarWidth : 0);
        divider_->setVisible(sidebarOpen_);
    } else {
        // A running animation would go on setting the width of the box that is now hidden.
        sidebarAnimation_->stop();
        sidebarBox_->hide();
        divider_->hide();
        if (sidebar_->parentWidget() != drawer_) {
            conversations_->setForm(ConversationSidebar::Form::drawer);
            sidebar_->setParent(drawer_);
            // The drawer lays out its child only when it is resized, which need not happen after
            // the move, so the first geometry is set here.
            sidebar_->setGeometry(0, 0, kSidebarWidth, height());
            sidebar_->show();
        }
    }
    // The window's buttons would sit over the chat pane's corner when no sidebar is beside it.
    WindowButtonsScope::set(chatPane_->parentWidget(), !shownInline);
}

void HomePage::animateSidebar(int to) {
    // Starting from the present width lets a change of mind halfway turn back smoothly: closed
    // down to 100, the sidebar opens again from 100. A rebuild during the movement likewise
    // carries on from where it stands.
    const int from = sidebarBox_->width();
    sidebarAnimation_->stop();
    const int duration = AppTheme::movement(this, kSidebarMs);
    // An unseen page, such as during construction, takes the final width at once, and so does one
    // whose theme allows no movement.
    if (from == to || duration == 0 || !isVisible()) {
        sidebarBox_->setFixedWidth(to);
        return;
    }
    sidebarAnimation_->setDuration(duration);
    sidebarAnimation_->setStartValue(from);
    sidebarAnimation_->setEndValue(to);
    sidebarAnimation_->start();
}

// Makes the top bar's inputs and the inspector's frame anew. It trusts inspectorHasContent_ as
// rebuild last set it and then dereferences panels_.shown(), so code that changes panels_ has to
// call rebuild and not this method alone.
void HomePage::rebuildInspector() {
    // The top bar's menu offers the same panels as the inspector's tabs, also while it is closed.
    const ShownFeatures &shown = scope_.shownFeatures().state();
    const std::vector<PanelItem> items = inspectorItems(
        [this](InspectorPanel panel) {
            PanelToggle toggle;
            toggle.open = panels_.shown() == panel;
            // A panel that is not offered gets no toggle function, while its open state is still
            // reported.
            if (std::find(offered_.begin(), offered_.end(), panel) != offered_.end())
                toggle.toggle = [this, panel] { togglePanel(panel); };
            return toggle;
        },
        shown);
    updateTopBar(items);
    if (!inspectorHasContent_) {
        handle_->hide();
        slide_->setFrame(nullptr, nullptr, 0);
        return;
    }
    InspectorFrame *old = frame_;
    const InspectorPanel showing = *panels_.shown();
    // The panel is captured by value, so the button closes the one it was made for.
    const auto close = [this, showing] {
        panels_.close(showing, generating());
        rebuild();
    };
    frame_ = new InspectorFrame(items, makePanel(showing, close), [this] { toggleInspector(); });
    handle_->show();
    slide_->setFrame(frame_, handle_, inspectorWidth());
    // The call may come from a button inside the old frame, whose handler is still running;
    // deleteLater lets it return first.
    if (old)
        old->deleteLater();
}

void HomePage::toggleSidebar() {
    // On this path sidebarOpen_ is left alone, so the docked sidebar returns as the user left it
    // when there is room again.
    if (!sidebarInline_) {
        drawerOpen() ? closeDrawer() : openDrawer();
        return;
    }
    sidebarOpen_ = !sidebarOpen_;
    rebuild();
}

void HomePage::openDrawer() {
    if (sidebarInline_)
        return;
    drawer_->setGeometry(rect());
    // Siblings such as the inspector could otherwise cover the drawer.
    drawer_->raise();
    drawer_->show();
    sidebar_->setFocus(Qt::OtherFocusReason);
}

void HomePage::closeDrawer() { drawer_->hide(); }

void HomePage::dragInspector(qreal delta) {
    if (!inspectorHasContent_)
        return;
    if (!dragWidth_) {
        // The chosen width, which may be empty, is kept so that a drag that ends in closing can
        // put it back. The drag itself starts from the width actually on screen.
        widthBeforeDrag_ = inspectorWidth_;
        dragWidth_ = inspectorWidth();
    }
    // The handle sits at the inspector's start: dragging it left widens the inspector.
    *dragWidth_ -= delta;
    // dragWidth_ follows the pointer without limits while the width used stops at
    // kInspectorLeastWidth. From 400, a delta of -30 gives 430; dragging the other way, the
    // inspector rests at its least width until the raw value falls below kInspectorClosesBelow.
    if (*dragWidth_ >= kInspectorClosesBelow) {
        inspectorWidth_ = std::max<qreal>(*dragWidth_, kInspectorLeastWidth);
        if (frame_)
            slide_->setFrame(frame_, handle_, inspectorWidth());
        return;
    }
    // Dragged towards the edge: the inspector closes, and opens again at the width it had.
    dragWidth_.reset();
    inspectorWidth_ = widthBeforeDrag_;
    inspectorHasContent_ = false;
    toggleInspector();
}

// ---- Listening

void HomePage::chatStateChanged() {
    // before_ is replaced first because the calls below can change the chats again: homeView_.set
    // may lead to homeViewChanged selecting another chat, and a nested run has to compare with
    // this snapshot.
    const std::shared_ptr<const ChatState> after = chats_.snapshot();
    const std::shared_ptr<const ChatState> before = std::exchange(before_, after);
    updateContextMeter(*after);
    // Both compare what they show with the last snapshot: a streamed token reaches one row.
    transcript_->setToolFolder(after->workingDirectory().value_or(homeDirectory()));
    transcript_->setChatState(*after);
    composer_->setInputs(composerInputs());
    followReply(*before, *after);
    followFolder(*before, *after);
    if (before->selectedId != after->selectedId) {
        const ConversationPtr chat = after->selected();
        // The view follows the selected chat, so picking the coordinator in the sidebar leads to
        // its page and picking another chat leads away from it.
        homeView_.set(chat && chat->coordinator ? HomeView::agent : HomeView::chat);
        panels_.chatChanged();
        focusComposerSoon();
    }
    // Each distinct error once; the same error standing through later changes shows nothing.
    if (after->error && after->error != before->error)
        showToast(this, errorToastText(*after->error));
    PageChatState next{after};
    // When the projections are equal the layout stands, which spares the page a new inspector
    // panel; the parts above have already taken the snapshot.
    if (next == projection_)
        return;
    projection_ = std::move(next);
    rebuild();
}

void HomePage::homeViewChanged() {
    // The coordinator's page shows the coordinator chat, made on first use.
    const ConversationPtr chat = chats_.state().selected();
    // Checking for the coordinator ends the circle: selecting it brings chatStateChanged, which
    // sets the agent view again, and by then nothing is left to select.
    if (homeView_.state() == HomeView::agent && !(chat && chat->coordinator))
        chats_.select(chats_.coordinator(shortcutLabel(AppShortcut::showAgent)));
    rebuild();
}

void HomePage::focusComposerSoon() {
    // Waiting one turn lets the current change of layout finish first, so that it cannot take the
    // focus away again. With the page as context, the call is dropped if the page goes.
    QTimer::singleShot(0, this, [this] {
        if (composer_)
            composer_->focus();
    });
}

// ---- Keys

void HomePage::bindShortcut(AppShortcut shortcut, std::function<void()> action, Binding when) {
    // The order of binding matters, as handleShortcut runs the first one that accepts the key.
    // Approval bindings are tried after the rest wherever they stand in the list.
    bindings_.push_back({shortcut, std::move(action), when});
}

bool HomePage::dialogOnTop() const {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return true;
    // These dialogs are searched for among the window's children because Qt's own modal check need
    // not report them. One that has finished but is still on screen no longer holds back the keys.
    for (const ModalDialog *dialog : window()->findChildren<ModalDialog *>())
        if (dialog->isVisible() && !dialog->isFinished())
            return true;
    return false;
}

// Returns true when the key was used up, and both callers rely on that to stop it going further. A
// hidden page or one under a dialog or menu leaves the key alone.
bool HomePage::handleShortcut(QKeyEvent &event) {
    if (!isVisible() || dialogOnTop())
        return false;
    // Escape takes a panel's page away before it means anything to the chat underneath.
    if (panelPage() && event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier) {
        page_->pop();
        return true;
    }
    const bool inText = isEditableText(QApplication::focusWidget());
    const bool composerFocused = composer_ && composer_->hasFocus();
    // Approval keys come last, and only outside text fields, where the letters they use are typed.
    std::vector<const Bound *> order;
    for (const Bound &bound : bindings_)
        if (bound.when != Binding::approval)
            order.push_back(&bound);
    if (!inText)
        for (const Bound &bound : bindings_)
            if (bound.when == Binding::approval)
                order.push_back(&bound);
    for (const Bound *bound : order) {
        // A binding for the composer alone is passed over when the focus is elsewhere, and the
        // search goes on to later bindings of the same key.
        if (bound->when == Binding::composerOnly && !composerFocused)
            continue;
        if (shortcutAccepts(bound->shortcut, event)) {
            // The action is copied because it might add a binding, which can move the list's
            // storage while the function is still running.
            const std::function<void()> action = bound->action;
            action();
            return true;
        }
    }
    return false;
}

void HomePage::keyPressEvent(QKeyEvent *event) {
    if (handleShortcut(*event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// Keeps the page registered with exactly the scope it now lives under. The same scope again
// changes nothing, so repeated show events do not add a second handler that would run a shortcut
// twice.
void HomePage::registerWithScope() {
    AppShortcutScope *scope = AppShortcutScope::maybeOf(this);
    if (scope == shortcutScope_)
        return;
    if (shortcutScope_)
        shortcutScope_->remove(shortcutHandler_);
    shortcutScope_ = scope;
    if (scope)
        shortcutHandler_ = scope->add([this](QKeyEvent &event) { return handleShortcut(event); });
}

bool HomePage::event(QEvent *event) {
    // The window is known only once the page has been put into it, and moving the page can change
    // it, so both the scope and the watched window are looked up again here.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        registerWithScope();
        // lifecycle_ is made near the end of the constructor, so an event that comes earlier has
        // no one to tell.
        if (lifecycle_)
            lifecycle_->watchWindowClose(window());
    }
    return QWidget::event(event);
}

void HomePage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    drawer_->setGeometry(rect());
    const bool wasWide = wide_, wasInline = sidebarInline_;
    const bool wide = width() >= kWideFrom;
    // This must stay the same rule as in rebuild. The full rebuild runs only when a limit is
    // crossed; otherwise just the inspector's width is fitted, which keeps the open panel alive
    // while the window is being dragged.
    const bool inlineNow = wide && (!panels_.shown() || width() >= kSidebarBesidePanelFrom);
    if (wide != wasWide || inlineNow != wasInline)
        rebuild();
    else if (frame_ && inspectorHasContent_)
        slide_->setFrame(frame_, handle_, inspectorWidth());
    // The terminal's height depends on the window's height, so it is worked out again even when
    // the width has not changed.
    if (terminalOpen_)
        placeTerminal();
}

void HomePage::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // The handle is made once and keeps its text, so the tip is set again. The rebuild makes
        // the panel and the top bar's inputs anew in the new language.
        handle_->setToolTip(AppLocalizations::current().inspectorResizeTip());
        rebuildInspector();
    }
    QWidget::changeEvent(event);
}

}  // namespace pelto
