#pragma once
// Opening a link of a reply: web and mail links open at once, a link of another scheme only after
// the user has seen its target and agreed, and a link without a scheme does nothing (see
// linkAction). The opener's two steps can be replaced, so that tests and other hosts decide where a
// link goes.

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace pelto {

struct LinkOpener {
    // Hands an address to the program that handles it.
    std::function<void(const QUrl &)> open;
    // Shows the target and calls `agreed` only when the user wants it opened.
    std::function<void(const QString &target, std::function<void()> agreed)> confirm;
};

// The system's URL handler, asking in a dialog over `context` before a link of another scheme.
LinkOpener systemLinkOpener(QWidget *context);

void openReplyLink(const QString &target, const LinkOpener &opener);

}  // namespace pelto
