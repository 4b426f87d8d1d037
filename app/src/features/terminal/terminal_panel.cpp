/*
 * Shows the tabs of a controller as a strip of chips over one shared view, which is pointed at the
 * active tab's model whenever the controller reports a change. User actions go to the controller,
 * and its signal brings the result back through rebuild. An event filter on the view and the
 * application handles shortcuts, copy and paste, and file links. A link goes from pointer position
 * to word, to a background lookup, to a cached path, and updateLink is the one place that decides
 * which link is shown.
 */
#include "features/terminal/terminal_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "features/files/file_links.h"
#include "features/terminal/terminal_tab_chip.h"
#include "features/terminal/terminal_view.h"
#include "features/terminal/typing_terminal.h"
#include "l10n/terminal_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"

namespace pelto {

namespace {

constexpr char16_t kPlusIcon = 0xE3C3;
const QKeySequence kNewTabKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_T);
const QKeySequence kCloseTabKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_W);

// Asks the window system for the keys held now, where keyboardModifiers() would give the state as
// of the last event received.
bool ctrlHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; }

// The NUL keeps the two parts apart: without it, base "/a" with word "bc" and base "/ab" with word
// "c" would both give "/abc".
QString cacheKey(const QString &word, const QString &base) { return base + QChar(0) + word; }

}  // namespace

