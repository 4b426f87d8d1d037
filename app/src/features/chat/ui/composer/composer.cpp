/*
 * Builds the message box and keeps its widgets in step with ComposerState, which holds the text,
 * the attachments and the current inputs. Edits travel from the field through readValue into the
 * state; values the state replaces come back through showValue. The state's changed signal leads
 * to refresh, which recomputes the border, buttons, menus, hints, attachments and suggestions. New
 * inputs enter through setInputs, which also rebuilds the bars and chips, as refresh alone does
 * not. Callbacks are looked up in the state when they fire, mostly, because the inputs can be
 * replaced at any time.
 */
#include "features/chat/ui/composer/composer.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "agent/llm/orchestration/model_config.h"
#include "features/chat/chat_folders.h"
#include "features/chat/ui/composer/approval_bar.h"
#include "features/chat/ui/composer/composer_action_button.h"
#include "features/chat/ui/composer/composer_chrome.h"
#include "features/chat/ui/composer/composer_input.h"
#include "features/chat/ui/composer/composer_keys.h"
#include "features/chat/ui/composer/composer_menus.h"
#include "features/chat/ui/composer/prompt_stash_dialog.h"
#include "features/chat/ui/composer/queued_message_bar.h"
#include "features/chat/ui/composer/suggestion_list.h"
#include "features/chat/ui/message/tool_approval_verbs.h"
#include "l10n/app_localizations.h"
#include "l10n/composer_input_texts.h"
#include "l10n/restore_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/editable_text.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/toast.h"

namespace pelto {

// The rounded box: its fill, border and raised shadow. The border follows the mode and the focus;
// both move over 160 ms.
class ComposerBox : public QWidget {
public:
    static constexpr qreal kRadius = 20;

    explicit ComposerBox(QWidget *parent) : QWidget(parent) {
        fade_ = new QVariantAnimation(this);
        fade_->setStartValue(0.0);
        fade_->setEndValue(1.0);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            progress_ = value.toReal();
            update();
        });
    }

    void setLook(const QColor &border, bool lifted) {
        // refresh calls this on every keystroke; without the early return each call would start
        // the fade again.
        if (border == border_ && lifted == lifted_)
            return;
        // Taken before border_ and progress_ change, so a change in the middle of a fade starts
        // from the colour on screen and does not jump. On the first call there is no valid colour
        // yet, and currentBorder then returns the target directly.
        from_ = currentBorder();
        border_ = border;
        lifted_ = lifted;
        const int duration = AppTheme::movement(this, 160);
        if (duration > 0 && isVisible()) {
            fade_->stop();
            fade_->setDuration(duration);
            progress_ = 0;
            fade_->start();
        } else
            progress_ = 1;
        update();
    }
    QColor border() const { return border_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppColorScheme &scheme = AppTheme::current().scheme();
        // The margins are those of the lifted shadow whether or not the box is lifted, so gaining
        // focus does not resize the shape. The Composer constructor adds the same margins to the
        // content, which keeps it inside the painted shape.
        const QMargins room = AppTheme::raisedShadowMargins(true);
        const QRectF shape = QRectF(rect()).marginsRemoved(QMarginsF(room)).adjusted(0.5, 0.5, -0.5, -0.5);
        AppTheme::paintRaisedShadow(painter, shape, kRadius, scheme, lifted_);
        AppTheme::paintContinuous(painter, shape, kRadius, scheme.surfaceContainerLowest, currentBorder());
    }

private:
    QColor currentBorder() const {
        if (!from_.isValid() || progress_ >= 1)
            return border_;
        // Mixes each channel in a straight line, alpha included: from alpha 0.45 to 0.75, halfway
        // through the fade gives 0.45 + 0.30 * 0.5 = 0.6.
        auto mix = [this](float a, float b) { return a + (b - a) * float(progress_); };
        return QColor::fromRgbF(mix(from_.redF(), border_.redF()), mix(from_.greenF(), border_.greenF()),
                                mix(from_.blueF(), border_.blueF()), mix(from_.alphaF(), border_.alphaF()));
    }

    QColor border_;
    QColor from_;
    bool lifted_ = false;
    qreal progress_ = 1;
    QVariantAnimation *fade_;
};

