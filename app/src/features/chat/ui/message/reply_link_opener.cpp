/*
 * Routes a clicked link to one of three outcomes chosen by linkAction: opened at once, opened
 * after a dialog, or dropped. The dialog runs as a coroutine, so openReplyLink returns before the
 * user has answered.
 */
#include "features/chat/ui/message/reply_link_opener.h"

#include <QDesktopServices>
#include <QPointer>
#include <QWidget>

#include "features/chat/ui/message/link_action.h"
#include "l10n/app_localizations.h"
#include "shared/widgets/confirm_destructive.h"

namespace pelto {

namespace {

// Takes its arguments by value because it outlives the call that starts it. A null context ends it
// with no dialog and no opening.
QCoro::Task<> askThenOpen(QPointer<QWidget> context, QString target, std::function<void()> agreed) {
    if (!context)
        co_return;
    const AppLocalizations &texts = AppLocalizations::current();
    auto awaited = confirmDestructive(context, texts.linkConfirmTitle(), texts.linkConfirmMessage(target),
                                      texts.linkConfirmOpen(), true);
    const bool open = co_await awaited;
    if (open)
        agreed();
}

}  // namespace

LinkOpener systemLinkOpener(QWidget *context) {
    QPointer<QWidget> guarded(context);
    LinkOpener opener;
    opener.open = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    opener.confirm = [guarded](const QString &target, std::function<void()> agreed) {
        askThenOpen(guarded, target, std::move(agreed));
    };
    return opener;
}

void openReplyLink(const QString &target, const LinkOpener &opener) {
    switch (linkAction(target)) {
    case LinkAction::open:
        if (opener.open)
            opener.open(QUrl(target.trimmed()));
        break;
    case LinkAction::confirm:
        // Needs both steps, so a link is not offered for confirmation when nothing could open it.
        // The callback holds copies, since the opener may be gone by the time the user agrees.
        if (opener.confirm && opener.open) {
            const auto open = opener.open;
            const QUrl url(target.trimmed());
            opener.confirm(target, [open, url] { open(url); });
        }
        break;
    case LinkAction::ignore:
        break;
    }
}

}  // namespace pelto
