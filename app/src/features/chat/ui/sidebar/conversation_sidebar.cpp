/*
 * Builds the sidebar of the chat window and keeps its chat list in step with the chats, the search
 * text, the selection and the grouping and sort preferences. What the user has set up in the list
 * lives in view_; handlers change it and then call rebuild(), which computes the whole list anew
 * from a snapshot of the chat state and hands it to list_. Changes to chats, pins and archiving go
 * to the chat controller instead and come back through its changed signal. Pages, deletion,
 * settings and restarting are requested by signals, and the sidebar carries none of them out
 * itself. Message search and renaming are coroutines that can outlast the widget, so they check a
 * guarded pointer after each wait.
 */
#include "features/chat/ui/sidebar/conversation_sidebar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "features/chat/chat_folders.h"
#include "features/chat/ui/sidebar/rename_chat_dialog.h"
#include "features/chat/ui/sidebar/sidebar_chat_list.h"
#include "features/chat/ui/sidebar/sidebar_headers.h"
#include "features/chat/ui/sidebar/sidebar_icons.h"
#include "features/chat/ui/sidebar/sidebar_item.h"
#include "features/chat/ui/sidebar/sidebar_search_field.h"
#include "features/chat/ui/sidebar/sidebar_selection.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_management_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_mark.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/window_drag_area.h"

namespace pelto {

namespace {

// Quiet time after the last edit before messages are searched; each further edit starts the wait
// again.
constexpr int kSearchDelayMs = 150;

// "Hide" with the hint "Ctrl+B" becomes "Hide (Ctrl+B)"; without a hint the text stays bare, with
// no empty brackets.
QString withHint(const QString &text, const QString &hint) {
    return hint.isEmpty() ? text : text + QStringLiteral(" (") + hint + QStringLiteral(")");
}

constexpr int kSelectionBarHeight = 30;

// The key that toggles a chat in the selection on a click, and selects every chat with A.
bool toggleModifierHeld(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::ControlModifier); }

// The bar shown in place of the chats header while chats are selected, tinted with the primary colour.
class SelectionBarSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The colour is read from the theme at each paint, unlike the label colours set in the
    // constructor.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        AppTheme::paintContinuous(painter, QRectF(rect()), 8, withAlpha(AppTheme::current().scheme().primary, 0.10));
    }
};

// A thin line in the divider colour.
QWidget *divider(QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain QWidget paints no background of its own; with this flag Qt fills it with the
    // palette's Window colour, which is set just below.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppTheme::current().interaction().divider);
    line->setPalette(palette);
    return line;
}

}  // namespace