namespace {

// A plain chip naming an attachment, with a button that takes it off the message.
QWidget *attachmentChip(const Attachment &attachment, std::function<void()> remove, QWidget *parent) {
    ComposerChip::Look look;
    look.icon = attachment.mimeType().startsWith(u"image/") ? AppIcons::image : AppIcons::file;
    look.label = attachment.name();
    look.outlined = true;
    look.trailingIcon = AppIcons::close;
    auto *chip = new ComposerChip(look, parent);
    chip->setMaximumWidth(220);
    chip->setToolTip(attachment.name());
    QObject::connect(chip, &ComposerChip::clicked, chip, [remove = std::move(remove)] { remove(); });
    return chip;
}

}  // namespace

Composer::Composer(ComposerInputs inputs, ComposerState::DraftStoreLookup drafts, std::shared_ptr<ChatClock> clock,
                   QWidget *parent)
    : QWidget(parent) {
    state_ = new ComposerState(std::move(inputs), std::move(drafts), std::move(clock), this);
    const QMargins room = AppTheme::raisedShadowMargins(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Squeezed, the text field would hide its own lines.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    column->setSpacing(2);

    box_ = new ComposerBox(this);
    boxColumn_ = new QVBoxLayout(box_);
    boxColumn_->setContentsMargins(room.left() + 12, room.top() + 10, room.right() + 10, room.bottom() + 8);
    boxColumn_->setSpacing(6);
    column->addWidget(box_);

    section_ = new QWidget(box_);
    sectionColumn_ = new QVBoxLayout(section_);
    sectionColumn_->setContentsMargins(0, 0, 0, 0);
    sectionColumn_->setSpacing(6);
    attachmentsRow_ = new QWidget(section_);
    auto *attachmentsFlow = new QHBoxLayout(attachmentsRow_);
    attachmentsFlow->setContentsMargins(0, 0, 0, 0);
    attachmentsFlow->setSpacing(8);
    // The stretch stays last and keeps the chips to the left; rebuildAttachments inserts them by
    // index in front of it.
    attachmentsFlow->addStretch(1);
    sectionColumn_->addWidget(attachmentsRow_);
    boxColumn_->addWidget(section_);

    auto *inputRow = new QHBoxLayout();
    inputRow->setSpacing(4);
    inputRow_ = inputRow;
    edit_ = new ComposerTextField(box_);
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setTabChangesFocus(true);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The box draws the field's frame; the app's field padding would eat its lines.
    edit_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0; font-size: %1px; }")
            .arg(AppTheme::current().text(TextRole::bodyLarge).font.pixelSize()));
    edit_->document()->setDocumentMargin(2);
    edit_->setFont(AppTheme::current().text(TextRole::bodyLarge).font);
    keys_ = new ComposerKeys(*state_, *edit_, this);
    // Installed once keys_ exists, because eventFilter uses keys_ without a null check.
    edit_->installEventFilter(this);
    inputRow->addWidget(edit_, 1);
    expand_ = new IconButton(AppIcons::fullScreen, AppLocalizations::current().composerExpandEditor(), box_, 16);
    connect(expand_, &IconButton::clicked, this, &Composer::expandEditorRequested);
    inputRow->addWidget(expand_, 0, Qt::AlignTop);
    // Takes the place of the expand button while that is hidden; updateTextHeight shows one or the
    // other.
    expandGap_ = new QWidget(box_);
    expandGap_->setFixedWidth(4);
    inputRow->addWidget(expandGap_);
    boxColumn_->addLayout(inputRow);

    bottomRow_ = new QHBoxLayout();
    bottomRow_->setSpacing(8);
    AddMenu::Inputs add;
    // Set just once, here: refresh starts from the menu's current inputs and changes the other
    // fields, so this callback carries over.
    add.onAttach = [this] { emit attachRequested(); };
    addMenu_ = new AddMenu(std::move(add), box_);
    bottomRow_->addWidget(addMenu_);
    bottomRow_->addStretch(1);
    modeGroup_ = new QWidget(box_);
    auto *modeRow = new QHBoxLayout(modeGroup_);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    // Starts with empty inputs; the refresh at the end of the constructor fills in the mode, the
    // list of modes and the callback.
    modeMenu_ = new ModeMenu({}, modeGroup_);
    modeRow->addWidget(modeMenu_);
    modeDivider_ = new QWidget(modeGroup_);
    modeDivider_->setFixedSize(1, 16);
    modeDivider_->setAutoFillBackground(true);
    modeRow->addWidget(modeDivider_);
    bottomRow_->addWidget(modeGroup_);
    action_ = new ComposerActionButton(box_);
    connect(action_, &ComposerActionButton::clicked, this, [this] {
        if (state_->action() == ComposerAction::stop) {
            // A callback changes the chat, whose new inputs replace the one running: each is copied.
            if (const auto call = state_->inputs().onStop)
                call();
            return;
        }
        // The task is not awaited; the send goes on after the click handler returns, and refresh
        // reads its progress from state_->sending().
        QCoro::Task<void> sending = state_->send();
        Q_UNUSED(sending);
    });
    bottomRow_->addWidget(action_);
    boxColumn_->addLayout(bottomRow_);

    hints_ = new ComposerHints(this);
    auto *hintsRow = new QHBoxLayout();
    hintsRow->setContentsMargins(room.left() + 8, 0, room.right() + 8, 0);
    hintsRow->addWidget(hints_);
    column->addLayout(hintsRow);

    announcer_ = new QLabel(this);
    announcer_->hide();

    // One edit can raise several of these signals. Each call hands over the complete text and
    // selection, so the last one leaves the state right whatever their order.
    connect(edit_, &QPlainTextEdit::textChanged, this, &Composer::readValue);
    connect(edit_, &QPlainTextEdit::cursorPositionChanged, this, &Composer::readValue);
    connect(edit_, &QPlainTextEdit::selectionChanged, this, &Composer::readValue);
    connect(state_, &ComposerState::valueReplaced, this, &Composer::showValue);
    connect(state_, &ComposerState::changed, this, &Composer::refresh);
    connect(state_, &ComposerState::focusRequested, this, &Composer::focus);
    connect(state_, &ComposerState::announced, this, &Composer::announce);
    connect(state_, &ComposerState::toastRequested, this, [this](const QString &message) { showToast(this, message); });
    connect(state_, &ComposerState::approvalFocusRequested, this, [this] {
        // Once the frame with the bar is drawn.
        QTimer::singleShot(0, this, &Composer::focusForApproval);
    });
    // These run after every widget and connection exists, since showValue sizes the field and
    // touches the expand button. The bars come before refresh because the visibility of the
    // section above the text depends on them.
    setUpInput();
    showValue();
    rebuildBars();
    rebuildChips();
    refresh();
    // Waits for the event loop, as the box is not yet shown while it is being constructed.
    if (state_->inputs().autofocus)
        QTimer::singleShot(0, this, &Composer::focus);
}