// The controller is held by reference, so it must outlive the panel.
TerminalPanel::TerminalPanel(TerminalTabsController &tabs, QWidget *parent) : QWidget(parent), tabs_(tabs) {
    const TerminalTexts texts = TerminalTexts::current();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("terminalHeader"));
    header->setFixedHeight(36);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 0, 4, 0);
    headerLayout->setSpacing(2);
    auto *scroll = new QScrollArea(header);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    strip_ = new QWidget(scroll);
    strip_->setAutoFillBackground(false);
    stripLayout_ = new QHBoxLayout(strip_);
    stripLayout_->setContentsMargins(0, 4, 0, 4);
    stripLayout_->setSpacing(4);
    scroll->setWidget(strip_);
    headerLayout->addWidget(scroll, 1);
    newButton_ = new IconButton(
        kPlusIcon, texts.newTerminal + QStringLiteral(" (") + kNewTabKeys.toString(QKeySequence::NativeText) + u')',
        header, 16);
    hideButton_ = new IconButton(AppIcons::arrowDown, texts.hideTerminal, header, 16);
    headerLayout->addWidget(newButton_);
    headerLayout->addWidget(hideButton_);
    connect(newButton_, &IconButton::clicked, this, [this] {
        // An unset folder is passed on as no folder at all, not as an empty path.
        tabs_.open(folder_.isEmpty() ? std::nullopt : std::optional<QString>(folder_));
        view_->setFocus(Qt::OtherFocusReason);
    });
    connect(hideButton_, &IconButton::clicked, this, [this] {
        if (onHide_)
            onHide_();
    });
    layout->addWidget(header);

    auto *divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("terminalDivider"));
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    view_ = new TerminalView(this);
    layout->addWidget(view_, 1);
    view_->installEventFilter(this);
    // The view's own filter sees only the view's events; this one also catches Ctrl while another
    // widget has the focus. An event for the view can therefore pass through eventFilter twice,
    // unless the first pass returns true, so what runs before falling through must bear repeating.
    qApp->installEventFilter(this);
    // Scrolling moves other text under a resting pointer, so the link is looked up again, queued
    // to run after the scroll has been handled.
    connect(view_, &TerminalView::scrolled, this,
            [this] { QMetaObject::invokeMethod(this, &TerminalPanel::updateLink, Qt::QueuedConnection); });
    connect(&tabs_, &TerminalTabsController::changed, this, &TerminalPanel::rebuild);
    // The first fill needs strip_, stripLayout_ and view_, so it comes after all of them are made.
    rebuild();
    QMetaObject::invokeMethod(
        view_, [this] { view_->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

// The application filter comes off while the members that eventFilter reads still exist.
TerminalPanel::~TerminalPanel() { qApp->removeEventFilter(this); }

// With an empty toggleKeys the tooltip names no keys and eventFilter matches no key press against
// it.
void TerminalPanel::setOnHide(std::function<void()> onHide, const QKeySequence &toggleKeys) {
    onHide_ = std::move(onHide);
    toggleKeys_ = toggleKeys;
    QString tip = TerminalTexts::current().hideTerminal;
    if (!toggleKeys.isEmpty())
        tip += QStringLiteral(" (") + toggleKeys.toString(QKeySequence::NativeText) + u')';
    hideButton_->setToolTip(tip);
}

// Either function may be empty: without a resolver no lookup starts, and without an opener a
// Ctrl+click goes on to the view.
void TerminalPanel::setFileLinks(LinkResolver resolve, std::function<void(const QString &)> open) {
    resolve_ = std::move(resolve);
    open_ = std::move(open);
}

// Throws all chips away and makes them anew, so a chip keeps no state from one change of the
// controller to the next.
void TerminalPanel::rebuild() {
    // The stretch at the end is an item without a widget; deleting its null pointer does nothing.
    while (QLayoutItem *item = stripLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const TerminalTabs &state = tabs_.state();
    for (const std::shared_ptr<TerminalTab> &tab : state.tabs) {
        const bool active = state.activeId == tab->id();
        auto *chip = new TerminalTabChip(tab, active, kCloseTabKeys.toString(QKeySequence::NativeText), strip_);
        connect(chip, &TerminalTabChip::selectRequested, this, [this](int id) {
            tabs_.select(id);
            view_->setFocus(Qt::OtherFocusReason);
        });
        connect(chip, &TerminalTabChip::closeRequested, this, [this](int id) { tabs_.close(id); });
        stripLayout_->addWidget(chip);
    }
    stripLayout_->addStretch(1);
    const std::shared_ptr<TerminalTab> active = state.active();
    // The model is set only when it differs, so a change that concerns the strip alone leaves the
    // view as it is.
    if (active && view_->model() != &active->terminal()) {
        view_->setModel(&active->terminal(), active->isBackground());
    } else if (!active) {
        view_->setModel(nullptr, true);
    }
    view_->setVisible(active != nullptr);
}

void TerminalPanel::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        view_->setPalette(TerminalPalette::forTheme(AppTheme::current()));
    QWidget::changeEvent(event);
}

void TerminalPanel::paintEvent(QPaintEvent *) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    const TerminalPalette palette = TerminalPalette::forTheme(AppTheme::current());
    QPainter painter(this);
    // These bands repeat the fixed heights set in the constructor, 36 for the header and 1 for the
    // divider, and must change along with them.
    painter.fillRect(rect(), palette.background);
    painter.fillRect(QRect(0, 0, width(), 36), scheme.surface);
    painter.fillRect(QRect(0, 36, width(), 1), AppTheme::current().interaction().divider);
}

// A selection takes precedence over pasting. Copying also clears it, so a second right click
// pastes what the first one copied.
void TerminalPanel::copyOrPaste() {
    TerminalModel *model = view_->model();
    if (!model)
        return;
    if (model->hasSelection()) {
        QGuiApplication::clipboard()->setText(model->selectedText());
        model->clearSelection();
        return;
    }
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // A background command's screen takes no input; its paste goes nowhere.
    const std::shared_ptr<TerminalTab> active = tabs_.state().active();
    if (active && !active->isBackground())
        model->paste(text);
}

// Joins the wrapped rows around the cell into one string, notes where the cell falls in it and
// takes the token there. With 80 columns, column 2 of a row that continues the one above is offset
// 80 + 2 = 82 when each cell holds one character. Returns nothing over a blank or outside the
// cells. It doesn't check that the word names a file.
std::optional<QString> TerminalPanel::linkWordAt(const QPoint &viewPosition) const {
    TerminalModel *model = view_->model();
    if (!model)
        return std::nullopt;
    const TerminalPoint cell = view_->cellAt(viewPosition);
    int first = cell.line, last = cell.line;
    // Goes up while the row above runs on into this one, then down in the same way, so that any
    // row of a wrapped path gives the same text.
    while (first > 0 && model->continuesOnNext(first - 1))
        --first;
    while (last + 1 < model->lineCount() && model->continuesOnNext(last))
        ++last;
    QString joined;
    // Stays -1 when no cell matches the position. It counts UTF-16 units of the joined text, not
    // columns, as a cell may hold several units or none.
    qsizetype offset = -1;
    for (int line = first; line <= last; ++line) {
        const TerminalRow cells = model->line(line);
        for (int column = 0; column < int(cells.size()); ++column) {
            const TerminalCell &c = cells[std::size_t(column)];
            // A double-width character fills two cells, the second with empty text. That half adds
            // nothing to the text, and pointing at it counts as pointing at the character: with
            // one such character of a single unit in columns 0 and 1, both give offset 0.
            const bool rightHalf = c.text.isEmpty() && column > 0 && cells[std::size_t(column - 1)].width == 2;
            if (line == cell.line && column == cell.column)
                offset = rightHalf ? std::max<qsizetype>(0, joined.size() - 1) : joined.size();
            if (rightHalf)
                continue;
            // An empty cell that isn't such a half becomes a space, so it parts words and keeps
            // later offsets right.
            joined += c.text.isEmpty() ? QStringLiteral(" ") : c.text;
        }
    }
    if (offset < 0 || offset >= joined.size() || joined[offset].isSpace())
        return std::nullopt;
    const std::optional<FileLinkToken> token = fileLinkTokenAt(joined, offset);
    if (!token)
        return std::nullopt;
    return token->text;
}

// Starts a lookup on a pool thread unless the same one is under way, since updateLink asks again
// on every mouse move until the answer is stored.
void TerminalPanel::requestResolve(const QString &word, const QString &base) {
    const QString key = cacheKey(word, base);
    if (resolving_.contains(key) || !resolve_)
        return;
    resolving_.insert(key);
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    // A word that names no file is stored too, as an empty answer, so it isn't looked up again.
    // The pointer may have moved meanwhile, so updateLink decides afresh instead of showing this
    // result directly.
    connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, this, [this, watcher, key] {
        resolving_.remove(key);
        resolved_.insert(key, watcher->result());
        watcher->deleteLater();
        updateLink();
    });
    // The resolver and both strings are copied into the task, so it uses nothing of the panel from
    // the other thread. The future is set after connecting, so that its finish can't be missed.
    watcher->setFuture(QtConcurrent::run([resolve = resolve_, word, base] { return resolve(word, base); }));
}