// The order of construction matters. buildFixedRows() runs before the search field and the bottom
// rows exist, so refreshFixedRows() tests those pointers for null, and buildSelectionBar() needs
// search_ for its parent. The first rebuild() comes last because it touches nearly every widget
// made here.
ConversationSidebar::ConversationSidebar(ChatController &chats, SidebarGroupingController &grouping,
                                         SidebarSortController &sort, Form form, QWidget *parent)
    : QWidget(parent), chats_(chats), grouping_(grouping), sort_(sort), form_(form) {
    setObjectName(QStringLiteral("conversationSidebar"));
    const ThemeData &theme = AppTheme::current();
    const AppLocalizations &l10n = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *band = new WindowDragArea(this);
    band->setFixedHeight(52);
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16 + windowButtonsInset(this), 0, 8, 0);
    bandRow->setSpacing(8);
    bandRow->addWidget(new AppMark(18, band));
    auto *name = new QLabel(QStringLiteral("Pelto"), band);
    QFont nameFont = theme.text(TextRole::titleSmall).font;
    name->setFont(nameFont);
    bandRow->addWidget(name);
    bandRow->addStretch();
    hide_ = new IconButton(sidebar_icons::hideSidebar, l10n.sidebarHide(), band, 18);
    hide_->setFixedSize(30, 30);
    connect(hide_, &QAbstractButton::clicked, this, &ConversationSidebar::hideRequested);
    bandRow->addWidget(hide_);
    hide_->setVisible(form_ == Form::docked);
    column->addWidget(band);

    auto *pages = new QWidget(this);
    pageRows_ = new QVBoxLayout(pages);
    pageRows_->setContentsMargins(8, 0, 8, 8);
    pageRows_->setSpacing(0);
    column->addWidget(pages);
    // Needs pageRows_, which it fills, and comes after hide_ so that the button's tooltip is set
    // in the same pass.
    buildFixedRows();

    auto *searchArea = new QWidget(this);
    auto *searchColumn = new QVBoxLayout(searchArea);
    searchColumn->setContentsMargins(12, 0, 12, 0);
    searchColumn->setSpacing(6);
    search_ = new SidebarSearchField(searchArea);
    searchColumn->addWidget(search_);
    chatsHeader_ = new QWidget(searchArea);
    auto *headerRow = new QHBoxLayout(chatsHeader_);
    headerRow->setContentsMargins(2, 4, 0, 2);
    headerRow->setSpacing(4);
    auto *chatsTitle = new QLabel(l10n.sidebarChats(), chatsHeader_);
    chatsTitle->setFont(theme.text(TextRole::labelMedium).font);
    chatsTitle->setStyleSheet(QStringLiteral("color: %1").arg(theme.scheme().onSurfaceVariant.name()));
    chatsTitle->setToolTip(l10n.sidebarSelectSeveralHint());
    chatsTitle->setToolTipDuration(-1);
    headerRow->addWidget(chatsTitle);
    headerRow->addStretch();
    sortMenu_ = new SidebarSortMenu(chatsHeader_);
    groupingToggle_ = new SidebarGroupingToggle(chatsHeader_);
    headerRow->addWidget(sortMenu_);
    headerRow->addWidget(groupingToggle_);
    searchColumn->addWidget(chatsHeader_);
    // The bar and the chats header sit in the same column, and rebuild() shows just one of them at
    // a time.
    buildSelectionBar();
    searchColumn->addWidget(selectionBar_);
    column->addWidget(searchArea);

    // Holds either the list or a text explaining why there is none. It gets the stretch, so it
    // takes the height the other parts leave over.
    body_ = new QStackedWidget(this);
    list_ = new SidebarChatList(body_);
    empty_ = new QLabel(body_);
    empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty_->setWordWrap(true);
    empty_->setContentsMargins(16, 24, 16, 0);
    empty_->setFont(theme.text(TextRole::bodySmall).font);
    empty_->setStyleSheet(QStringLiteral("color: %1").arg(theme.scheme().onSurfaceVariant.name()));
    body_->addWidget(list_);
    body_->addWidget(empty_);
    column->addWidget(body_, 1);
    column->addWidget(divider(this));

    auto *bottom = new QWidget(this);
    auto *bottomRows = new QVBoxLayout(bottom);
    bottomRows->setContentsMargins(8, 6, 8, 8);
    bottomRows->setSpacing(0);
    SidebarItem restartItem;
    restartItem.title = l10n.sidebarRestartToUpdate();
    restartItem.emphasized = true;
    restartItem.icon = sidebar_icons::arrowDown;
    restart_ = new SidebarFixedRow(restartItem, bottom);
    // Hidden by hand, since the refresh made by buildFixedRows() ran before this row existed. It
    // appears once setUpdateReady(true) is called.
    restart_->hide();
    connect(restart_, &SidebarFixedRow::clicked, this, &ConversationSidebar::restartToUpdateRequested);
    SidebarItem settingsItem;
    settingsItem.title = l10n.sidebarSettings();
    settingsItem.icon = sidebar_icons::settings;
    settings_ = new SidebarFixedRow(settingsItem, bottom);
    connect(settings_, &SidebarFixedRow::clicked, this, [this] {
        // Here navigated goes out before the request, while showPage() sends it after.
        emit navigated();
        emit settingsRequested();
    });
    bottomRows->addWidget(restart_);
    bottomRows->addWidget(settings_);
    column->addWidget(bottom);

    // Where the list needs an answer or something filled in on the spot it gets a function; plain
    // notifications are signals.
    list_->fillChatMenu = [this](QMenu &menu, const ConversationPtr &chat) { fillChatMenu(menu, chat); };
    connect(list_, &SidebarChatList::chatClicked, this, &ConversationSidebar::onChatTap);
    connect(list_, &SidebarChatList::chatLongPressed, this, &ConversationSidebar::toggleChecked);
    list_->onKey = [this](QKeyEvent &event) { return onListKey(event); };
    list_->canDrop = [this](const QString &id, const SidebarDropPlace &place) { return canDrop(id, place); };
    connect(list_, &SidebarChatList::chatDropped, this, &ConversationSidebar::dropChat);
    // The index is valid just for the content the list shows now. The section's key is stored
    // instead, so a section stays collapsed when a rebuild changes the order or number of
    // sections.
    connect(list_, &SidebarChatList::sectionToggled, this, [this](int section) {
        toggleKey(view_.collapsed, list_->content().sections[size_t(section)].key);
        rebuild();
    });
    connect(list_, &SidebarChatList::showMoreToggled, this, [this](int section) {
        toggleKey(view_.expanded, list_->content().sections[size_t(section)].key);
        rebuild();
    });
    connect(list_, &SidebarChatList::archivedToggled, this, [this] {
        view_.showArchived = !view_.showArchived;
        rebuild();
    });
    // Asks for the deletion of the chats in this section as the list currently holds them, with
    // the section title for whoever handles the request.
    connect(list_, &SidebarChatList::deleteSection, this, [this](int index) {
        const SidebarSection &section = list_->content().sections[size_t(index)];
        QStringList ids;
        for (const ConversationPtr &chat : section.chats)
            ids << chat->id;
        emit deleteChatsRequested(ids, section.title);
    });
    connect(list_, &SidebarChatList::deleteArchived, this, [this] {
        QStringList ids;
        for (const ConversationPtr &chat : list_->content().archived)
            ids << chat->id;
        emit deleteChatsRequested(ids, AppLocalizations::current().sidebarArchived(int(ids.size())));
    });
    connect(list_, &SidebarChatList::newChatInSection, this, [this](int index) {
        chats_.newChatIn(list_->content().sections[size_t(index)].folder);
        showPage(SidebarPage::chat);
    });
    // Dragging is part of the view state because the list built during a drag may differ from the
    // one at rest.
    connect(list_, &SidebarChatList::draggingChanged, this, [this](bool dragging) {
        view_.dragging = dragging;
        rebuild();
    });

    connect(search_, &SidebarSearchField::textEdited, this, &ConversationSidebar::onSearchEdited);
    connect(search_, &SidebarSearchField::clearRequested, this, &ConversationSidebar::clearSearch);
    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(kSearchDelayMs);
    // Fires once shortly after midnight, when chats move to other date sections. The rebuild it
    // causes sets it again for the next day.
    midnight_.setSingleShot(true);
    connect(&midnight_, &QTimer::timeout, this, [this] { rebuild(); });
    connect(&searchTimer_, &QTimer::timeout, this, [this] {
        // Runs on; a result that arrives after the sidebar went away finds it gone and stops.
        QCoro::Task<void> search = runMessageSearch(view_.query());
    });

    sortMenu_->setSort(sort_.state());
    groupingToggle_->setGrouping(grouping_.state());
    // A choice in the menu goes to the preference controller, whose changed signal then updates
    // the menu and rebuilds the list. Changes made elsewhere take the same way back, so the
    // control and the list cannot drift apart.
    connect(sortMenu_, &SidebarSortMenu::changed, this, [this](SidebarSort sort) { sort_.setSort(sort); });
    connect(groupingToggle_, &SidebarGroupingToggle::changed, this,
            [this](SidebarGrouping grouping) { grouping_.setGrouping(grouping); });
    connect(&sort_, &PreferenceController::changed, this, [this] {
        sortMenu_->setSort(sort_.state());
        rebuild();
    });
    connect(&grouping_, &PreferenceController::changed, this, [this] {
        groupingToggle_->setGrouping(grouping_.state());
        rebuild();
    });
    // Goes through a filter rather than straight to rebuild(), because chat state may change often
    // without touching what the list shows.
    connect(&chats_, &ChatController::changed, this, &ConversationSidebar::onStateChanged);
    rebuild();
}

