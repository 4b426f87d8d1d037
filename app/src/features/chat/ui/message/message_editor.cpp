/*
 * Builds the in-place editor: a frameless text field above a row with an optional checkbox and two
 * buttons, on a rounded background. heightFor() and placeChildren() share the same paddings and
 * must change together, since one adds up the height that the other divides. Clicks arrive through
 * button signals and keys through an event filter on the field; both end in the callbacks of
 * actions_, which may be empty and are tested before each call.
 */
#include "features/chat/ui/message/message_editor.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>

#include "features/chat/ui/transcript/text_block_element.h"
#include "l10n/app_localizations.h"
#include "l10n/message_texts.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kEditorPadX = 16;
constexpr int kEditorPadY = 10;
constexpr int kEditorRowGap = 8;
constexpr int kEditorButtonHeight = 36;
constexpr int kEditorButtonGap = 8;

QFont editorFont() { return AppTheme::current().text(TextRole::bodyLarge).font; }

int fieldLineHeight() { return QFontMetrics(editorFont()).lineSpacing(); }

bool isEnterKey(const QKeyEvent &event) { return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter; }

}  // namespace

// The order matters: the text and the checkbox state are set before their signals are connected,
// so building the editor reports neither an edit nor a toggle.
MessageEditor::MessageEditor(const QString &text, bool canSend, std::optional<bool> restoreFiles, Actions actions,
                             QWidget *parent)
    : QWidget(parent), actions_(std::move(actions)), canSend_(canSend) {
    setObjectName(QStringLiteral("messageEditor"));
    setAttribute(Qt::WA_TranslucentBackground);
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("messageEditorField"));
    field_->setFont(editorFont());
    field_->setFrameShape(QFrame::NoFrame);
    // The app's sheet gives fields a frame and its own text size; this one is the bubble's text.
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; padding: 0; background: transparent; "
                                         "font-size: %1px; }")
                              .arg(editorFont().pixelSize()));
    // Without the document's own margin the text starts at the field's edge, as the padding sums
    // assume.
    field_->document()->setDocumentMargin(0);
    field_->setPlainText(text);
    field_->moveCursor(QTextCursor::End);
    field_->installEventFilter(this);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { emit textEdited(this->text()); });
    const MessageTexts texts = MessageTexts::current();
    if (restoreFiles) {
        restore_ = new QCheckBox(this);
        restore_->setObjectName(QStringLiteral("alsoRestoreFiles"));
        restore_->setChecked(*restoreFiles);
        restore_->setToolTip(texts.alsoRestoreFiles());
        connect(restore_, &QCheckBox::toggled, this, [this](bool on) {
            if (actions_.setRestoreFiles)
                actions_.setRestoreFiles(on);
        });
    }
    cancel_ = new QPushButton(AppLocalizations::current().cancel(), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    send_ = new QPushButton(texts.send(), this);
    send_->setObjectName(QStringLiteral("send"));
    send_->setProperty("variant", QStringLiteral("filled"));
    send_->setEnabled(canSend_);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (actions_.cancel)
            actions_.cancel();
    });
    connect(send_, &QPushButton::clicked, this, [this] {
        if (actions_.submit && canSend_)
            actions_.submit();
    });
    field_->setFocus();
}

// With a 20 pixel line, one line of text gives 10 + 20 + 8 + 8 + 36 + 10 = 92. The lone 8 is spare
// room that placeChildren() leaves to the field. Empty text still counts as one line, and text
// beyond kMaxLines adds no height.
int MessageEditor::heightFor(const QString &text, int width) {
    TextBlockElement measure(TextBlockStyle{editorFont(), QColor(), 0, 0, false}, text);
    // The field wraps a little narrower than its box: its cursor takes a pixel at the end.
    measure.heightForWidth(std::max(1, width - 2 * kEditorPadX - 4));
    const int lines = std::clamp(measure.lineCount(), 1, kMaxLines);
    return kEditorPadY + lines * fieldLineHeight() + 8 + kEditorRowGap + kEditorButtonHeight + kEditorPadY;
}

QString MessageEditor::text() const { return field_->toPlainText(); }

// Keeps the flag along with the button's state, because Enter does not go through the button and
// checks canSend_ itself.
void MessageEditor::setCanSend(bool canSend) {
    canSend_ = canSend;
    send_->setEnabled(canSend);
}

// Text an input method has not committed yet sits in the layout of the caret's block, not in the
// document, so text() does not show it.
bool MessageEditor::composing() const {
    const QTextLayout *layout = field_->textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

// Works from the right edge inwards. With a width of 300, "Send" 70 wide and "Cancel" 80 wide,
// "Send" starts at 218, "Cancel" at 130, and the checkbox gets 14 to 122.
void MessageEditor::placeChildren() {
    const int buttonsTop = height() - kEditorPadY - kEditorButtonHeight;
    field_->setGeometry(kEditorPadX, kEditorPadY, std::max(1, width() - 2 * kEditorPadX),
                        std::max(1, buttonsTop - kEditorRowGap - kEditorPadY));
    const QSize send = send_->sizeHint();
    const QSize cancel = cancel_->sizeHint();
    int right = width() - kEditorPadX + 4;
    send_->setGeometry(right - send.width(), buttonsTop, send.width(), kEditorButtonHeight);
    right -= send.width() + kEditorButtonGap;
    cancel_->setGeometry(right - cancel.width(), buttonsTop, cancel.width(), kEditorButtonHeight);
    right -= cancel.width() + kEditorButtonGap;
    if (restore_) {
        restore_->setGeometry(kEditorPadX - 2, buttonsTop, std::max(0, right - kEditorPadX + 2), kEditorButtonHeight);
        // Has to follow setGeometry(), since the cut is measured against the checkbox's new width.
        elideRestoreLabel();
    }
}

void MessageEditor::elideRestoreLabel() {
    // One line: the label is cut with an ellipsis when the row is narrow.
    const QString label = MessageTexts::current().alsoRestoreFiles();
    const int indicator = restore_->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, restore_) + 12;
    restore_->setText(
        restore_->fontMetrics().elidedText(label, Qt::ElideRight, std::max(0, restore_->width() - indicator)));
}

void MessageEditor::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void MessageEditor::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    AppTheme::paintContinuous(painter, rect(), kRadius, AppTheme::current().scheme().surfaceContainerHigh);
}

// Qt asks with ShortcutOverride before it sends the key press. Accepting it makes the key arrive
// as an ordinary KeyPress, which the second half handles.
bool MessageEditor::eventFilter(QObject *watched, QEvent *event) {
    if (watched != field_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Escape and Enter belong to the editor, not to the app's shortcuts (Escape stops a reply).
        auto *key = static_cast<QKeyEvent *>(event);
        if (!composing() &&
            (key->key() == Qt::Key_Escape || (isEnterKey(*key) && !(key->modifiers() & Qt::ShiftModifier))))
            event->accept();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // While composing, Enter and Escape go on to the field, so they can confirm or drop the
    // composition.
    if (composing())
        return false;
    if (key->key() == Qt::Key_Escape) {
        if (actions_.cancel)
            actions_.cancel();
        return true;
    }
    if (isEnterKey(*key) && !(key->modifiers() & Qt::ShiftModifier)) {
        if (actions_.submit && canSend_)
            actions_.submit();
        // Enter is consumed even when sending is not possible; otherwise the field would insert a
        // line break.
        return true;
    }
    return false;
}

}  // namespace pelto
