#pragma once

#include <QSize>
#include <QString>

namespace pelto::gallery {

// The home workspace with no chat selected, in a data folder of its own, for looking at the
// new-chat view and the model picker: `state` is "setup" (a first run), "key" (a chat exists, no
// key), "starts" (a key and a git repository), "menu" (two keyed providers, the picker's menu
// open), "ring" (the context meter at three fills and summarizing) or "settings" (the theme and
// language choices the sidebar's Settings row opens). With `shot` the screen is
// saved there once everything has settled, and the program ends.
int runNewChatPage(const QString &state, bool dark, QSize size, const QString &shot);

}  // namespace pelto::gallery
