#pragma once
// What a click on a link of a reply does. A reply is written by a model that may have read anything,
// so only web and mail links open at once; a link of another scheme could start any program that
// registered for it, and opens only after the user has seen its target and agreed. A link without a
// scheme (a relative path or an anchor) has nothing to open.

#include <QString>

namespace pelto {

enum class LinkAction {
    open,     // http, https and mailto: hand the link to the system at once
    confirm,  // another scheme: show the target and open it only when the user agrees
    ignore,   // no scheme, or not a link at all: do nothing
};

LinkAction linkAction(const QString &target);

}  // namespace pelto
