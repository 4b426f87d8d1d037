/*
 * Lays out the bar over the chat and runs its controls. New inputs are stored, the two toggle
 * buttons take their look from them, and the layout asks fitTopBar what fits before it places the
 * controls by hand from both ends, leaving the middle to the title. What the fit moves out of the
 * bar turns up in the menu, built from the same entries. The buttons are made once and read the
 * stored inputs at the click, so new inputs need no new connections.
 */
#include "app/home/top_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

#include "agent/runtime/context_estimate.h"
#include "app/shortcuts/app_shortcut.h"
#include "features/chat/chat_state.h"
#include "l10n/app_localizations.h"
#include "shared/models/app_language.h"
#include "shared/models/usage_summary.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/bar_icon_buttons.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/menu_rows.h"

namespace pelto {

namespace {

// The layout steps by this size after each sidebar button, while the controls at the end are
// measured by their real width, so it must match the size the buttons have in the bar.
constexpr int kBarButtonSize = 36;
constexpr char16_t kChatsGlyph = 0xE03F;
constexpr char16_t kProjectsGlyph = 0xE02F;
constexpr char16_t kSessionGlyph = 0xE013;
constexpr char16_t kClearGlyph = 0xE021;
constexpr char16_t kNewChatGlyph = 0xE044;
constexpr char16_t kSummarizeGlyph = 0xE01D;

// The sidebar's picture stands, turned towards the right edge, for the inspector.
bool flippedGlyph(char16_t glyph) { return glyph == AppIcons::panelLeft; }

// The chat's title on one line, cut with an ellipsis, at the start of the room it is given.
class TitleLabel : public QWidget {
public:
    explicit TitleLabel(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("chatTitle")); }