// Works the link out from scratch: it needs a pointer over the view, an active tab, Ctrl held and
// a stored path for the word. While a lookup runs there is no link, and its end calls this again.
void TerminalPanel::updateLink() {
    std::optional<QString> link;
    const std::shared_ptr<TerminalTab> active = tabs_.state().active();
    if (pointer_ && active && ctrlHeld()) {
        if (const std::optional<QString> word = linkWordAt(*pointer_)) {
            const QString key = cacheKey(*word, active->folder());
            if (resolved_.contains(key))
                link = resolved_.value(key);
            else
                requestResolve(*word, active->folder());
        }
    }
    // The view is told only on a change, as most mouse moves stay on the same word.
    if (link != hoveredLink_) {
        hoveredLink_ = link;
        view_->setLinkHovered(link.has_value());
    }
}

// Returning true swallows the event, so a shortcut's keys don't reach the view and from there the
// shell.
bool TerminalPanel::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Comes before the check for the view, so that Ctrl counts wherever the focus is. The
        // update is queued because the filter runs before the key event is delivered.
        if (key->key() == Qt::Key_Control) {
            if (type == QEvent::KeyPress)
                resolved_.clear();
            QMetaObject::invokeMethod(this, &TerminalPanel::updateLink, Qt::QueuedConnection);
        }
    }
    if (watched != view_)
        return QWidget::eventFilter(watched, event);
    switch (type) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        // Tested first, so the host's keys win should they equal one of the tab shortcuts.
        if (!toggleKeys_.isEmpty() && pressed == toggleKeys_) {
            if (onHide_)
                onHide_();
            return true;
        }
        // Swallowed even when there is no tab to close.
        if (pressed == kCloseTabKeys) {
            if (const std::optional<int> id = tabs_.state().activeId)
                tabs_.close(*id);
            return true;
        }
        if (pressed == kNewTabKeys) {
            tabs_.open(folder_.isEmpty() ? std::nullopt : std::optional<QString>(folder_));
            view_->setFocus(Qt::OtherFocusReason);
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        // The position is kept because a Ctrl press, a scroll or a finished lookup must find the
        // word without a new mouse event. The move itself still goes on to the view.
        pointer_ = static_cast<QMouseEvent *>(event)->position().toPoint();
        updateLink();
        break;
    case QEvent::Leave:
        pointer_.reset();
        updateLink();
        break;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            copyOrPaste();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Opens on release, and only if Ctrl is still held and the path is already resolved;
        // otherwise the release is the view's.
        if (mouse->button() == Qt::LeftButton && ctrlHeld() && hoveredLink_ && open_) {
            open_(*hoveredLink_);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pelto
