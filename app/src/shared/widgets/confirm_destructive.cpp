/*
 * Builds a modal question with a title, a message and two buttons, opens it and suspends until it
 * finishes. Each button passes its answer to the dialog's done, and the value carried by the
 * finished signal becomes the result of the task. All the widgets are set up before the one
 * suspension point.
 */
#include "shared/widgets/confirm_destructive.h"

#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/balanced_text.h"
#include "shared/widgets/modal_dialog.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelto {

// The strings come by value, so the coroutine's frame holds its own copies and the caller's may go
// away while the question is open.
QCoro::Task<bool> confirmDestructive(QWidget *context, QString title, QString message, QString actionLabel,
                                     bool focusCancel) {
    QPointer<ModalDialog> dialog = new ModalDialog(context);
    dialog->setObjectName(QStringLiteral("confirmDestructive"));
    // This reference is used only before the co_await, so it does not matter if the theme changes
    // while the dialog is open.
    const ThemeData &theme = AppTheme::current();
    auto *body = new QWidget(dialog->card());
    auto *column = new QVBoxLayout(body);
    // 24 on every side; the title's line box holds 2 of the top room above its capitals already.
    column->setContentsMargins(24, 22, 24, 24);
    column->setSpacing(0);
    auto *titleLabel = new QLabel(title, body);
    titleLabel->setFont(theme.text(TextRole::titleMedium).font);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    column->addSpacing(10);
    // Balanced lines: a plain wrap can leave a word (or, in Chinese, half of one) alone on the last line.
    auto *messageLabel =
        new BalancedText(message, theme.text(TextRole::bodyMedium).font, theme.scheme().onSurfaceVariant,
                         theme.text(TextRole::bodyMedium).lineHeight, body);
    messageLabel->setObjectName(QStringLiteral("message"));
    messageLabel->setLeading(true);
    column->addWidget(messageLabel);
    column->addSpacing(22);
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    // The stretch takes the spare width and pushes both buttons to the trailing end.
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
    // With 24 of margin on each side, a card of 400 leaves at most 352 for the text.
    dialog->setPreferredCardWidth(400);
    // The dialog is also the context object of both connections, so they end with it and the
    // lambdas cannot run after it is gone.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(false); });
    QObject::connect(action, &QPushButton::clicked, dialog, [dialog] { dialog->done(true); });
    // Focus is set once the dialog is open and decides which button the space bar presses. It goes
    // to the action unless the caller asks for Cancel.
    dialog->open();
    (focusCancel ? cancel : action)->setFocus();
    auto finished = qCoro(dialog.data(), &ModalDialog::finished);
    // Button clicks arrive through the event loop, which gets control back when the coroutine
    // suspends here.
    const bool accepted = co_await finished;
    co_return accepted;
}

}  // namespace pelto
