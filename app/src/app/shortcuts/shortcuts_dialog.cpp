/*
 * Builds the modal dialog with the app's shortcuts and waits until it is closed. The title and the
 * close button stay in place while the list between them scrolls. The caller's coroutine goes on
 * once the dialog emits its finished signal.
 */
#include "app/shortcuts/shortcuts_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "app/shortcuts/shortcut_list.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal_dialog.h"

namespace pelto {

namespace {

constexpr int kBodyWidth = 420;

ModalDialog *buildDialog(QWidget *context) {
    const AppLocalizations &texts = AppLocalizations::current();
    auto *dialog = new ModalDialog(context);
    dialog->setObjectName(QStringLiteral("shortcutsDialog"));
    dialog->setPreferredCardWidth(kBodyWidth + 48);
    QWidget *card = dialog->card();
    auto *title = new QLabel(texts.keyboardShortcuts(), card);
    title->setFont(AppTheme::current().text(TextRole::titleLarge).font);
    dialog->content()->addWidget(title);
    // The body starts without a parent; the scroll area takes ownership in setWidget.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ShortcutList(body));
    // The editor's and the message box's own key lists join here once those screens exist; their
    // headings already stand.
    column->addWidget(new ShortcutHeading(texts.editorKeys(), body));
    column->addWidget(new ShortcutHeading(texts.messageBoxKeys(), body));
    column->addStretch();
    body->setFixedWidth(kBodyWidth);
    auto *scroll = new QScrollArea(card);
    scroll->setObjectName(QStringLiteral("shortcutsBody"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body needs its layout and rows before this call: the scroll area does not resize it, so
    // it is shown at the size its content asks for.
    scroll->setWidget(body);
    scroll->setWidgetResizable(false);
    // Room for the scroll bar is added to the body's 420, since a bar drawn over that width would
    // hide the right edge, and there is no horizontal bar to reach it. A bar 16 wide gives 436.
    scroll->setMinimumWidth(kBodyWidth + scroll->verticalScrollBar()->sizeHint().width());
    dialog->content()->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(texts.close(), card);
    close->setObjectName(QStringLiteral("close"));
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(true); });
    buttons->addWidget(close);
    dialog->content()->addLayout(buttons);
    return dialog;
}

}  // namespace

// The context is used only to build the dialog, before the first suspension, so the waiting
// coroutine does not touch it again.
QCoro::Task<void> showShortcutsDialog(QWidget *context) {
    QPointer<ModalDialog> dialog = buildDialog(context);
    ModalDialog *shown = dialog;
    shown->open();
    // No event loop runs between open() returning and this wait, so a click on the close button
    // cannot come before the signal is watched.
    auto finished = qCoro(shown, &ModalDialog::finished);
    co_await finished;
}

}  // namespace pelto
