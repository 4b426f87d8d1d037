/*
 * Shows the selected chat's session as a scrolling column of section cards under a header, and
 * keeps the cards current. Chat changes pass through onChatChanged, which compares a new Selection
 * with the last one; the settings, tabs, sections, git status and MCP signals go straight to
 * scheduleRebuild. Changes to messages alone are throttled, the others rebuild at once. A rebuild
 * passes the folder to the MCP loader, then gives the result of workOutCards to applyCards.
 */
#include "features/chat/ui/session/session_panel.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "agent/llm/settings/ai_settings_controller.h"
#include "features/chat/ui/session/session_icons.h"
#include "features/chat/ui/session/session_marks.h"
#include "features/chat/ui/session/session_panel_state.h"
#include "features/chat/ui/session/session_section_view.h"
#include "l10n/session_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/widgets/bar_icon_buttons.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/window_drag_area.h"

namespace pelto {

namespace {

constexpr int kHeaderHeight = 52;
// While a reply streams, the cards follow its messages at most this often.
constexpr int kStreamingMs = 150;

// Reads the divider colour on each paint, so it needs no rebuild when the theme changes.
class HeaderRule : public QWidget {
public:
    explicit HeaderRule(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), AppTheme::current().interaction().divider);
    }
};

}  // namespace

// Copies what the cards depend on into one snapshot, so that a later state can be compared with
// it. With no chat selected, model, worktree and messages keep their default values.
SessionPanel::Selection SessionPanel::Selection::of(const ChatState &state) {
    Selection selection;
    selection.chatId = state.selectedId;
    selection.agent = state.agent();
    selection.agentOptions = state.agentOptions();
    selection.folder = state.workingDirectory();
    selection.compacting = state.isCompacting();
    selection.generating = state.isGenerating();
    selection.busy = state.isBusy(state.selectedId);
    // With no chat selected the settings' own model speaks for the next chat.
    if (const ConversationPtr chat = state.selected()) {
        selection.model = chat->model;
        selection.worktree = chat->worktree;
        selection.messages = chat->messages;
    }
    selection.agents = state.selectedBackgroundAgents();
    return selection;
}

// A field added to Selection has to be compared here as well. Otherwise onChatChanged takes a
// change in it for no change and returns without a rebuild.
bool SessionPanel::Selection::sameBesideMessages(const Selection &other) const {
    return chatId == other.chatId && agent == other.agent && sameTextMaps(agentOptions, other.agentOptions) &&
           folder == other.folder && compacting == other.compacting && generating == other.generating &&
           busy == other.busy && model == other.model && worktree == other.worktree && agents == other.agents;
}

// The size test is needed beside the prefix test: when a sixth message is added to five, the five
// old ones can still all be shared, and only the sizes differ.
bool SessionPanel::Selection::sameMessages(const Selection &other) const {
    return messages.size() == other.messages.size() && messages.sharedPrefix(other.messages) == messages.size();
}