// Stops a search that is still waiting to start. One already running is not cancelled; it finds
// the sidebar gone when its result arrives.
ConversationSidebar::~ConversationSidebar() { searchTimer_.stop(); }

// The order of the pages table must match pageHints in refreshFixedRows(), which pairs rows and
// hints by index. A page added here needs its hint at the same position there.
void ConversationSidebar::buildFixedRows() {
    const AppLocalizations &l10n = AppLocalizations::current();
    SidebarItem newChat;
    newChat.title = l10n.sidebarNewChat();
    newChat.emphasized = true;
    newChat.newChatMark = true;
    newChat_ = new SidebarFixedRow(newChat, this);
    newChat_->setObjectName(QStringLiteral("newChatRow"));
    connect(newChat_, &SidebarFixedRow::clicked, this, [this] {
        chats_.newChat();
        showPage(SidebarPage::chat);
    });
    pageRows_->addWidget(newChat_);
    const std::pair<SidebarPage, std::pair<QString, char16_t>> pages[] = {
        {SidebarPage::board, {l10n.sidebarBoard(), sidebar_icons::board}},
        {SidebarPage::agent, {l10n.sidebarCoordinator(), sidebar_icons::coordinator}},
        {SidebarPage::artifacts, {l10n.sidebarArtifacts(), sidebar_icons::artifacts}},
        {SidebarPage::media, {l10n.sidebarMedia(), sidebar_icons::media}},
        {SidebarPage::scheduled, {l10n.sidebarScheduled(), sidebar_icons::scheduled}},
        {SidebarPage::remote, {l10n.sidebarComputers(), sidebar_icons::computers}},
    };
    for (const auto &[page, look] : pages) {
        SidebarItem item;
        item.title = look.first;
        item.icon = look.second;
        auto *row = new SidebarFixedRow(item, this);
        // The page is copied into the lambda under its own name, since C++17 does not let a
        // structured binding be captured directly.
        connect(row, &SidebarFixedRow::clicked, this, [this, page = page] { showPage(page); });
        pageRows_->addWidget(row);
        rows_.emplace_back(page, row);
    }
    refreshFixedRows();
}

