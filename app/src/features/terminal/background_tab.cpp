/*
 * Wires a background process, shared with whoever else holds it, to the tab's screen: printed text
 * goes into the terminal model, change signals are passed on.
 */
#include "features/terminal/background_tab.h"

namespace pelto {

BackgroundTab::BackgroundTab(std::shared_ptr<tools::BackgroundProcess> process) : process_(std::move(process)) {
    connect(process_.get(), &tools::BackgroundProcess::terminalText, &terminal_, &TerminalModel::write);
    connect(process_.get(), &tools::BackgroundProcess::tabChanged, this, &TerminalTab::changed);
}

BackgroundTab::~BackgroundTab() { process_->disconnect(this); }

}  // namespace pelto