    void setText(const QString &text) {
        // The page hands in the title on every build, so an unchanged one returns before it causes
        // a repaint.
        if (text == text_)
            return;
        text_ = text;
        // The painted title may be cut, so the tool tip and the accessible name carry all of it.
        setToolTip(text);
        setAccessibleName(text);
        update();
    }
    const QString &text() const { return text_; }

protected:
    void paintEvent(QPaintEvent *) override {
        const ThemeData &theme = AppTheme::current();
        const TextStyle &style = theme.text(TextRole::titleSmall);
        QPainter painter(this);
        painter.setFont(style.font);
        painter.setPen(theme.scheme().onSurface);
        const QString shown = QFontMetrics(style.font).elidedText(text_, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    QString text_;
};

// A 1 px line in a slot 5 wide and 18 high between the git buttons and the rest.
class GroupDivider : public QWidget {
public:
    explicit GroupDivider(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("groupDivider"));
        setFixedSize(5, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        // The line stands at x 2 and is 1 wide, which leaves 2 px free on either side of it in the
        // slot of 5.
        QPainter(this).fillRect(QRectF(2, 0, 1, height()), AppTheme::current().scheme().outlineVariant);
    }
};

IconButton *barButton(char16_t glyph, const QString &name, QWidget *parent) {
    auto *button = new IconButton(glyph, QString(), parent);
    button->setObjectName(name);
    // Hidden explicitly, because a child that was merely never shown would appear together with
    // its parent; the layout decides later which buttons show.
    button->hide();
    return button;
}

// A panel entry drawn as a button: its icon (the selected one while open), selected while open.
void showPanelItem(IconButton &button, const PanelItem &item) {
    const char16_t glyph = item.open && item.selectedIcon ? *item.selectedIcon : item.icon;
    button.setGlyph(glyph);
    button.setFlipped(flippedGlyph(glyph));
    button.setCheckable(true);
    button.setChecked(item.open);
    button.setToolTip(item.tooltip);
    button.setAccessibleName(item.label);
}

// Runs the entry's toggle on a click; the picture then follows the page's state, not the click.
void connectPanelButton(IconButton &button, std::function<std::optional<PanelItem>()> entry) {
    QObject::connect(&button, &IconButton::clicked, &button, [&button, entry = std::move(entry)] {
        // The click has already flipped the checkable button, so this flips it back. The mark then
        // changes only when new inputs say that the panel opened or closed.
        button.setChecked(!button.isChecked());
        // The entry is built at the moment of the click and is a copy. The toggle may lead the
        // page to hand in new inputs, which replace the stored ones, and the running callback must
        // outlive that.
        if (const std::optional<PanelItem> item = entry(); item && item->onToggle) {
            const std::function<void()> toggle = item->onToggle;
            toggle();
        }
    });
}

MenuRowLook menuRowOf(const PanelItem &item) {
    MenuRowLook look;
    look.icon = item.open && item.selectedIcon ? *item.selectedIcon : item.icon;
    look.iconFlipped = flippedGlyph(look.icon);
    look.title = item.label;
    // The inspector toggle's label already says whether the inspector shows.
    look.checked = item.open && item.icon != AppIcons::panelLeft;
    return look;
}

}  // namespace

std::optional<PanelItem> topBarTerminalEntry(const TopBarInputs &inputs) {
    if (!inputs.toggleTerminal)
        return std::nullopt;
    const AppLocalizations &texts = AppLocalizations::current();
    PanelItem item;
    item.icon = AppIcons::terminal;
    item.label = texts.topBarTerminal();
    item.onToggle = inputs.toggleTerminal;
    item.open = inputs.terminalOpen;
    item.tooltip = tooltipWithShortcut(texts.topBarToggleTerminal(), AppShortcut::toggleTerminal);
    return item;
}

// The bar has one place for a panel toggle, so the order of the tests is a ranking: projects, then
// the inspector, then the session. A page that gives both toggleProjects and toggleInspector gets
// the projects button only. Without any of the three there is no entry, and the button stays
// hidden.
std::optional<PanelItem> topBarPanelEntry(const TopBarInputs &inputs) {
    const AppLocalizations &texts = AppLocalizations::current();
    PanelItem item;
    if (inputs.toggleProjects) {
        item.icon = kProjectsGlyph;
        item.label = texts.topBarProjects();
        item.onToggle = inputs.toggleProjects;
        item.open = inputs.projectsOpen;
        item.tooltip = tooltipWithShortcut(texts.topBarShowProjects(), AppShortcut::toggleSession);
    } else if (inputs.toggleInspector) {
        item.icon = AppIcons::panelLeft;
        // This label names what a click will do, unlike the fixed labels of the other entries, so
        // it changes with the open state; the tool tip is built from it.
        item.label = inputs.inspectorOpen ? texts.hideInspector() : texts.showInspector();
        item.onToggle = inputs.toggleInspector;
        item.open = inputs.inspectorOpen;
        item.tooltip = tooltipWithShortcut(item.label, AppShortcut::toggleInspector);
    } else if (inputs.toggleSession) {
        item.icon = kSessionGlyph;
        item.label = texts.topBarSession();
        item.onToggle = inputs.toggleSession;
        item.open = inputs.sessionOpen;
        item.tooltip = tooltipWithShortcut(texts.topBarSessionDetails(), AppShortcut::toggleSession);
    } else {
        return std::nullopt;
    }
    return item;
}

// The row is made before everything else because it is the parent of the controls created below.
TopBar::TopBar(QWidget *parent) : WindowDragArea(parent), row_(new QWidget) {
    setObjectName(QStringLiteral("TopBar"));
    setFixedHeight(kHeight);
    auto *layout = new QHBoxLayout(this);
    // The layout takes the bar's width but moves its controls inside the row, so the two must
    // share their left and right edges; a margin here would shift everything.
    layout->setContentsMargins(0, 0, 0, 0);
    // Every icon button of the bar gets the compact toolbar look.
    layout->addWidget(new BarIconButtons(row_, this));
    chats_ = barButton(kChatsGlyph, QStringLiteral("chatsButton"), row_);
    showSidebar_ = barButton(AppIcons::panelLeft, QStringLiteral("showSidebarButton"), row_);
    title_ = new TitleLabel(row_);
    clearCoordinator_ = barButton(kClearGlyph, QStringLiteral("clearCoordinator"), row_);
    divider_ = new GroupDivider(row_);
    divider_->hide();
    terminal_ = barButton(AppIcons::terminal, QStringLiteral("terminalButton"), row_);
    more_ = barButton(AppIcons::more, QStringLiteral("moreButton"), row_);
    more_->setCheckable(true);
    newChat_ = barButton(kNewChatGlyph, QStringLiteral("newChatButton"), row_);
    panel_ = barButton(AppIcons::panelLeft, QStringLiteral("panelButton"), row_);
    connect(chats_, &IconButton::clicked, this, [this] {
        if (inputs_.openDrawer)
            inputs_.openDrawer();
    });
    connect(showSidebar_, &IconButton::clicked, this, [this] {
        if (inputs_.showSidebar)
            inputs_.showSidebar();
    });
    connect(clearCoordinator_, &IconButton::clicked, this, [this] {
        if (inputs_.clearCoordinator)
            inputs_.clearCoordinator();
    });
    connect(newChat_, &IconButton::clicked, this, [this] {
        if (inputs_.newChat)
            inputs_.newChat();
    });
    connect(more_, &IconButton::clicked, this, &TopBar::openMenu);
    connectPanelButton(*terminal_, [this] { return topBarTerminalEntry(inputs_); });
    connectPanelButton(*panel_, [this] { return topBarPanelEntry(inputs_); });
    // Gives the buttons with fixed texts their tool tips and names. The terminal and panel buttons
    // get theirs from their entries when inputs arrive.
    retranslate();
}

bool TopBar::hasMessages() const { return inputs_.chat && !inputs_.chat->messages().empty(); }

// Falls back to the chat of the last build both when the page gave no callback and when the
// callback returns null, so the result is null only if that chat is null too.
std::shared_ptr<const ChatState> TopBar::chatNow() const {
    std::shared_ptr<const ChatState> now = inputs_.currentChat ? inputs_.currentChat() : nullptr;
    return now ? now : inputs_.chat;
}

TopBarContents TopBar::contents() const {
    TopBarContents contents;
    contents.inset = windowButtonsInset(this);
    contents.openDrawer = bool(inputs_.openDrawer);
    contents.showSidebar = bool(inputs_.showSidebar);
    // True only if a meter can be made as well, so this one flag is enough for placing the meter;
    // messages alone do not reserve room for it.
    contents.hasMessages = inputs_.contextMeter && hasMessages();
    contents.clearCoordinator = bool(inputs_.clearCoordinator) && hasMessages();
    contents.terminalEntry = bool(inputs_.toggleTerminal);
    const std::optional<PanelItem> panel = topBarPanelEntry(inputs_);
    contents.panelEntry = panel.has_value();
    contents.panelOpen = panel && panel->open;
    contents.inspectorItems = !inputs_.items.empty();
    contents.newChat = bool(inputs_.newChat);
    return contents;
}

void TopBar::setInputs(TopBarInputs inputs) {
    inputs_ = std::move(inputs);
    // The header knows the title only as a QWidget, since its class is local to this source file.
    // The cast holds because the constructor puts nothing else there.
    static_cast<TitleLabel *>(title_)->setText(inputs_.title);
    // The meter is made by the first inputs that bring a factory and is then kept: a later factory
    // is not called, and inputs without one only hide the meter.
    if (inputs_.contextMeter && !meter_) {
        meter_ = inputs_.contextMeter(row_);
        meter_->setParent(row_);
    }
    rebuildButtons();
    relayout();
}

// Touches only buttons that have an entry. One whose entry is gone keeps its old picture, which
// does not show because the layout hides it.
void TopBar::rebuildButtons() {
    if (const std::optional<PanelItem> terminal = topBarTerminalEntry(inputs_))
        showPanelItem(*terminal_, *terminal);
    if (const std::optional<PanelItem> panel = topBarPanelEntry(inputs_))
        showPanelItem(*panel_, *panel);
}

void TopBar::relayout() {
    const TopBarContents contents = this->contents();
    // The fit is stored, not just used here, because the menu reads it later to list what this
    // layout left out.
    fit_ = fitTopBar(contents, width());
    // (52 - 36) / 2 = 8 px above and below a button.
    const int top = (kHeight - kBarButtonSize) / 2;
    // From the start: the room for the window's buttons, the sidebar buttons, a gap, the title.
    int x = contents.inset + 2 * kTopBarGap;
    for (IconButton *button : {chats_, showSidebar_}) {
        const bool shown = button == chats_ ? contents.openDrawer : contents.showSidebar;
        button->setVisible(shown);
        if (shown) {
            button->move(x, top);
            x += kBarButtonSize + kTopBarGap;
        }
    }
    x += kTopBarGap;
    const int titleStart = x;
    // From the end, right to left: each control followed by its gap, and a last gap.
    int end = width() - 2 * kTopBarGap;
    // Each shown control moves `end` to the left by its width and a gap, so the order of the calls
    // below is the order on screen from right to left. A hidden control takes no room, and the
    // null test covers the meter before it has been made.
    const auto place = [&](QWidget *widget, bool shown) {
        if (!widget)
            return;
        widget->setVisible(shown);
        if (!shown)
            return;
        end -= widget->width();
        widget->move(end, (kHeight - widget->height()) / 2);
        end -= kTopBarGap;
    };
    place(panel_, contents.panelEntry && !fit_.panelInMenu);
    place(newChat_, contents.newChat);
    place(more_, topBarMenuShown(contents, fit_));
    place(terminal_, contents.terminalEntry && !fit_.terminalInMenu);
    // The project actions and the git buttons come with their screens; only the divider's rule is
    // known here.
    place(divider_, topBarDividerShown(contents, fit_));
    place(clearCoordinator_, contents.clearCoordinator);
    place(meter_, contents.hasMessages && !fit_.contextInMenu);
    // `end` already lies one gap before the last control placed, so adding the gap back lets the
    // title run right up to that control. In a narrow bar the controls can pass the title's start;
    // the width is then 0 instead of negative.
    title_->setGeometry(titleStart, 0, std::max(0, end + kTopBarGap - titleStart), kHeight);
}

QMenu *TopBar::buildMenu() {
    const AppLocalizations &texts = AppLocalizations::current();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("topBarMenu"));
    bool head = false;
    const std::shared_ptr<const ChatState> chat = chatNow();
    // The two tests look at different states: hasMessages uses the chat of the last build, which
    // the layout was made from, and the others use the chat as it is now, which may be null or
    // empty by this time.
    if (fit_.contextInMenu && hasMessages() && chat && !chat->messages().empty()) {
        // Read where they lie: the menu opens on a chat of any length.
        const MessageList &messages = chat->messages();
        const QLocale locale = intlLocale(texts);
        // May be null while the settings load; the null is passed on to the usage count as it is.
        const AiSettings *settings = inputs_.settings ? inputs_.settings() : nullptr;
        if (const std::optional<UsageSummary> usage = usageSummary(texts, locale, usageOf(messages, settings)))
            addMenuFigures(*menu, usage->label)->setObjectName(QStringLiteral("usage"));
        MenuRowLook summarize;
        summarize.icon = kSummarizeGlyph;
        summarize.title = inputs_.compacting ? texts.summarizingEarlierMessages() : texts.summarizeEarlierMessages();
        summarize.trailingText = formatTokens(locale, runtime::contextTokensOf(messages));
        // Choosable needs three things: no summary under way, a callback from the page and a
        // boundary found in the messages. Otherwise the row still shows, with its token count, but
        // disabled.
        summarize.choosable =
            !inputs_.compacting && inputs_.summarize && runtime::compactionBoundary(messages).has_value();
        QWidgetAction *action = addMenuRow(*menu, summarize, inputs_.summarize);
        action->setObjectName(QStringLiteral("summarize"));
        action->defaultWidget()->setEnabled(summarize.choosable);
        head = true;
    }
    std::vector<PanelItem> entries;
    // The bar's own entries come before the inspector's panels, and only if the last layout took
    // them out of the bar, so a toggle is not offered in both places.
    if (fit_.terminalInMenu)
        if (const std::optional<PanelItem> terminal = topBarTerminalEntry(inputs_))
            entries.push_back(*terminal);
    if (fit_.panelInMenu)
        if (const std::optional<PanelItem> panel = topBarPanelEntry(inputs_))
            entries.push_back(*panel);
    entries.insert(entries.end(), inputs_.items.begin(), inputs_.items.end());
    // A separator is added only between two groups that both have rows, so the menu neither starts
    // nor ends with a line.
    if (head && !entries.empty())
        menu->addSeparator();
    for (const PanelItem &item : entries) {
        QWidgetAction *action = addMenuRow(*menu, menuRowOf(item), item.onToggle);
        // Entries without a panel id, such as the terminal, are named by their label, so their
        // object name changes with the language.
        action->setObjectName(item.id ? inspectorPanelName(*item.id) : item.label);
    }
    return menu;
}

void TopBar::openMenu() {
    // A menu that is already open is closed instead of opened twice. Visibility is tested too,
    // because a closed menu can still be a child of the bar until its deletion is carried out.
    if (QMenu *open = findChild<QMenu *>(QStringLiteral("topBarMenu"), Qt::FindDirectChildrenOnly);
        open && open->isVisible()) {
        open->close();
        return;
    }
    QMenu *menu = buildMenu();
    // Each opening builds a new menu, so the old one must go when it closes, or they would pile up
    // as children of the bar. It is set here and not in buildMenu, whose other callers own what
    // they get.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Set outright and not left to the click's own flip, so the button is marked exactly while the
    // menu is up; the connection below clears it however the menu goes away.
    more_->setChecked(true);
    connect(menu, &QMenu::aboutToHide, more_, [this] { more_->setChecked(false); });
    // Its end lines up with the button's, so it opens inside the window.
    menu->popup(more_->mapToGlobal(QPoint(more_->width() - menu->sizeHint().width(), more_->height() + 4)));
}

void TopBar::resizeEvent(QResizeEvent *event) {
    WindowDragArea::resizeEvent(event);
    // The width decides what fits, so every resize works out the fit again and may move entries
    // into the menu or back.
    relayout();
}

void TopBar::retranslate() {
    const AppLocalizations &texts = AppLocalizations::current();
    chats_->setToolTip(texts.chatsButton());
    chats_->setAccessibleName(texts.chatsButton());
    // The shortcut goes into the tool tip only; the accessible name stays the plain text.
    showSidebar_->setToolTip(tooltipWithShortcut(texts.showSidebar(), AppShortcut::toggleSidebar));
    showSidebar_->setAccessibleName(texts.showSidebar());
    clearCoordinator_->setToolTip(texts.topBarClearCoordinator());
    clearCoordinator_->setAccessibleName(texts.topBarClearCoordinator());
    more_->setToolTip(texts.inspectorMore());
    more_->setAccessibleName(texts.inspectorMore());
    newChat_->setToolTip(tooltipWithShortcut(texts.topBarNewChat(), AppShortcut::newChat));
    newChat_->setAccessibleName(texts.topBarNewChat());
}

void TopBar::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // Both calls are needed: the first renews the fixed texts, the second those of the
        // terminal and panel toggles, whose entries read the current language each time they are
        // built. The title comes from the page and is left alone.
        retranslate();
        rebuildButtons();
    }
    WindowDragArea::changeEvent(event);
}

}  // namespace pelto