// Brings hints, selection and visibility of the fixed rows in line with the stored fields; the
// setters store their value and call this. The null tests are for the first call, made from the
// constructor before the later widgets exist.
void ConversationSidebar::refreshFixedRows() {
    auto hinted = [](SidebarItem item, const QString &hint) {
        item.shortcut = hint;
        return item;
    };
    const QString pageHints[] = {hints_.board, hints_.agent,     hints_.artifacts,
                                 hints_.media, hints_.scheduled, hints_.computers};
    SidebarItem newChat = newChat_->item();
    newChat_->setItem(hinted(newChat, hints_.newChat));
    for (size_t i = 0; i < rows_.size(); ++i) {
        const auto &[page, row] = rows_[i];
        SidebarItem item = row->item();
        item.selected = page_ == page;
        row->setItem(hinted(item, pageHints[i]));
        // The row of the current page stays visible even if it is not among the shown pages, so
        // the user can see where they are. With the board open and no page set as shown, the board
        // row is the one left.
        row->setVisible(shownPages_.contains(page) || page_ == page);
    }
    SidebarItem settings = settings_ ? settings_->item() : SidebarItem();
    if (settings_)
        settings_->setItem(hinted(settings, hints_.settings));
    if (restart_)
        restart_->setVisible(updateReady_);
    if (hide_)
        hide_->setToolTip(withHint(AppLocalizations::current().sidebarHide(), hints_.toggleSidebar));
    if (search_)
        search_->setShortcutLabel(hints_.searchChats);
}

// The list needs a rebuild as well, because its options say whether the chat page is the one on
// show.
void ConversationSidebar::setCurrentPage(SidebarPage page) {
    page_ = page;
    refreshFixedRows();
    rebuild();
}

// Touches just the fixed rows; the chat list does not depend on this set, so no rebuild is needed.
void ConversationSidebar::setShownPages(const QSet<SidebarPage> &pages) {
    shownPages_ = pages;
    refreshFixedRows();
}

void ConversationSidebar::setProjectModelMenu(std::function<void(QMenu &, const QString &folder)> fill,
                                              std::function<QString(const QString &folder)> tooltip) {
    list_->fillProjectModelMenu = std::move(fill);
    list_->projectModelTooltip = std::move(tooltip);
    // Both functions are used by the list itself and change none of its content, so repainting is
    // enough.
    list_->viewport()->update();
}

void ConversationSidebar::setShortcutHints(const SidebarShortcutHints &hints) {
    hints_ = hints;
    refreshFixedRows();
}

void ConversationSidebar::setUpdateReady(bool ready) {
    updateReady_ = ready;
    refreshFixedRows();
}

// Fixes the clock used for date sections. While it is set, rebuild() does not start the midnight
// timer; passing no value returns to the system time and starts it again.
void ConversationSidebar::setNow(std::optional<QDateTime> now) {
    fixedNow_ = std::move(now);
    rebuild();
}

// With no query, the list is rebuilt just when the listed part of the state differs from the one
// rebuild() last stored. With a query, every change leads to a rebuild, since the comparison is
// skipped.
void ConversationSidebar::onStateChanged() {
    if (!view_.query().isEmpty()) {
        rebuild();
        return;
    }
    ListedChatState listed(chats_.state());
    if (listed_ && *listed_ == listed)
        return;
    rebuild();
}

void ConversationSidebar::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), AppTheme::current().scheme().surfaceContainerLow);
}

// The form decides the hide button, the docked option of the list and the drawer flag passed to
// it, hence the rebuild.
void ConversationSidebar::setForm(Form form) {
    if (form == form_)
        return;
    form_ = form;
    hide_->setVisible(form_ == Form::docked);
    rebuild();
}

