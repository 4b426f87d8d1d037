/*
 * Builds the page for a new chat and keeps it in step with the chats, the settings and the stored
 * keys. Each change signal leads to rebuild(), which decides what shows: the setup card, the key
 * prompt or the quick starts. place() decides where it goes: a wide window gets a raised column
 * with the composer in it, a narrow one a scrolling column with the composer left where it was.
 * The composer's frame belongs to another widget, so it is borrowed and must be returned whenever
 * the view turns narrow, hides or ends. The quick starts follow the working folder and its git
 * status on their own; the view only allows or forbids them.
 */
#include "features/chat/ui/new_chat_view.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

#include "agent/llm/keys/api_keys_controller.h"
#include "agent/llm/settings/ai_settings_controller.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_folders.h"
#include "features/chat/ui/chat_setup_icons.h"
#include "features/chat/ui/setup_steps.h"
#include "features/git/git_providers.h"
#include "l10n/chat_setup_texts.h"
#include "shared/theme/app_mark.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/balanced_text.h"
#include "shared/widgets/raised_center.h"

namespace pelto {

namespace {

constexpr int kNewChatMarkWide = 30;
constexpr int kNewChatMarkNarrow = 24;
// The side inset of each part except the composer slot in the wide layout. NewChatColumn::kWidest
// adds it twice, so the two have to change together.
constexpr int kNewChatInset = 16;

// A tonal button: the secondary container's fill, a small icon and the label.
class TonalButton : public QPushButton {
public:
    // WA_Hover repaints the button when the pointer enters or leaves, which the hover tint in
    // paintEvent depends on. The radius 10 is the one paintEvent draws with.
    TonalButton(char16_t icon, QWidget *parent) : QPushButton(parent), icon_(icon) {
        setAttribute(Qt::WA_Hover);
        setProperty("focusRadius", 10);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // Left margin 14, icon 18, gap 8, the label, right margin 16: a label 60 wide gives 116 by
        // 36. paintEvent places icon and label by the same numbers, so change both together.
        return {14 + 18 + 8 + metrics.horizontalAdvance(text()) + 16, 36};
    }
    // As large as the hint, so a layout can't squeeze the label.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        const ThemeData &theme = AppTheme::current();
        const AppColorScheme &scheme = theme.scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF shape(rect());
        // Painted from the bottom up: the fill, then the pressed or the hover tint, then the focus
        // tint, and last the icon and label so that no tint covers them. Pressed wins over hover,
        // as the pointer is usually over a pressed button too.
        AppTheme::paintContinuous(p, shape, 10, scheme.secondaryContainer);
        if (isDown())
            AppTheme::paintContinuous(p, shape, 10, theme.interaction().highlight);
        else if (underMouse())
            AppTheme::paintContinuous(p, shape, 10, theme.interaction().hover);
        if (hasFocus())
            AppTheme::paintContinuous(p, shape, 10, theme.interaction().focus);
        AppIcons::paint(p, QRectF(14, (height() - 18) / 2.0, 18, 18), icon_, scheme.onSecondaryContainer);
        p.setFont(font());
        p.setPen(scheme.onSecondaryContainer);
        p.drawText(QRectF(14 + 18 + 8, 0, width() - 14 - 18 - 8, height()), Qt::AlignVCenter | Qt::AlignLeading,
                   text());
    }

private:
    char16_t icon_;
};

// The narrow layout's area: its column centred in the height, scrolling when taller.
class CentredScroll : public QScrollArea {
public:
    CentredScroll(QWidget *column, QWidget *parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The page grows to fill the viewport, which gives the stretches above and below the
        // column room to centre it. When the column is taller they shrink to nothing and the page
        // scrolls.
        setWidgetResizable(true);
        auto *page = new QWidget;
        auto *rows = new QVBoxLayout(page);
        rows->setContentsMargins(16, 24, 16, 24);
        rows->addStretch(1);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        // Against 1 on each side, a stretch of 1000 gives the column practically the whole width
        // until it reaches its maximum; what is left over is then shared equally by both sides,
        // which centres it.
        row->addWidget(column, 1000);
        row->addStretch(1);
        rows->addLayout(row);
        rows->addStretch(1);
        setWidget(page);
    }
};

// A column as wide as it may be, up to the view's greatest width and the composer frame's sides.
class NewChatColumn : public QWidget {
public:
    // Wider than the text column by the inset on both sides: the composer slot uses the full
    // width, while the other parts, set in by 16 each side, come out at exactly kColumnWidth.
    static constexpr int kWidest = NewChatView::kColumnWidth + 2 * kNewChatInset;

