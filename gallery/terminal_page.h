#pragma once
// The gallery's page of the terminal panel: a shell that listed a folder in colour beside a command
// the model ran in the background, which has ended.

class QWidget;

namespace pelto::gallery {

QWidget *makeTerminalPage();

}  // namespace pelto::gallery