// The one place where list content is made. It may be called at any time after construction and as
// often as needed: it reads the current fields, replaces the content as a whole and leaves the
// search text and collapsed sections as they are.
void ConversationSidebar::rebuild() {
    ++rebuilds_;
    // One snapshot serves the whole pass and goes to list_ along with the rows, so the rows and
    // the state they were built from belong together.
    const std::shared_ptr<const ChatState> state = chats_.snapshot();
    listed_.emplace(*state);
    // Must come before the selection is counted below, so that the bar shows the number that is
    // left after pruning.
    pruneChecked(view_.checked, *state);
    SidebarListOptions options;
    options.grouping = grouping_.state();
    options.sort = sort_.state();
    options.now = fixedNow_.value_or(QDateTime::currentDateTime());
    if (!fixedNow_) {
        const QDateTime nextDay(options.now.date().addDays(1), QTime(0, 0));
        // At 23:59:30 this waits 30,000 + 1,000 ms and fires one second into the new day, so the
        // date has surely changed. The upper limit leaves room for a 25-hour day when clocks go
        // back. Starting a running timer restarts it, so repeated rebuilds leave a single timeout
        // pending.
        midnight_.start(int(std::clamp<qint64>(options.now.msecsTo(nextDay) + 1000, 1000, 25LL * 3600 * 1000)));
    }
    options.docked = form_ == Form::docked;
    options.chatPageShown = page_ == SidebarPage::chat;
    options.chatFoldersRoot = chatFoldersRoot();
    SidebarList list = buildSidebarList(*state, view_, options);
    // Read now, as is the empty flag below, because the list is moved away into list_ before they
    // are used.
    const bool anyChat = list.anyChat;
    const bool selecting = !view_.checked.isEmpty();
    chatsHeader_->setVisible(!selecting);
    selectionBar_->setVisible(selecting);
    if (selecting) {
        const ChatManagementTexts texts = ChatManagementTexts::current();
        selectionCount_->setText(texts.selectionCount(int(view_.checked.size())));
        deleteChecked_->setToolTip(texts.deleteChats(int(view_.checked.size())));
    }
    const bool empty = list.rows.empty();
    list_->setContent(std::move(list), state, &view_, form_ == Form::drawer);
    // Hides the whole search area, with header and selection bar, while there are no chats to
    // search. A search without matches keeps it visible, or the user could not change the query.
    search_->parentWidget()->setVisible(anyChat);
    const AppLocalizations &l10n = AppLocalizations::current();
    empty_->setText(anyChat ? l10n.sidebarNoMatchingChats() : l10n.sidebarChatsShowHere());
    // The two widgets have different types, so one is cast to their common base to give the
    // conditional a single type.
    body_->setCurrentWidget(empty ? static_cast<QWidget *>(empty_) : list_);
}

void ConversationSidebar::onSearchEdited(const QString &text) {
    view_.searchText = text;
    searchMessages();
}

// Clears the stored text itself rather than counting on the field to report the change made in
// code.
void ConversationSidebar::clearSearch() {
    search_->setText(QString());
    view_.searchText.clear();
    searchMessages();
}

// Reacts to an edit in two steps: the list is rebuilt at once with the new text, and the slower
// message search starts after the delay. Typing "c", "ca", "cat" with short gaps gives three
// rebuilds and one search, for "cat". An emptied query drops the old hits and starts nothing.
void ConversationSidebar::searchMessages() {
    searchTimer_.stop();
    const QString query = view_.query();
    if (query.isEmpty()) {
        view_.messageHits.clear();
        view_.hitsQuery.clear();
    }
    rebuild();
    if (!query.isEmpty())
        searchTimer_.start();
}

// The query is taken by value so that the coroutine owns it across the wait; a reference to the
// caller's temporary would dangle. After the wait, members are reached through self, and just once
// it is known to be non-null.
QCoro::Task<void> ConversationSidebar::runMessageSearch(QString query) {
    const QPointer<ConversationSidebar> self(this);
    ++messageSearches_;
    emit messageSearchStarted(query);
    QCoro::Task<std::map<QString, SearchSnippet>> searching = chats_.searchMessages(query);
    std::map<QString, SearchSnippet> hits = co_await searching;
    // Only the answer to what the field still asks is kept; an older query's result is dropped.
    if (!self)
        co_return;
    // If the field went from "cat" to "cats" during the wait, the result for "cat" is reported as
    // not used and dropped. The edit has started the timer for "cats" on its own.
    if (self->view_.query() != query) {
        emit self->messageSearchFinished(query, false);
        co_return;
    }
    // Hits and the query they answer are set together before the rebuild, so the list can tell
    // whether the hits fit the current text.
    self->view_.messageHits = std::move(hits);
    self->view_.hitsQuery = query;
    self->rebuild();
    emit self->messageSearchFinished(query, true);
}