QWidget *Composer::boxWidget() const { return box_; }

Composer::~Composer() {
    // The list lives in the window, which outlives the box.
    delete suggestions_.data();
}

void Composer::setPromptStash(PromptStashController *stash) {
    StashPresenter presenter;
    presenter.undoToast = [this](const QString &message, std::function<void()> undo) {
        ToastOptions options;
        options.actionLabel = RestoreTexts::current().undo();
        options.onAction = std::move(undo);
        options.undo = true;
        showToast(this, message, options);
    };
    // pick is left empty without a stash. It keeps the bare pointer, so the stash has to live for
    // as long as this presenter can be called.
    if (stash)
        presenter.pick = [this, stash] { return showPromptStashDialog(this, *stash); };
    state_->setPromptStash(stash, std::move(presenter));
}

void Composer::setInputs(ComposerInputs inputs) {
    // The state goes first: the three calls below read the new inputs from it and take no
    // arguments.
    state_->setInputs(std::move(inputs));
    rebuildBars();
    rebuildChips();
    refresh();
}

void Composer::setModelPicker(QWidget *picker) {
    // The old picker is deleted once control returns to the event loop, so it may itself be what
    // triggered the change. Passing null just removes it, and refresh then hides the divider, and
    // the whole group if modes are not shown either.
    if (modelPicker_)
        modelPicker_->deleteLater();
    modelPicker_ = picker;
    if (picker) {
        // The group becomes the owner of the picker. The cast below relies on the constructor
        // having given the group a QHBoxLayout.
        picker->setParent(modeGroup_);
        picker->setMaximumWidth(280);
        static_cast<QHBoxLayout *>(modeGroup_->layout())->addWidget(picker);
    }
    refresh();
}

