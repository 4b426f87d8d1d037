/*
 * A target is sorted by its scheme alone once it passes a strict parse, and a scheme that is not
 * listed falls through to confirm.
 */
#include "features/chat/ui/message/link_action.h"

#include <QUrl>

namespace pelto {

LinkAction linkAction(const QString &target) {
    const QUrl url(target.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return LinkAction::ignore;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto")
        return LinkAction::open;
    return LinkAction::confirm;
}

}  // namespace pelto