// The controllers are held by reference and must outlive the panel. The header, the cards and the
// timer have to exist before onChatChanged runs at the end, because that first call rebuilds at
// once.
SessionPanel::SessionPanel(ChatController &chats, llm::AiSettingsController &settings, GitProviders &git,
                           TerminalTabsController &tabs, SessionSectionsController &sections,
                           SessionPanelCallbacks callbacks, QWidget *parent)
    : QWidget(parent), chats_(chats), settings_(settings), git_(git), tabs_(tabs), sections_(sections),
      callbacks_(std::move(callbacks)), mcp_(new McpStatusLoad({}, this)) {
    setObjectName(QStringLiteral("sessionPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHeader();
    layout->addWidget(header_);
    rule_ = new HeaderRule(this);
    layout->addWidget(rule_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("sessionBody"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body follows the viewport's width, so its contents have to fit or wrap; the horizontal
    // scroll bar is off.
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget(scroll_);
    body->setAutoFillBackground(false);
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(0, 4, 0, 4);
    column_->setSpacing(0);
    // Each section gets its divider and card once, hidden and in display order, so a card keeps
    // its place in the column whichever others are shown.
    for (SessionSection section : sessionDisplayOrder()) {
        auto *divider = new SessionDivider(body);
        divider->hide();
        column_->addWidget(divider);
        dividers_[section] = divider;
        auto *view = new SessionSectionView(section, body);
        view->hide();
        view->setFoldActions(
            [this, section] {
                // Dropping the task does not cancel the coroutine. The cards follow through the
                // sections controller's changed signal, not from here.
                QCoro::Task<void> saving = sections_.toggle(section);
                Q_UNUSED(saving);
            },
            [this, section] {
                // Gives all sections the opposite of this one's state: from a folded card, setAll
                // receives false.
                QCoro::Task<void> saving = sections_.setAll(!sections_.isFolded(section));
                Q_UNUSED(saving);
            });
        column_->addWidget(view);
        views_[section] = view;
    }
    // Takes the spare height, so a few short cards stay at the top.
    column_->addStretch(1);
    scroll_->setWidget(body);
    layout->addWidget(scroll_, 1);

    throttle_.setSingleShot(true);
    throttle_.setInterval(kStreamingMs);
    connect(&throttle_, &QTimer::timeout, this, [this] {
        // With nothing waiting, the timer is not started again, and the next message change
        // rebuilds without delay.
        if (!pending_)
            return;
        pending_ = false;
        rebuild();
        throttle_.start();
    });
    connect(&chats_, &ChatController::changed, this, &SessionPanel::onChatChanged);
    connect(&settings_, &llm::AiSettingsController::changed, this, [this] { scheduleRebuild(true); });
    connect(&tabs_, &TerminalTabsController::changed, this, [this] { scheduleRebuild(true); });
    connect(&sections_, &SessionSectionsController::changed, this, [this] { scheduleRebuild(true); });
    connect(mcp_, &McpStatusLoad::finished, this, [this] { scheduleRebuild(true); });
    // Takes in the current state, since no signal has arrived yet.
    onChatChanged();
}

SessionPanel::~SessionPanel() = default;

// Sets `title_`, `close_` and `header_`, so the constructor calls it before it adds the header to
// the layout.
void SessionPanel::buildHeader() {
    const SessionTexts texts = SessionTexts::current();
    auto *bar = new WindowDragArea;
    bar->setObjectName(QStringLiteral("sessionHeader"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12 + windowButtonsInset(this), 0, 8, 0);
    row->setSpacing(8);
    auto *glyph = new SessionGlyph(
        session_icons::session, 18, [](const AppColorScheme &scheme) { return scheme.onSurface; }, bar);
    row->addWidget(glyph);
    title_ = new QLabel(texts.session(), bar);
    title_->setObjectName(QStringLiteral("sessionTitle"));
    title_->setFont(AppTheme::current().text(TextRole::titleMedium).font);
    // An ignored width hint and a minimum of 0 let the title shrink in a narrow panel, so its text
    // does not push the close button out.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_->setMinimumWidth(0);
    row->addWidget(title_, 1);
    close_ = new IconButton(AppIcons::close, texts.close(), bar, 18);
    close_->setObjectName(QStringLiteral("sessionClose"));
    connect(close_, &IconButton::clicked, this, [this] {
        // Calls a copy, so the function stays alive while it runs even if it replaces
        // `callbacks_`.
        if (const std::function<void()> close = callbacks_.onClose)
            close();
    });
    row->addWidget(close_);
    header_ = new BarIconButtons(bar, this);
    header_->setFixedHeight(kHeaderHeight);
}

// The cards are forgotten before the rebuild, which runs inside scheduleRebuild, so that it does
// not compare against cards made with the old callbacks.
void SessionPanel::setCallbacks(SessionPanelCallbacks callbacks) {
    callbacks_ = std::move(callbacks);
    forgetCards();
    scheduleRebuild(true);
}

void SessionPanel::setInsideInspector(std::function<bool(const QWidget *)> inside) {
    insideInspector_ = std::move(inside);
    placeHeader();
}

// Keeps the hint so that changeEvent can build the tooltip again in a new language. A hint "Esc"
// adds " (Esc)" to the close text; an empty one adds nothing.
void SessionPanel::setCloseShortcutHint(const QString &hint) {
    closeHint_ = hint;
    const QString close = SessionTexts::current().close();
    close_->setToolTip(hint.isEmpty() ? close : close + QStringLiteral(" (") + hint + u')');
}

// Asks the new loader at once for the current folder; the cards follow when `mcp_` reports
// finished.
void SessionPanel::setMcpStatusLoader(McpStatusLoader loader) {
    mcp_->setLoader(std::move(loader));
    mcp_->load(selection_ ? selection_->folder : std::nullopt, true);
}

// Hides the header and its rule together when the predicate says the panel is inside the
// inspector. With no predicate set, both are shown.
void SessionPanel::placeHeader() {
    const bool shown = !(insideInspector_ && insideInspector_(this));
    header_->setVisible(shown);
    rule_->setVisible(shown);
}

// Returns null for a section that has no card, so callers have to check.
SessionSectionView *SessionPanel::card(SessionSection section) const {
    const auto found = views_.find(section);
    return found == views_.end() ? nullptr : found->second;
}

std::vector<SessionSection> SessionPanel::shownSections() const { return shown_; }

// Sorts a chat change into none, messages only, or more. While a reply streams, only the messages
// differ and the rebuild is throttled; when it ends, `generating` differs too, so the final text
// is shown at once.
void SessionPanel::onChatChanged() {
    Selection next = Selection::of(chats_.state());
    const bool first = !selection_;
    if (!first && selection_->sameBesideMessages(next) && selection_->sameMessages(next))
        return;
    const bool onlyMessages = !first && selection_->sameBesideMessages(next);
    const bool folderChanged = first || selection_->folder != next.folder;
    const bool replyEnded = !first && selection_->generating && !next.generating;
    // The flags above compare the old snapshot with the new one, so they must be worked out before
    // this line replaces the old and moves from `next`.
    selection_ = std::make_unique<Selection>(std::move(next));
    // Comes before the rebuild, so that the cards are worked out with the new folder's git status.
    if (folderChanged)
        watchFolder(selection_->folder);
    if (replyEnded)
        mcp_->load(selection_->folder, true);
    scheduleRebuild(!onlyMessages);
}

void SessionPanel::watchFolder(const std::optional<QString> &folder) {
    // Cuts the old folder's signal first, as its container may live on elsewhere and would still
    // cause rebuilds. Without a folder, `status_` stays empty.
    disconnect(statusConnection_);
    status_.reset();
    if (!folder)
        return;
    status_ = git_.gitStatusProvider(*folder);
    statusConnection_ = connect(status_.get(), &GitStateContainer::changed, this, [this] { scheduleRebuild(true); });
}

// Rebuilds at once if `now` is set or the timer is idle; otherwise it leaves a mark for the
// timeout. Message changes at 0, 40 and 90 ms give rebuilds at 0 and 150 ms. An immediate rebuild
// also clears the mark, since it already covers the waiting change, and leaves a running timer
// alone.
void SessionPanel::scheduleRebuild(bool now) {
    if (now || !throttle_.isActive()) {
        pending_ = false;
        rebuild();
        if (!now)
            throttle_.start();
        return;
    }
    pending_ = true;
}

void SessionPanel::rebuild() {
    if (!selection_)
        return;
    ++rebuilds_;
    // The finished signal of `mcp_` leads back here, so a load for an unchanged folder must not
    // start new work each time, or the two would go round without end.
    mcp_->load(selection_->folder);
    applyCards(workOutCards());
}

void SessionPanel::forgetCards() { last_.reset(); }

void SessionPanel::copy(const QString &text, const QString &done) {
    QGuiApplication::clipboard()->setText(text);
    showToast(this, done);
}

bool SessionPanel::event(QEvent *event) {
    // The predicate's answer can depend on where the panel sits, so it is asked again when the
    // panel is shown or gets a new parent.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        placeHeader();
    return QWidget::event(event);
}

void SessionPanel::changeEvent(QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::LanguageChange || type == QEvent::PaletteChange || type == QEvent::StyleChange) {
        // The cards keep the texts and styles they were built with: build them again, once for a
        // change that reaches the panel through several events.
        if (!restyling_) {
            restyling_ = true;
            // The queued call runs after the current event is handled, so the several events of
            // one change share it. With `this` as context, it is dropped if the panel is destroyed
            // first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the work, so that a further change during it queues another
                    // pass.
                    restyling_ = false;
                    const SessionTexts texts = SessionTexts::current();
                    title_->setText(texts.session());
                    title_->setFont(AppTheme::current().text(TextRole::titleMedium).font);
                    setCloseShortcutHint(closeHint_);
                    // Must precede the rebuild: the chat data may be the same as before, and only
                    // the texts and styles are new.
                    forgetCards();
                    rebuild();
                },
                Qt::QueuedConnection);
        }
    }
    QWidget::changeEvent(event);
}

}  // namespace pelto