// Starts hidden; rebuild() shows it when something is checked and fills in the count and the
// delete tooltip, so the text for one chat given below is just a first value.
void ConversationSidebar::buildSelectionBar() {
    const ThemeData &theme = AppTheme::current();
    const ChatManagementTexts texts = ChatManagementTexts::current();
    selectionBar_ = new SelectionBarSurface(search_->parentWidget());
    selectionBar_->setObjectName(QStringLiteral("selectionBar"));
    selectionBar_->setFixedHeight(kSelectionBarHeight);
    auto *row = new QHBoxLayout(selectionBar_);
    row->setContentsMargins(8, 0, 2, 0);
    row->setSpacing(6);
    auto *mark = new QLabel(selectionBar_);
    mark->setPixmap(AppIcons::pixmap(sidebar_icons::check, 16, theme.scheme().primary, devicePixelRatioF()));
    row->addWidget(mark);
    selectionCount_ = new QLabel(selectionBar_);
    selectionCount_->setObjectName(QStringLiteral("selectionCount"));
    selectionCount_->setFont(theme.text(TextRole::labelLarge).font);
    row->addWidget(selectionCount_, 1);
    deleteChecked_ = new IconButton(sidebar_icons::trash, texts.deleteChats(1), selectionBar_, 16);
    deleteChecked_->setObjectName(QStringLiteral("deleteChecked"));
    deleteChecked_->setFixedSize(26, 26);
    connect(deleteChecked_, &QAbstractButton::clicked, this, &ConversationSidebar::requestDeleteChecked);
    row->addWidget(deleteChecked_);
    auto *clear = new IconButton(sidebar_icons::close, texts.clearSelection(), selectionBar_, 16);
    clear->setObjectName(QStringLiteral("clearSelection"));
    clear->setFixedSize(26, 26);
    connect(clear, &QAbstractButton::clicked, this, &ConversationSidebar::clearChecked);
    row->addWidget(clear);
    selectionBar_->hide();
}

// Works on a copy of the selection: tapSidebarChat() applies the click and its modifiers to the
// copy and says whether the chat should open. The result is written back before anything is
// rebuilt or selected, so what follows sees the new selection.
void ConversationSidebar::onChatTap(const QString &chatId) {
    const Qt::KeyboardModifiers modifiers = list_->clickModifiers();
    SidebarSelection selection{view_.checked, anchor_};
    SidebarTap tap;
    tap.chatId = chatId;
    tap.visible = list_->content().visibleChats();
    tap.openChat = list_->content().openChat;
    tap.shift = modifiers.testFlag(Qt::ShiftModifier);
    tap.toggle = toggleModifierHeld(modifiers);
    tap.docked = form_ == Form::docked;
    const bool wasChecking = !view_.checked.isEmpty();
    const bool open = tapSidebarChat(selection, tap);
    view_.checked = std::move(selection.checked);
    anchor_ = selection.anchor;
    if (open) {
        // The selection is not part of the chat state, so onStateChanged() would not notice that
        // it changed. Without this rebuild, the bar and marks could stay when the clicked chat is
        // already the open one.
        if (wasChecking)
            rebuild();
        chats_.select(chatId);
        showPage(SidebarPage::chat);
        return;
    }
    rebuild();
    // Gives the list the keyboard focus, so that Escape, Delete and select-all reach onListKey().
    list_->setFocus(Qt::MouseFocusReason);
}

// Reached by a long press. It adds or removes one chat whatever keys are held, so a selection can
// be started without a keyboard.
void ConversationSidebar::toggleChecked(const QString &chatId) {
    SidebarSelection selection{view_.checked, anchor_};
    toggleSidebarChat(selection, chatId);
    view_.checked = std::move(selection.checked);
    anchor_ = selection.anchor;
    rebuild();
    list_->setFocus(Qt::MouseFocusReason);
}

// Returns true if the key was used here; on false the list may treat it in its own way.
bool ConversationSidebar::onListKey(QKeyEvent &event) {
    // Adds the visible chats to the selection rather than replacing it. Qt reports the Command key
    // on macOS as the control modifier, so the same test serves there.
    if (event.key() == Qt::Key_A && toggleModifierHeld(event.modifiers())) {
        for (const ConversationPtr &chat : list_->content().visibleChats())
            view_.checked.insert(chat->id);
        rebuild();
        return true;
    }
    // Escape and the delete keys have a meaning here just while chats are checked, so with an
    // empty selection they are passed back.
    if (view_.checked.isEmpty())
        return false;
    switch (event.key()) {
    case Qt::Key_Escape:
        clearChecked();
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        requestDeleteChecked();
        return true;
    default:
        return false;
    }
}

// Does nothing without a selection, which lets callers use it freely without causing a needless
// rebuild. The anchor of the last click is left as it is.
void ConversationSidebar::clearChecked() {
    if (view_.checked.isEmpty())
        return;
    view_.checked.clear();
    rebuild();
}

