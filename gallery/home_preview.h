#pragma once

#include <QString>

class QWidget;

namespace pelto::gallery {

// The home workspace with a sample chat in a data folder of its own, for looking at its layout:
// `panel` names the inspector panel to open ("none" for none); `panels` is how many panels the
// inspector offers (4 or 8). The window owns everything it made.
// With `probe`, keys drive a check of the page's shortcuts from outside (xdotool), and what reaches
// the page is printed one line each: Ctrl+Shift+P prints "palette"; F5 focuses a passing field and
// removes it ("field removed"); F6 adds a later handler that takes Ctrl+Shift+P ("later
// handler"); F7 shows an undo toast ("undone" when undone); F9 shows one half a second later; F8
// opens a dialog.
QWidget *makeHomePreview(const QString &panel, int panels, bool probe = false);

}  // namespace pelto::gallery