    NewChatColumn() {
        setMaximumWidth(kWidest);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(20);
    }
    // The height is asked for at the widest width, because wrapped text needs more height the
    // narrower it gets.
    QSize sizeHint() const override { return {kWidest, layout()->heightForWidth(kWidest)}; }
};

}  // namespace

// ---- Quick starts

QuickStarts::QuickStarts(ChatSetupSources sources, std::function<void(QString)> suggest, std::function<void()> review,
                         QWidget *parent)
    : QWidget(parent), sources_(std::move(sources)), suggest_(std::move(suggest)), review_(std::move(review)) {
    setObjectName(QStringLiteral("quickStarts"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a chat controller there is nothing to follow; rebuild() then finds no folder and
    // makes no chips.
    if (sources_.chats)
        connect(sources_.chats, &ChatController::changed, this, &QuickStarts::rebuild);
    rebuild();
}

// Follows the git status of one folder at a time. rebuild() calls this on every run, and the
// status signal calls rebuild(), so an unchanged folder must return early and keep its
// subscription.
void QuickStarts::watchFolder(const std::optional<QString> &folder) {
    if (folder == folder_)
        return;
    folder_ = folder;
    // Disconnected by hand, since dropping the pointer doesn't end the connection while something
    // else still holds the container.
    if (status_)
        disconnect(status_.get(), nullptr, this, nullptr);
    status_.reset();
    if (folder && sources_.git) {
        status_ = sources_.git->gitStatusProvider(*folder);
        connect(status_.get(), &GitStatusContainer::changed, this, &QuickStarts::rebuild);
    }
}

// Runs on every change of the chats, so it first reduces what the row depends on to a folder and a
// flag, and builds new chips only when that pair differs. For a repository, (folder, false) gives
// three chips; when its status arrives the pair becomes (folder, true), and a new row starts with
// the review chip.
void QuickStarts::rebuild() {
    const std::optional<QString> folder = sources_.chats ? sources_.chats->state().workingDirectory() : std::nullopt;
    const bool project = folder && !isChatFolder(folder);
    watchFolder(project ? folder : std::nullopt);
    // A repository once its status is known; while it is read, the chips show without the review.
    const bool repository = status_ && status_->state().value && status_->state().value->has_value();
    const std::optional<std::pair<QString, bool>> next =
        project ? std::optional(std::pair(*folder, repository)) : std::nullopt;
    if (next == shown_ && (row_ || !project))
        return;
    shown_ = next;
    // Later, not now: one of its chips may be what is being clicked.
    if (row_) {
        row_->hide();
        // Takes the old row out of this widget and its layout at once, although it is deleted
        // later; otherwise it would sit beside the new row until then.
        row_->setParent(nullptr);
        row_->deleteLater();
    }
    row_ = nullptr;
    setVisible(allowed_ && project);
    if (!project)
        return;
    const ChatSetupTexts texts = ChatSetupTexts::current();
    setAccessibleName(texts.waysToStart());
    std::vector<SuggestionChip *> chips;
    if (repository)
        chips.push_back(new SuggestionChip(
            texts.reviewChanges(),
            [this] {
                if (review_)
                    review_();
            },
            chat_setup_icons::review, texts.reviewChangesTooltip()));
    // Each chip keeps its own copy of the label, which is both what it shows and what it passes to
    // suggest_.
    for (const QString &label : {texts.explainProject(), texts.findBug(), texts.addTests()})
        chips.push_back(new SuggestionChip(label, [this, label] {
            if (suggest_)
                suggest_(label);
        }));
    row_ = suggestionChipRow(chips, this);
    layout()->addWidget(row_);
}

// The wish is remembered, because a row built later has to respect it. row_ is set only for a
// project folder, so allowing the quick starts elsewhere shows nothing.
void QuickStarts::setAllowed(bool allowed) {
    allowed_ = allowed;
    setVisible(allowed_ && row_);
}

QStringList QuickStarts::labels() const {
    QStringList labels;
    if (row_)
        for (SuggestionChip *chip : row_->findChildren<SuggestionChip *>())
            labels << chip->label();
    return labels;
}

void QuickStarts::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // Folder and flag are the same in the new language, so without the reset rebuild() would
        // return early and keep the old texts.
        shown_.reset();
        rebuild();
    }
    QWidget::changeEvent(event);
}