void ConversationSidebar::uncheck(const QStringList &chatIds) {
    bool changed = false;
    for (const QString &id : chatIds)
        changed = view_.checked.remove(id) || changed;
    if (changed)
        rebuild();
}

// Goes through all conversations of the state rather than the visible rows, so checked chats in a
// collapsed section are included. The selection is kept, since the request may still be declined.
void ConversationSidebar::requestDeleteChecked() {
    if (view_.checked.isEmpty())
        return;
    // In list order, so the chats go in the order the user sees them.
    QStringList ids;
    for (const ConversationPtr &chat : chats_.state().conversations)
        if (view_.checked.contains(chat->id))
            ids << chat->id;
    emit deleteCheckedRequested(ids);
}

void ConversationSidebar::setArchived(const QSet<QString> &chatIds, bool archived) {
    // A copy: the ids may be the selection itself, which is emptied below.
    const QSet<QString> ids = chatIds;
    if (ids.isEmpty())
        return;
    // Unarchiving ends here, with no toast and with the selection untouched; callers that want it
    // cleared do so themselves.
    if (!archived) {
        chats_.setArchived(ids, false);
        return;
    }
    // The returned id is kept for the undo, which hands it back to the controller together with
    // the archived ids.
    const std::optional<QString> selectedBefore = chats_.setArchived(ids, true);
    clearChecked();
    const ChatManagementTexts texts = ChatManagementTexts::current();
    ToastOptions options;
    options.actionLabel = texts.undo();
    options.undo = true;
    // The chats outlive the sidebar, so the undo works after it went away.
    ChatController *chats = &chats_;
    options.onAction = [chats, ids, selectedBefore] { chats->undoArchive(ids, selectedBefore); };
    showToast(this, texts.chatsArchived(int(ids.size())), options);
}

// Accepts just those drops that dropChat() would act on, so both must split the cases by the same
// condition. A drop on the archive, or on an archived chat, needs a chat that is not archived yet.
// Elsewhere the drop must pin, reorder, unpin or unarchive: a plain chat dropped on another plain
// chat changes nothing and is refused.
bool ConversationSidebar::canDrop(const QString &chatId, const SidebarDropPlace &place) const {
    const SidebarList &list = list_->content();
    ConversationPtr dragged;
    // The dragged chat is looked up in the content on show, first in the rows, then among the
    // archived chats. Rows without a chat, such as headers, are skipped.
    for (const SidebarRow &row : list.rows)
        if (row.chat && row.chat->id == chatId)
            dragged = row.chat;
    for (const ConversationPtr &chat : list.archived)
        if (chat->id == chatId)
            dragged = chat;
    if (!dragged)
        return false;
    if (place.target && place.target->id == chatId)
        return false;
    if (!place.archive && !(place.target && place.target->archived)) {
        if (place.pinSection)
            return true;
        if ((place.target && place.target->pinned) || dragged->pinned)
            return true;
        return dragged->archived;
    }
    return !dragged->archived;
}

// Looks the chat up again in the live state, because it may have gone since the drag began.
void ConversationSidebar::dropChat(const QString &chatId, const SidebarDropPlace &place) {
    const ConversationPtr chat = chats_.state().conversation(chatId);
    if (!chat)
        return;
    if (!place.archive && !(place.target && place.target->archived)) {
        if (place.pinSection || (place.target && place.target->pinned)) {
            const QStringList pinned = list_->content().pinnedIds;
            // The slot is a gap in the current pinned order. With a, b, c pinned, dropping on b
            // gives slot 1 for before and 2 for after. A drop on the section itself uses 0, the
            // top, and a target missing from the order is treated as the first entry.
            qsizetype slot = 0;
            if (place.target && !place.pinSection)
                slot = std::max<qsizetype>(0, pinned.indexOf(place.target->id)) + (place.before ? 0 : 1);
            chats_.arrangePinned(pinnedOrderAfterDrop(pinned, chatId, slot));
            return;
        }
        // Two separate steps, since a chat can be both archived and pinned; a drop among the
        // ordinary chats undoes both.
        if (chat->archived)
            chats_.setArchived({chatId}, false);
        if (chat->pinned)
            chats_.setPinned(chatId, false);
        return;
    }
    // Uses the sidebar's own method, not the controller's, so that a drop gives the same toast
    // with undo as the menu does.
    if (!chat->archived)
        setArchived({chatId}, true);
}

// Just asks for the page; page_ changes when the owner answers with setCurrentPage().
void ConversationSidebar::showPage(SidebarPage page) {
    emit pageRequested(page);
    emit navigated();
}

