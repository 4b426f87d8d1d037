/*
 * Edits the message box's text in a larger dialog. The constructor copies the text and caret over
 * from the field, and from then on copyToField writes each change straight back, so closing has
 * nothing left to save. showExpandedEditor opens the dialog, fits it to the window, gives the
 * editor the focus and waits until the dialog has finished.
 */
#include "features/chat/ui/composer/expanded_editor.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "l10n/composer_input_texts.h"
#include "shared/theme/app_theme.h"

namespace pelto {

ExpandedEditor::ExpandedEditor(QWidget *context, QPlainTextEdit *field, const QString &hint)
    : ModalDialog(context), field_(field) {
    setObjectName(QStringLiteral("expandedEditor"));
    const ThemeData &theme = AppTheme::current();
    auto *body = new QWidget(card());
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(10);
    editor_ = new QPlainTextEdit(body);
    editor_->setObjectName(QStringLiteral("expandedEditorField"));
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setPlaceholderText(hint);
    editor_->setFont(field->font());
    // pixelSize() is -1 for a font sized in points; the theme's body size then stands in.
    editor_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0; font-size: %1px; }")
            .arg(field->font().pixelSize() > 0 ? field->font().pixelSize()
                                               : theme.text(TextRole::bodyLarge).font.pixelSize()));
    editor_->setPlainText(field->toPlainText());
    QTextCursor caret = editor_->textCursor();
    caret.setPosition(std::clamp(field->textCursor().position(), 0, int(editor_->toPlainText().size())));
    editor_->setTextCursor(caret);
    column->addWidget(editor_, 1);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    done_ = new QPushButton(ComposerInputTexts::current().done, body);
    done_->setObjectName(QStringLiteral("done"));
    // Without focus of its own, the button leaves the caret in the editor when clicked.
    done_->setFocusPolicy(Qt::NoFocus);
    connect(done_, &QPushButton::clicked, this, [this] { done(true); });
    buttons->addWidget(done_);
    column->addLayout(buttons);
    content()->addWidget(body);
    setPreferredCardWidth(kMaxWidth);
    // Connected only after the editor was filled, so the first copy isn't echoed back into the
    // field. The second signal covers caret moves that change no text.
    connect(editor_, &QPlainTextEdit::textChanged, this, &ExpandedEditor::copyToField);
    connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, &ExpandedEditor::copyToField);
    fitToWindow();
}

// Does nothing once the field is gone. The text is set only when it differs, so a mere caret move
// doesn't reset the field's document; the caret follows afterwards because setPlainText moves it
// to the start.
void ExpandedEditor::copyToField() {
    if (!field_)
        return;
    // The box's field is under the dialog: it takes the whole text, and the caret, at each edit.
    if (field_->toPlainText() != editor_->toPlainText())
        field_->setPlainText(editor_->toPlainText());
    QTextCursor caret = field_->textCursor();
    caret.setPosition(std::clamp(editor_->textCursor().position(), 0, int(field_->toPlainText().size())));
    field_->setTextCursor(caret);
}

void ExpandedEditor::fitToWindow() {
    const QWidget *host = parentWidget();
    if (!host)
        return;
    const int height = int(host->height() * kHeightShare);
    setMaximumCardSize(QSize(kMaxWidth, height));
    // The field takes what the card has beside the button row.
    const int rest = done_->sizeHint().height() + 18 + 14 + 10;
    // The 18 and 14 are the column's top and bottom margins and the 10 its spacing, so they must
    // change together with the constructor. With a host 1000 high and a button 30 high, the card
    // gets 850 and the editor 850 - 72 = 778. A very low window still leaves 80.
    editor_->setFixedHeight(std::max(80, height - rest));
    relayOut();
}

void ExpandedEditor::hostResized() { fitToWindow(); }

QCoro::Task<void> showExpandedEditor(QWidget *context, QPlainTextEdit *field, QString hint) {
    QPointer<ExpandedEditor> dialog = new ExpandedEditor(context, field, hint);
    dialog->open();
    // Sized again once shown: a hidden card keeps the size hints it had before the field grew.
    dialog->fitToWindow();
    dialog->editor()->setFocus();
    auto finishing = qCoro(dialog.data(), &ModalDialog::finished);
    co_await finishing;
}

}  // namespace pelto
