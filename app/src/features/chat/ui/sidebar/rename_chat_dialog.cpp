/*
 * Builds a small modal form for a chat's title and offers it as an awaitable question. The field's
 * text drives the Save button, while Enter and Save both go through trySave, which stores the
 * result before closing. ask() opens the dialog, suspends until it finishes and turns a refusal or
 * a vanished dialog into no value.
 */
#include "features/chat/ui/sidebar/rename_chat_dialog.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

namespace pelto {

RenameChatDialog::RenameChatDialog(QWidget *context, const QString &title) : ModalDialog(context) {
    setObjectName(QStringLiteral("renameChat"));
    const ThemeData &theme = AppTheme::current();
    const AppLocalizations &l10n = AppLocalizations::current();
    auto *body = new QWidget(card());
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 22, 24, 24);
    column->setSpacing(0);
    auto *heading = new QLabel(l10n.sidebarRenameChat(), body);
    heading->setFont(theme.text(TextRole::titleMedium).font);
    column->addWidget(heading);
    column->addSpacing(16);
    field_ = new QLineEdit(title, body);
    field_->setObjectName(QStringLiteral("title"));
    column->addWidget(field_);
    column->addSpacing(22);
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch();
    auto *cancel = new QPushButton(l10n.cancel(), body);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    save_ = new QPushButton(l10n.sidebarSave(), body);
    save_->setObjectName(QStringLiteral("save"));
    save_->setProperty("variant", QStringLiteral("filled"));
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    content()->addWidget(body);
    setPreferredCardWidth(400);

    // Trimming is only for the test: a title of spaces disables Save, but " a " is kept as typed.
    auto refresh = [this] { save_->setEnabled(!field_->text().trimmed().isEmpty()); };
    connect(field_, &QLineEdit::textChanged, this, refresh);
    connect(field_, &QLineEdit::returnPressed, this, &RenameChatDialog::trySave);
    connect(save_, &QPushButton::clicked, this, &RenameChatDialog::trySave);
    connect(cancel, &QPushButton::clicked, this, [this] { done(false); });
    // The field got its title before the signal was connected, so the button's first state has to
    // be set by hand.
    refresh();
}

// Enter in the field arrives here even while Save is disabled, hence the second check for blank
// text.
void RenameChatDialog::trySave() {
    if (field_->text().trimmed().isEmpty())
        return;
    // Stored before done(), so that the code waiting for the end finds it.
    result_ = field_->text();
    done(true);
}

QCoro::Task<std::optional<QString>> RenameChatDialog::ask(QWidget *context, QString title) {
    QPointer<RenameChatDialog> dialog = new RenameChatDialog(context, title);
    dialog->open();
    // Focus and selection let the user replace the old title by simply typing.
    dialog->field()->setFocus();
    dialog->field()->selectAll();
    auto finished = qCoro(dialog.data(), &ModalDialog::finished);
    const bool accepted = co_await finished;
    // The dialog can be destroyed during the wait; the QPointer is then null and must not be read.
    if (!accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->result();
}

}  // namespace pelto