// Adds the key if it is missing and removes it otherwise, so a key is in the list at most once.
// Being in the list means collapsed or expanded, depending on which list is passed.
void ConversationSidebar::toggleKey(std::vector<SidebarSectionKey> &keys, const SidebarSectionKey &key) {
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end())
        keys.push_back(key);
    else
        keys.erase(found);
}

void ConversationSidebar::fillSelectionMenu(QMenu &menu) {
    const ChatManagementTexts texts = ChatManagementTexts::current();
    // The archive action works on this copy, so it applies to the chats its label counted even if
    // the selection changes while the menu is open.
    const QSet<QString> checked = view_.checked;
    const int n = int(checked.size());
    // One chat that is not archived is enough to offer archiving for the whole selection; a mixed
    // one is thus archived, not unarchived. Ids no longer in the state have no say.
    bool allArchived = true;
    for (const QString &id : checked)
        if (const ConversationPtr chat = chats_.state().conversation(id); chat && !chat->archived)
            allArchived = false;
    const QColor ink = AppTheme::current().scheme().onSurfaceVariant;
    QAction *archive =
        menu.addAction(AppIcons::icon(allArchived ? sidebar_icons::unarchive : sidebar_icons::archive, ink, 16),
                       allArchived ? texts.unarchiveChats(n) : texts.archiveChats(n));
    connect(archive, &QAction::triggered, this, [this, checked, allArchived] {
        setArchived(checked, !allArchived);
        // Needed for unarchiving, which leaves the selection alone. After archiving it is already
        // empty and this does nothing.
        clearChecked();
    });
    destructiveMenuItem(menu, texts.deleteChats(n), [this] { requestDeleteChecked(); });
    QAction *clear = menu.addAction(AppIcons::icon(sidebar_icons::close, ink, 16), texts.clearSelection());
    connect(clear, &QAction::triggered, this, &ConversationSidebar::clearChecked);
}

// Right-clicking one of several checked chats gives the menu for the selection. A single checked
// chat gets the ordinary menu, which can also rename, pin and move.
void ConversationSidebar::fillChatMenu(QMenu &menu, const ConversationPtr &chat) {
    const QString id = chat->id;
    if (view_.checked.size() > 1 && view_.checked.contains(id)) {
        fillSelectionMenu(menu);
        return;
    }
    // A menu of a chat outside the selection acts on that chat alone.
    if (!view_.checked.contains(id))
        clearChecked();
    ChatMenuActions actions;
    actions.pinned = chat->pinned;
    actions.archived = chat->archived;
    // The pinned state is captured when the menu is built, so the action does what its label said
    // even if the chat changes meanwhile. The archive action below does the same.
    actions.onTogglePin = [this, id, pinned = chat->pinned] { chats_.setPinned(id, !pinned); };
    const QStringList pinnedIds = list_->content().pinnedIds;
    const qsizetype at = pinnedIds.indexOf(id);
    // Moving needs at least two pinned chats, and the first one gets no move up, the last no move
    // down.
    if (chat->pinned && at >= 0 && pinnedIds.size() > 1) {
        if (at > 0)
            actions.onMoveUp = [this, pinnedIds, id, at] {
                // With a, b, c and b at 1, slot 0 is the gap before a and gives b, a, c.
                chats_.arrangePinned(pinnedOrderAfterDrop(pinnedIds, id, at - 1));
            };
        if (at < pinnedIds.size() - 1)
            actions.onMoveDown = [this, pinnedIds, id, at] {
                // Slots count the chat's own place: for b at 1, slot 2 is the gap right behind it
                // and would move nothing, so slot 3 is used and gives a, c, b.
                chats_.arrangePinned(pinnedOrderAfterDrop(pinnedIds, id, at + 2));
            };
    }
    // The task object is dropped at once, but the coroutine goes on until the dialog is answered.
    actions.onRename = [this, id, title = chat->title] { QCoro::Task<void> asking = renameChat(id, title); };
    if (chat->worktree && !chat->archived)
        actions.onRemoveWorktree = [this, id] { emit removeWorktreeRequested(id); };
    actions.onToggleArchived = [this, id, archived = chat->archived] { setArchived({id}, !archived); };
    actions.onDelete = [this, id] { emit deleteChatsRequested({id}, QString()); };
    conversationMenuItems(menu, actions);
}

// Id and title are taken by value because the menu that supplied them is gone by the time the
// dialog closes. The chat is renamed just if the dialog gave a name and the sidebar still exists.
QCoro::Task<void> ConversationSidebar::renameChat(QString chatId, QString title) {
    const QPointer<ConversationSidebar> self(this);
    auto awaited = RenameChatDialog::ask(window(), title);
    const std::optional<QString> renamed = co_await awaited;
    if (self && renamed)
        self->chats_.rename(chatId, *renamed);
}

}  // namespace pelto