// ---- The view

NewChatView::NewChatView(ChatSetupSources sources, std::function<QWidget *()> composerFrame,
                         std::function<void(QString)> suggest, std::function<void()> review, Clock clock,
                         QWidget *parent)
    : QWidget(parent), sources_(std::move(sources)), composerFrame_(std::move(composerFrame)),
      suggest_(std::move(suggest)), review_(std::move(review)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {
    setObjectName(QStringLiteral("newChatView"));

    heading_ = new QWidget(this);
    auto *headingRow = new QHBoxLayout(heading_);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(12);
    mark_ = new AppMark(kNewChatMarkWide, heading_);
    greeting_ = new QLabel(heading_);
    greeting_->setObjectName(QStringLiteral("greeting"));
    headingRow->addStretch(1);
    headingRow->addWidget(mark_, 0, Qt::AlignVCenter);
    headingRow->addWidget(greeting_, 0, Qt::AlignVCenter);
    headingRow->addStretch(1);

    const TextStyle &body = AppTheme::current().text(TextRole::bodyMedium);
    notice_ = new BalancedText(QString(), body.font, QColor(), body.lineHeight, this);
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->hide();

    keyPrompt_ = new QWidget(this);
    keyPrompt_->setObjectName(QStringLiteral("keyPrompt"));
    auto *prompt = new QVBoxLayout(keyPrompt_);
    prompt->setContentsMargins(0, 0, 0, 0);
    prompt->setSpacing(12);
    keyLine_ = new QLabel(keyPrompt_);
    keyLine_->setAlignment(Qt::AlignCenter);
    keyLine_->setWordWrap(true);
    keyButton_ = new TonalButton(chat_setup_icons::key, keyPrompt_);
    keyButton_->setObjectName(QStringLiteral("keyPromptButton"));
    keyButton_->setCursor(Qt::PointingHandCursor);
    // The provider is read at the click, so it is the one chosen by then. Nothing waits for the
    // returned task: a saved key is noticed through the changed signal of the keys, which rebuilds
    // the view.
    connect(keyButton_, &QPushButton::clicked, this, [this] {
        if (sources_.showApiKeyDialog && sources_.settings)
            QCoro::Task<bool> asking = sources_.showApiKeyDialog(this, sources_.settings->settings().provider);
    });
    prompt->addWidget(keyLine_);
    prompt->addWidget(keyButton_, 0, Qt::AlignHCenter);
    keyPrompt_->hide();

    composerSlot_ = new QWidget(this);
    composerSlot_->setObjectName(QStringLiteral("composerSlot"));
    composerSlotLayout_ = new QVBoxLayout(composerSlot_);
    composerSlotLayout_->setContentsMargins(0, 0, 0, 0);
    quickStarts_ = new QuickStarts(sources_, suggest_, review_, this);

    // Two columns, one for each layout. The same parts move between them in place(), so at any
    // time just one of them is filled.
    column_ = new NewChatColumn;
    column_->setObjectName(QStringLiteral("newChatColumn"));
    narrowColumn_ = new NewChatColumn;
    narrowColumn_->setObjectName(QStringLiteral("newChatNarrowColumn"));

    stack_ = new QStackedLayout(this);
    raised_ = new RaisedCenter(column_, this);
    scroll_ = new CentredScroll(narrowColumn_, this);
    stack_->addWidget(raised_);
    stack_->addWidget(scroll_);

    // Each source may be missing; its signal is then left out, and rebuild() checks for it again.
    if (sources_.chats)
        connect(sources_.chats, &ChatController::changed, this, &NewChatView::rebuild);
    if (sources_.settings)
        connect(sources_.settings, &llm::AiSettingsController::changed, this, &NewChatView::rebuild);
    if (sources_.keys)
        connect(sources_.keys, &llm::ApiKeysController::changed, this, &NewChatView::rebuild);
    // Reading starts after the connections are made, so its result can't be missed. The calls
    // below need every widget and the stack to exist, since rebuild() may call place() itself when
    // it adds the setup card.
    startReadingKeys(sources_);
    restyle();
    rebuild();
    place();
}

// A borrowed frame is a child of the composer slot and would be deleted together with the view.
NewChatView::~NewChatView() { returnFrame(); }

QString NewChatView::greetingAt(const QTime &time) { return ChatSetupTexts::current().greeting(time.hour()); }

QString NewChatView::greeting() const { return greeting_->text(); }

void NewChatView::showNotice(const QString &text) {
    notice_->setText(text);
    notice_->show();
}

// The parent is checked as well as the pointer: if another widget has taken the frame in the
// meantime, the view no longer counts as holding it, and returnFrame() leaves it alone.
bool NewChatView::holdsComposer() const { return frame_ && frame_->parentWidget() == composerSlot_; }

void NewChatView::rebuild() {
    // Hidden behind a chat that streams, it waits: showing it builds it again.
    if (built_ && !isVisible())
        return;
    // The first build goes ahead although the view isn't visible yet, because the constructor asks
    // for it.
    built_ = true;
    const ChatSetupTexts texts = ChatSetupTexts::current();
    greeting_->setText(greetingAt(clock_().time()));
    const bool wantsSetup = !sources_.chats || SetupSteps::wanted(sources_.chats->state());
    if (wantsSetup && !setup_) {
        setup_ = new SetupSteps(sources_, suggest_, this);
        place();
    } else if (!wantsSetup && setup_) {
        // Deleted later, since this can run from a signal that a button on the card set off. The
        // pointer is cleared before place(), which would otherwise lay the old card out again.
        setup_->hide();
        setup_->deleteLater();
        setup_ = nullptr;
        place();
    }
    const bool outsideAgent = sources_.chats && externalAgentFromId(sources_.chats->state().agent());
    const bool keysLoaded = sources_.keys && !sources_.keys->state().loading;
    const std::optional<AiProvider> provider =
        sources_.settings ? std::optional(sources_.settings->settings().provider) : std::nullopt;
    // False until the keys have been read, so the prompt doesn't flash up at the start, and false
    // for an outside agent. It asks whether an entry exists, not whether it has text, so an entry
    // with an empty key would count as set up.
    needsKey_ = !outsideAgent && keysLoaded && provider && !sources_.keys->state().keys.contains(*provider);
    // The setup card has a key step of its own, so the prompt shows only without the card. With
    // one chat, Anthropic chosen and no key for it, the prompt shows and the quick starts stay
    // away.
    const bool prompts = needsKey_ && !setup_;
    keyPrompt_->setVisible(prompts);
    if (prompts) {
        const QString label = providerInfo(*provider).label;
        const bool keyless = isKeylessProvider(*provider);
        keyLine_->setText(keyless ? texts.setUpToStart(label) : texts.addKeyToStart(label));
        keyButton_->setText(keyless ? texts.setUp() : texts.addApiKey());
    }
    quickStarts_->setAllowed(!setup_ && !needsKey_);
}

bool NewChatView::eventFilter(QObject *watched, QEvent *event) {
    // The layout depends on the width of the window, not of this view, so it is the window's
    // resizing that is watched. The event is passed on untouched.
    if (watched == watchedWindow_ && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void NewChatView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The view may be shown inside another window than before, so the filter moves along with it.
    if (watchedWindow_ != window()) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    // Catches up on changes skipped while hidden. place() follows, since the view now counts as
    // visible and may borrow the frame.
    rebuild();
    place();
}

void NewChatView::hideEvent(QHideEvent *event) {
    returnFrame();
    QWidget::hideEvent(event);
}

// Chooses the layout and moves the parts when needed. It runs on every resize of the window, so it
// has to be cheap when the layout stays the same.
void NewChatView::place() {
    wide_ = window()->width() >= kWideFrom;
    const ThemeData &theme = AppTheme::current();
    mark_->setSide(wide_ ? kNewChatMarkWide : kNewChatMarkNarrow);
    greeting_->setFont(AppTheme::display(theme.text(wide_ ? TextRole::displaySmall : TextRole::headlineMedium).font));
    // The parts go to the column of the layout in force, in reading order.
    QWidget *target = wide_ ? column_ : narrowColumn_;
    QList<QWidget *> parts{heading_, notice_, keyPrompt_};
    if (setup_)
        parts << setup_;
    // In the narrow layout the slot is left out, because the frame stays with its own parent.
    if (wide_)
        parts << composerSlot_;
    parts << quickStarts_;
    // Resizing within one layout changes neither the list nor the column, so nothing moves.
    // Crossing kWideFrom changes the column, and adding or removing the setup card changes the
    // list.
    if (parts != placed_ || target != placedIn_) {
        placed_ = parts;
        placedIn_ = target;
        for (QWidget *column : {column_, narrowColumn_})
            while (QLayoutItem *item = column->layout()->takeAt(0)) {
                // takeAt() hands over the item, which has to be deleted here. Deleting an item
                // leaves its widget alone, so the parts survive and can be added again.
                if (QLayout *row = item->layout())
                    while (QLayoutItem *inner = row->takeAt(0))
                        delete inner;
                delete item;
            }
        auto *layout = static_cast<QVBoxLayout *>(target->layout());
        for (QWidget *part : parts) {
            // A new parent hides a widget; each part keeps whether it shows.
            const bool hidden = part->isHidden();
            if (part->parentWidget() != target)
                part->setParent(target);
            if (part == composerSlot_) {
                layout->addWidget(part);
            } else {
                // In line with the composer's box, which its frame sets in from the sides.
                auto *row = new QVBoxLayout;
                // No inset in the narrow layout, where the scrolling page already has margins of
                // 16.
                row->setContentsMargins(wide_ ? kNewChatInset : 0, 0, wide_ ? kNewChatInset : 0, 0);
                row->addWidget(part);
                layout->addLayout(row);
            }
            part->setVisible(!hidden);
        }
    }
    stack_->setCurrentWidget(wide_ ? static_cast<QWidget *>(raised_) : scroll_);
    // Before the view is shown, as in the constructor, the frame stays where it is; showEvent()
    // comes back here.
    if (wide_ && isVisible())
        borrowFrame();
    else
        returnFrame();
}

void NewChatView::borrowFrame() {
    QWidget *frame = composerFrame_ ? composerFrame_() : nullptr;
    // Stopping when the frame is already held matters: going on would record the slot as the place
    // to return it to.
    if (!frame || holdsComposer())
        return;
    frame_ = frame;
    frameParent_ = frame->parentWidget();
    frameWasHidden_ = frame->isHidden();
    // Only a box layout can take the frame back at an index. With another kind, or none, the index
    // stays -1 and returnFrame() restores just the parent.
    frameLayout_ = frameParent_ ? qobject_cast<QBoxLayout *>(frameParent_->layout()) : nullptr;
    frameIndex_ = frameLayout_ ? frameLayout_->indexOf(frame) : -1;
    if (frameLayout_)
        frameLayout_->removeWidget(frame);
    frame->setParent(composerSlot_);
    composerSlotLayout_->addWidget(frame);
    // Setting a new parent hides a widget, so the frame has to be shown again; its earlier state
    // was noted above for the return.
    composerSlot_->show();
    frame->show();
}

void NewChatView::returnFrame() {
    if (!holdsComposer())
        return;
    QWidget *frame = frame_;
    composerSlotLayout_->removeWidget(frame);
    frame->setParent(frameParent_);
    // The layout may have lost items meanwhile, so the index is capped: a frame from index 1 goes
    // to 0 if the layout is now empty.
    if (frameLayout_ && frameIndex_ >= 0)
        frameLayout_->insertWidget(std::min(frameIndex_, frameLayout_->count()), frame);
    frame->setVisible(!frameWasHidden_);
    frame_.clear();
}

// Sets colours and fonts from the current theme, except the greeting's font, which depends on the
// width and is set in place().
void NewChatView::restyle() {
    const ThemeData &theme = AppTheme::current();
    QPalette greetingPalette = greeting_->palette();
    greetingPalette.setColor(QPalette::WindowText, theme.scheme().onSurface);
    greeting_->setPalette(greetingPalette);
    keyLine_->setFont(theme.text(TextRole::bodyMedium).font);
    QPalette muted = keyLine_->palette();
    muted.setColor(QPalette::WindowText, theme.scheme().onSurfaceVariant);
    keyLine_->setPalette(muted);
    QFont label = theme.text(TextRole::labelLarge).font;
    keyButton_->setFont(label);
    // The button reads its colours while painting, so a repaint is enough.
    keyButton_->update();
}

void NewChatView::changeEvent(QEvent *event) {
    // restyle() sets palettes on child widgets only, so it doesn't send this view another
    // PaletteChange.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    // While the view is hidden rebuild() returns early, and the new language is picked up when it
    // is next shown.
    if (event->type() == QEvent::LanguageChange)
        rebuild();
    QWidget::changeEvent(event);
}

}  // namespace pelto
