#include "shared/widgets/confirm_destructive.h"

#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal_dialog.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelto {

QCoro::Task<bool> confirmDestructive(QWidget *context, QString title, QString message, QString actionLabel,
                                     bool focusCancel) {
    QPointer<ModalDialog> dialog = new ModalDialog(context);
    dialog->setObjectName(QStringLiteral("confirmDestructive"));
    const ThemeData &theme = AppTheme::current();
    auto *body = new QWidget(dialog->card());
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(0);
    auto *titleLabel = new QLabel(title, body);
    titleLabel->setFont(theme.text(TextRole::titleMedium).font);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    column->addSpacing(10);
    auto *messageLabel = new QLabel(message, body);
    messageLabel->setFont(theme.text(TextRole::bodyMedium).font);
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme().onSurfaceVariant.name()));
    column->addWidget(messageLabel);
    column->addSpacing(22);
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch();
    auto *cancel = new QPushButton(AppLocalizations::current().cancel(), body);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto *action = new QPushButton(actionLabel, body);
    action->setObjectName(QStringLiteral("action"));
    action->setProperty("variant", QStringLiteral("danger"));
    buttons->addWidget(cancel);
    buttons->addWidget(action);
    column->addLayout(buttons);
    dialog->content()->addWidget(body);
    dialog->setPreferredCardWidth(400);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(false); });
    QObject::connect(action, &QPushButton::clicked, dialog, [dialog] { dialog->done(true); });
    dialog->open();
    (focusCancel ? cancel : action)->setFocus();
    const bool accepted = co_await qCoro(dialog.data(), &ModalDialog::finished);
    co_return accepted;
}

}  // namespace pelto
