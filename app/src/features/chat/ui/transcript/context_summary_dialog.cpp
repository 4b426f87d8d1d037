/*
 * Builds a modal card with a title, a scrolling column holding a note and the summary text, and a
 * close button, then opens it and returns it. Texts, fonts and the note's colour are read once
 * while building, so these labels keep them for as long as the dialog lives.
 */
#include "features/chat/ui/transcript/context_summary_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal_dialog.h"

namespace pelto {

ModalDialog *showContextSummary(QWidget *context, const ContextSummary &summary) {
    const AppLocalizations &texts = AppLocalizations::current();
    const ThemeData &theme = AppTheme::current();
    auto *dialog = new ModalDialog(context);
    dialog->setPreferredCardWidth(560);
    QVBoxLayout *content = dialog->content();
    auto *title = new QLabel(texts.transcriptSummaryTitle());
    title->setFont(theme.text(TextRole::titleLarge).font);
    content->addWidget(title);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *note = new QLabel(texts.transcriptSummaryNote());
    note->setWordWrap(true);
    note->setFont(theme.text(TextRole::bodySmall).font);
    note->setStyleSheet(QStringLiteral("color: %1").arg(theme.scheme().onSurfaceVariant.name()));
    column->addWidget(note);
    auto *text = new QLabel(summary.text);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFont(theme.text(TextRole::bodyMedium).font);
    column->addWidget(text);
    // Takes the spare height when the summary is short, so the labels stay at the top instead of
    // spreading over the viewport.
    column->addStretch();
    auto *scroll = new QScrollArea;
    // Lets the body follow the viewport's width, which the word wrap of both labels depends on.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    scroll->setMinimumHeight(160);
    content->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(texts.close());
    close->setProperty("variant", QStringLiteral("text"));
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(false); });
    buttons->addWidget(close);
    content->addLayout(buttons);
    // Connected before `open()`. Deletion waits for the event loop, so other handlers of
    // `finished` can still use the dialog, but a caller must not keep the returned pointer past
    // closing.
    QObject::connect(dialog, &ModalDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}

}  // namespace pelto