void Composer::focus() {
    edit_->setFocus(Qt::OtherFocusReason);
    refresh();
}

bool Composer::hasFocus() const { return edit_->hasFocus(); }

void Composer::focusForApproval() {
    // Takes the focus only when an approval still waits, since this runs a turn of the event loop
    // after the request and the answer may already be given. An open modal dialog keeps the focus,
    // and so does another text field the user may be typing in.
    if (!state_->inputs().onApprove || edit_->hasFocus() || QApplication::activeModalWidget())
        return;
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused != edit_ && isEditableText(focused))
        return;
    focus();
}

void Composer::announce(const QString &message) {
    announcer_->setText(message);
    announcer_->setAccessibleName(message);
    // The label is never visible; it exists to carry the message to assistive technology through
    // this alert.
    QAccessibleEvent event(announcer_, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

void Composer::showValue() {
    const ComposerValue &value = state_->value();
    // Setting the text and the cursor emits the signals that readValue listens to. Without the
    // flag the half-applied selection would be written back over the state's own.
    showingValue_ = true;
    // setPlainText clears the undo history and resets the cursor, so it is skipped when just the
    // selection changed.
    if (edit_->toPlainText() != value.text)
        edit_->setPlainText(value.text);
    QTextCursor cursor = edit_->textCursor();
    const int length = int(value.text.size());
    // Positions are held inside the text: with 5 characters a selection end of 9 becomes 5. The
    // first call sets the anchor and the second moves the cursor away from it, which also restores
    // a selection made backwards.
    cursor.setPosition(qBound(0, value.selectionStart, length));
    cursor.setPosition(qBound(0, value.selectionEnd, length), QTextCursor::KeepAnchor);
    edit_->setTextCursor(cursor);
    showingValue_ = false;
    updateTextHeight();
}

void Composer::readValue() {
    if (showingValue_)
        return;
    const QTextCursor cursor = edit_->textCursor();
    // The anchor goes before the position, not the smaller number before the larger, so the
    // direction of the selection survives a round trip through showValue.
    state_->setValue(ComposerValue{edit_->toPlainText(), cursor.anchor(), cursor.position()});
    updateTextHeight();
}

void Composer::updateTextHeight() {
    const QFontMetricsF metrics(edit_->font());
    // The limit is about a third of the screen, between 3 and 24 lines. With 1000 pixels of height
    // and lines of 24, 350 / 24 gives 14 lines; beyond that the field scrolls. Without a known
    // screen, 1000 is assumed.
    const qreal line = qMax(metrics.lineSpacing(), 1.5 * edit_->font().pixelSize());
    const qreal screenHeight = screen() ? screen()->availableGeometry().height() : 1000;
    const int maxLines = qMax(3, qMin(24, int(std::floor(0.35 * screenHeight / line))));
    int lines = 0;
    // Counts lines as laid out, so a wrapped paragraph counts for several. A block without layout
    // yet reports none and is taken as one line.
    for (QTextBlock block = edit_->document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = qBound(1, lines, maxLines);
    const QMargins frame = edit_->contentsMargins();
    const int margins = int(2 * edit_->document()->documentMargin()) + frame.top() + frame.bottom() + 4;
    edit_->setFixedHeight(int(std::ceil(lines * metrics.lineSpacing())) + margins);
    // Four lines or more (three line breaks) earn the larger editor.
    const bool long_ = state_->value().text.count(u'\n') >= 3;
    expand_->setVisible(long_);
    expandGap_->setVisible(!long_);
}

void Composer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A new width wraps the text differently and may move the bottom row across the limit for the
    // compact mode menu, so the height and the look are both worked out again.
    updateTextHeight();
    refresh();
    placeSuggestions();
}

bool Composer::eventFilter(QObject *watched, QEvent *event) {
    // The list hangs in the window: it follows the box when the window changes size.
    if (suggestions_ && watched == suggestions_->parentWidget() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &Composer::placeSuggestions);
    if (watched == edit_) {
        // Returning true keeps the key from the field: a key that ComposerKeys handled does not
        // also type or move the cursor.
        if (event->type() == QEvent::KeyPress && keys_->handle(*static_cast<QKeyEvent *>(event)))
            return true;
        // A filter runs before the field handles the event itself, so the refresh waits until the
        // focus change is complete.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            QTimer::singleShot(0, this, &Composer::refresh);
    }
    return QWidget::eventFilter(watched, event);
}

QColor Composer::borderColour() const {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    // The drop overlay draws its own outline.
    if (dragging_)
        return Qt::transparent;
    // The colour of the mode wins; the shell prefix colours the border only in a mode that has
    // none. With neither, the border is the plain outline and does not change with the focus.
    std::optional<QColor> marking = color(state_->shownMode(), scheme);
    if (!marking && state_->prefix() == ComposerPrefix::shell)
        marking = AppTheme::warning(scheme);
    if (!marking)
        return scheme.outlineVariant;
    QColor border = *marking;
    border.setAlphaF(edit_->hasFocus() ? 0.75 : 0.45);
    return border;
}

// The cases are ordered by what Enter and Esc mean at the moment: a waiting approval comes first,
// then a prefix, then a running reply, and last the idle box. The idle hints appear only with the
// focus in the field, while the earlier cases show without it.
std::vector<KeyHint> Composer::keyHints() const {
    const AppLocalizations &texts = AppLocalizations::current();
    const ComposerInputs &inputs = state_->inputs();
    const QString enter = enterKeyLabel();
    const QString escape = QStringLiteral("Esc");
    if (inputs.onApprove) {
        std::vector<KeyHint> hints;
        // Enter is offered beside the approval keys only when there is something to send; during a
        // running reply that message is queued.
        if (state_->canSend())
            hints.push_back({enter, inputs.busy ? texts.composerKeyQueue() : texts.composerKeySend()});
        hints.push_back({commandEnterKeyLabel(), texts.composerKeyAllow()});
        hints.push_back({escape, texts.composerKeyDecline()});
        return hints;
    }
    switch (state_->prefix()) {
    case ComposerPrefix::shell:
        return {{enter, texts.composerKeyRun()}};
    case ComposerPrefix::note:
        return {{enter, texts.composerKeySaveNote()}};
    case ComposerPrefix::none:
        break;
    }
    if (inputs.busy) {
        std::vector<KeyHint> hints;
        // With text in the box Enter queues it. The arrow for editing the queued message is
        // offered only while the box is empty.
        if (state_->hasInput())
            hints.push_back({enter, texts.composerKeyQueue()});
        else if (inputs.queuedMessage)
            hints.push_back({QStringLiteral("\u2191"), texts.composerKeyEditQueued()});
        hints.push_back({escape, texts.composerKeyStop()});
        return hints;
    }
    if (!edit_->hasFocus())
        return {};
    if (state_->hasInput())
        return {{enter, texts.composerKeySend()}, {enterKeyLabel(true), texts.composerKeyNewLine()}};
    std::vector<KeyHint> hints;
    // In an empty box Enter would send the queued message, so that hint comes before the one for
    // commands.
    if (state_->sendsQueued())
        hints.push_back({enter, texts.composerSendNow()});
    else if (!inputs.commands.empty())
        hints.push_back({QStringLiteral("/"), texts.composerKeyCommands()});
    else
        hints.push_back({enter, texts.composerKeySend()});
    if (const int count = state_->stashCount(); count > 0) {
        const ComposerInputTexts input = ComposerInputTexts::current();
        if (count == 1)
            hints.push_back({stashKeyLabel(), input.stashedPrompt});
        else if (count > 1)
            hints.push_back({stashKeyLabel(), input.stashedPrompts(count)});
    }
    if (!inputs.shortcutsKeyLabel.isEmpty())
        hints.push_back({inputs.shortcutsKeyLabel, texts.composerKeyAllKeys()});
    return hints;
}

// A prefix decides the note before the wording is looked at, so a shell line or a saved note never
// shows the thinking note.
std::optional<QString> Composer::statusNote() const {
    const AppLocalizations &texts = AppLocalizations::current();
    switch (state_->prefix()) {
    case ComposerPrefix::shell:
        return texts.composerShellNote();
    case ComposerPrefix::note:
        return texts.composerNoteNote();
    case ComposerPrefix::none:
        break;
    }
    if (llm::asksToThinkHard(state_->value().text))
        return texts.composerThinkNote();
    return std::nullopt;
}

void Composer::refresh() {
    // A source that answers at once would build the suggestions again inside this build.
    if (refreshing_) {
        // Only remembers that another pass is due. However many requests arrive during this build,
        // a single refresh follows, from the event loop and not from inside this one.
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    state_->buildSuggestions();
    showPrefix();
    const ComposerInputs &inputs = state_->inputs();
    const AppColorScheme &scheme = AppTheme::current().scheme();
    box_->setLook(borderColour(), edit_->hasFocus());
    edit_->setPlaceholderText(inputs.placeholder.value_or(AppLocalizations::current().composerPlaceholder()));
    action_->set(state_->action(), state_->canSend(), state_->sendsQueued(), state_->sending());

    ModeMenu::Inputs mode;
    mode.mode = state_->shownMode();
    mode.modes.assign(kComposerModes.begin(), kComposerModes.end());
    mode.onSelected = [this](ComposerMode chosen) { state_->setMode(chosen); };
    // Before the first layout the row has width 0, which must not count as narrow. At 359 the menu
    // is compact, at 360 it is not.
    mode.compact = bottomRow_->geometry().width() > 0 && bottomRow_->geometry().width() < 360;
    mode.cycleKey = inputs.cycleModeKeyLabel;
    modeMenu_->setInputs(std::move(mode));
    modeMenu_->setVisible(inputs.showsModes);
    // Starts from a copy to keep onAttach from the constructor. The copy also holds the last
    // refresh's entries and folder callback, so both are cleared before they are set; otherwise
    // entries would pile up.
    AddMenu::Inputs add = addMenu_->inputs();
    add.folder = inputs.workingDirectory;
    add.startFolder = inputs.homeDirectory;
    add.onChooseFolder = {};
    if (inputs.onWorkingDirectoryChanged)
        add.onChooseFolder = [this](const std::optional<QString> &folder) {
            if (const auto call = state_->inputs().onWorkingDirectoryChanged)
                call(folder);
        };
    // The stash's entries: stash what the box holds, or the stashed prompts.
    add.entries.clear();
    for (StashMenuEntry &entry : state_->stashMenuEntries())
        add.entries.push_back({entry.icon, std::move(entry.label), std::move(entry.onPressed)});
    add.recentFolders = inputs.recentFolders;
    add.onRemoveRecentFolder = [this](const QString &folder) {
        if (const auto call = state_->inputs().onRemoveRecentFolder)
            call(folder);
    };
    addMenu_->setInputs(std::move(add));
    modeDivider_->setVisible(inputs.showsModes && modelPicker_);
    QPalette dividerPalette = modeDivider_->palette();
    dividerPalette.setColor(QPalette::Window, scheme.outlineVariant);
    modeDivider_->setPalette(dividerPalette);
    modeGroup_->setVisible(inputs.showsModes || modelPicker_);

    // A waiting approval or a running reply keeps the hints active even when the focus is
    // elsewhere.
    const bool active = edit_->hasFocus() || inputs.onApprove || inputs.busy;
    hints_->setHints(keyHints(), active, statusNote(), true);
    rebuildAttachments();
    showSuggestions();
    update();
    refreshing_ = false;
    // Cleared before the new pass is scheduled, so that pass starts clean and does not repeat
    // itself forever.
    if (std::exchange(refreshAgain_, false))
        QTimer::singleShot(0, this, &Composer::refresh);
}

void Composer::rebuildChips() {
    const ComposerInputs &inputs = state_->inputs();
    // A streamed reply sets new inputs many times a second; the chips are made again only when
    // what they show changed, so a menu opened from one of them stays open.
    const QStringList key = {
        inputs.onWorkingDirectoryChanged ? QStringLiteral("folders") : QString(),
        inputs.workingDirectory.value_or(QStringLiteral("-")),
        inputs.recentFolders.join(u'\n'),
        inputs.worktree ? inputs.worktree->branch + u'\n' + inputs.worktree->path : QString(),
        inputs.onUseWorktreeChanged ? QStringLiteral("new") : QString(),
        inputs.useWorktree ? QStringLiteral("worktree") : QString(),
        inputs.onWorktreeBaseChanged ? inputs.worktreeBase.value_or(QStringLiteral("-")) : QString(),
        inputs.folder.value_or(QString()),
    };
    // The separator keeps neighbouring fields apart: without it, "a" followed by "bc" would give
    // the same text as "ab" followed by "c", and a change could go unnoticed.
    const QString shown = key.join(QChar(0x1f));
    if (chipsShown_ == shown)
        return;
    chipsShown_ = shown;
    std::vector<QWidget *> chips;
    rebuildFolderChips(chips);
    // An existing worktree is just shown. Otherwise the checkbox appears if the choice can be
    // changed, and the base branch chip only if the box is ticked, the base can be changed and a
    // folder is known.
    if (inputs.worktree)
        chips.push_back(makeWorktreeChip(inputs.worktree->branch, inputs.worktree->path, hints_));
    else if (inputs.onUseWorktreeChanged) {
        auto *box = new WorktreeCheckbox(inputs.useWorktree, hints_);
        connect(box, &WorktreeCheckbox::changed, this, [this](bool on) {
            if (const auto call = state_->inputs().onUseWorktreeChanged)
                call(on);
        });
        chips.push_back(box);
        if (inputs.useWorktree && inputs.onWorktreeBaseChanged && inputs.folder) {
            WorktreeBaseChip::Inputs base;
            base.folder = *inputs.folder;
            base.base = inputs.worktreeBase;
            base.onBaseChanged = [this](std::optional<QString> branch) {
                if (const auto call = state_->inputs().onWorktreeBaseChanged)
                    call(std::move(branch));
            };
            // Leaving the worktree from the chip's menu goes through the same callback as clearing
            // the checkbox.
            base.onNoWorktree = [this] {
                if (const auto call = state_->inputs().onUseWorktreeChanged)
                    call(false);
            };
            base.git = inputs.git;
            if (inputs.gitStatus)
                base.status = inputs.gitStatus(*inputs.folder);
            chips.push_back(new WorktreeBaseChip(std::move(base), hints_));
        }
    }
    hints_->setLeading(std::move(chips));
}

void Composer::rebuildFolderChips(std::vector<QWidget *> &chips) {
    const ComposerInputs &inputs = state_->inputs();
    if (!inputs.onWorkingDirectoryChanged)
        return;
    const auto choose = [this](const std::optional<QString> &folder) {
        if (const auto call = state_->inputs().onWorkingDirectoryChanged)
            call(folder);
    };
    const auto remove = [this](const QString &folder) {
        if (const auto call = state_->inputs().onRemoveRecentFolder)
            call(folder);
    };
    // A chat folder counts as no chosen folder: it gets the chip that asks for one and not the
    // chip that names it.
    if (inputs.workingDirectory && !isChatFolder(inputs.workingDirectory)) {
        chips.push_back(
            new WorkingDirectoryChip({*inputs.workingDirectory, choose, inputs.recentFolders, remove}, hints_));
        return;
    }
    chips.push_back(new ChooseFolderChip({inputs.homeDirectory, choose, inputs.recentFolders, remove}, hints_));
}

void Composer::rebuildBars() {
    const ComposerInputs &inputs = state_->inputs();
    decltype(approvalShown_) approval;
    // These values decide whether the bar on screen still fits: the call, its summary and the
    // localized word for allowing. If all three are equal, the same bar stays through the many
    // input changes of a streamed reply.
    if (inputs.onApprove)
        approval.emplace(callKey(inputs.awaitingCall), inputs.approvalSummary,
                         AppLocalizations::current().approvalAllow());
    decltype(queuedShown_) queued;
    if (inputs.queuedMessage)
        queued.emplace(*inputs.queuedMessage, bool(inputs.onSendQueuedNow));
    // A bar that is due but not there counts as changed too.
    const bool approvalChanged = approval != approvalShown_ || (approval && !approvalBar_);
    const bool queuedChanged = queued != queuedShown_ || (queued && !queuedBar_);
    approvalShown_ = approval;
    queuedShown_ = queued;
    if (approvalChanged && approvalBar_) {
        // The bar can be replaced from inside its own button's click, when the answer leads to new
        // inputs. deleteLater keeps the bar and the running callback alive until that click has
        // returned.
        approvalBar_->deleteLater();
        approvalBar_ = nullptr;
    }
    if (queuedChanged && queuedBar_) {
        queuedBar_->deleteLater();
        queuedBar_ = nullptr;
    }
    // The approval bar sits above the queued one, and both sit above the attachments. A kept
    // approval bar holds index 0, so a new queued bar goes to 1; a new approval bar takes 0 and
    // moves the index on to 1.
    int at = approvalBar_ ? 1 : 0;
    if (inputs.onApprove && !approvalBar_) {
        ApprovalBar::Inputs bar;
        bar.onAllow = [this] {
            if (const auto call = state_->inputs().onApprove)
                call(true);
            focus();
        };
        bar.onDecline = [this] {
            if (const auto call = state_->inputs().onApprove)
                call(false);
            focus();
        };
        bar.detail = inputs.approvalSummary;
        // Without a known call the bar shows no risk tag and falls back to its general words for
        // the two buttons.
        if (inputs.awaitingCall) {
            bar.risk = runtime::ToolPermissions::riskOf(*inputs.awaitingCall);
            bar.undo = runtime::ToolPermissions::undoOf(*inputs.awaitingCall);
            const ToolApprovalVerbs verbs = toolApprovalVerbs(*inputs.awaitingCall);
            bar.allowLabel = verbs.approve;
            bar.declineLabel = verbs.decline;
        }
        approvalBar_ = new ApprovalBar(std::move(bar), section_);
        sectionColumn_->insertWidget(at++, approvalBar_);
    }
    if (inputs.queuedMessage && !queuedBar_) {
        QueuedMessageBar::Inputs bar;
        bar.message = *inputs.queuedMessage;
        bar.onEdit = [this] { state_->editQueued(); };
        bar.onDiscard = [this] {
            if (const auto call = state_->inputs().onTakeQueued)
                call();
        };
        bar.onSendNow = inputs.onSendQueuedNow;
        queuedBar_ = new QueuedMessageBar(std::move(bar), section_);
        sectionColumn_->insertWidget(at++, queuedBar_);
    }
}

void Composer::rebuildAttachments() {
    const std::vector<Attachment> &attachments = state_->attachments();
    // Every keystroke redraws the composer; the previews change far less often.
    if (attachments.size() == previews_.size() &&
        std::equal(attachments.begin(), attachments.end(), previews_.begin(),
                   [](const Attachment &a, const auto &preview) { return a == preview.first; })) {
        // The previews are the same, but a bar may have come or gone, so the section's visibility
        // is still set.
        section_->setVisible(approvalBar_ || queuedBar_ || !previews_.empty());
        return;
    }
    auto *flow = static_cast<QHBoxLayout *>(attachmentsRow_->layout());
    std::vector<std::pair<Attachment, ComposerEntrance *>> kept;
    // A preview that stays keeps its widget, so only a new attachment plays the entrance.
    for (auto &[attachment, widget] : previews_) {
        if (std::find(attachments.begin(), attachments.end(), attachment) != attachments.end())
            kept.emplace_back(attachment, widget);
        else
            widget->deleteLater();
    }
    std::vector<std::pair<Attachment, ComposerEntrance *>> next;
    for (const Attachment &attachment : attachments) {
        const auto found =
            std::find_if(kept.begin(), kept.end(), [&](const auto &entry) { return entry.first == attachment; });
        if (found != kept.end()) {
            next.push_back(*found);
            // A reused widget leaves the list, so two equal attachments cannot both claim the same
            // one; the second gets a chip of its own.
            kept.erase(found);
            continue;
        }
        QWidget *chip = attachmentChip(
            attachment,
            [this, attachment] {
                // Reads the list as it is at the click, not as it was when the chip was made.
                // std::erase takes out every attachment equal to this one.
                std::vector<Attachment> without = state_->attachments();
                std::erase(without, attachment);
                state_->setAttachments(std::move(without));
            },
            attachmentsRow_);
        next.emplace_back(attachment, new ComposerEntrance(chip, attachmentsRow_));
    }
    for (std::size_t i = 0; i < next.size(); ++i) {
        // Taking a widget out and inserting it at i gives the row the order of the attachments.
        // For a new widget the removal does nothing, and it needs the show because a child added
        // to a visible parent starts hidden.
        flow->removeWidget(next[i].second);
        flow->insertWidget(int(i), next[i].second);
        next[i].second->show();
    }
    previews_ = std::move(next);
    attachmentsRow_->setVisible(!previews_.empty());
    section_->setVisible(approvalBar_ || queuedBar_ || !previews_.empty());
}

}  // namespace pelto
