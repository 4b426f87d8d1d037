/*
 * Keeps the tab strip as one value: a change copies the state, edits the copy and hands it to
 * publish, which stores it and emits changed, so listeners see each edit whole. Beside it, all_
 * holds the same tabs in order of creation, and the background lookups read that list. Tabs enter
 * through open and runInBackground; close and closeAll take them out of both lists before
 * disposing of them. A tab's own changes are passed on as changed too.
 */
#include "features/terminal/terminal_tabs_controller.h"

#include <QDir>
#include <QTimer>

#include "features/terminal/background_tab.h"
#include "shared/core/file_paths.h"

namespace pelto {

// Null when no tab is active, and also when the active id names no tab, since select takes an id
// unchecked.
std::shared_ptr<TerminalTab> TerminalTabs::active() const {
    for (const std::shared_ptr<TerminalTab> &tab : tabs)
        if (activeId && tab->id() == *activeId)
            return tab;
    return nullptr;
}

TerminalTabsController::TerminalTabsController(TerminalProcessStarter starter, QObject *parent)
    : QObject(parent), starter_(std::move(starter)) {}

TerminalTabsController::~TerminalTabsController() {
    // Disposes of the tabs without waiting; closeAll is the call that waits for shells to end.
    for (const std::shared_ptr<TerminalTab> &tab : all_)
        tab->dispose();
}

QString TerminalTabsController::resolveFolder(const std::optional<QString> &folder) {
    if (folder && !folder->isEmpty())
        return *folder;
    const QString home = homeDirectory();
    return home.isEmpty() ? QDir::currentPath() : home;
}

void TerminalTabsController::publish(TerminalTabs next) {
    state_ = std::move(next);
    emit changed();
}

void TerminalTabsController::show(const std::optional<QString> &folder) {
    const QString where = resolveFolder(folder);
    const std::shared_ptr<TerminalTab> active = state_.active();
    const auto runningShellIn = [&where](const std::shared_ptr<TerminalTab> &tab) {
        return tab && !tab->isBackground() && tab->folder() == where && !tab->exitCode();
    };
    if (runningShellIn(active))
        return;
    for (auto it = state_.tabs.rbegin(); it != state_.tabs.rend(); ++it) {
        if (runningShellIn(*it)) {
            select((*it)->id());
            return;
        }
    }
    open(where);
}

std::shared_ptr<TerminalSession> TerminalTabsController::open(const std::optional<QString> &folder,
                                                              std::optional<QString> label) {
    const int id = nextId_++;
    auto session = std::make_shared<TerminalSession>(id, std::move(label), resolveFolder(folder), starter_);
    // The connection belongs to the session, so a shared pointer captured here would keep the
    // session alive through itself. An exit code of 0 closes the tab; a running shell has no code,
    // which does not equal 0, and a failed one stays open. Repeated notifications after the end
    // may queue close again, which ignores an id already gone.
    connect(session.get(), &TerminalTab::changed, this, [this, id, weak = std::weak_ptr<TerminalSession>(session)] {
        const std::shared_ptr<TerminalSession> tab = weak.lock();
        if (tab && tab->exitCode() == 0) {
            // After the notification that reported the end has run its course.
            QTimer::singleShot(0, this, [this, id] { close(id); });
        }
        emit changed();
    });
    all_.push_back(session);
    TerminalTabs next = state_;
    next.tabs.push_back(session);
    next.activeId = id;
    publish(std::move(next));
    return session;
}

void TerminalTabsController::select(int id) {
    TerminalTabs next = state_;
    next.activeId = id;
    publish(std::move(next));
}

void TerminalTabsController::close(int id) {
    const auto found = std::find_if(state_.tabs.begin(), state_.tabs.end(),
                                    [id](const std::shared_ptr<TerminalTab> &tab) { return tab->id() == id; });
    if (found == state_.tabs.end())
        return;
    // Holds the tab past publish, which replaces the list that found points into.
    const std::shared_ptr<TerminalTab> closed = *found;
    const std::size_t index = std::size_t(found - state_.tabs.begin());
    TerminalTabs next = state_;
    next.tabs.erase(next.tabs.begin() + qsizetype(index));
    // The tab that moves into the freed place becomes active, or else the new last one. With tabs
    // 1, 2, 3, closing active 2 gives min(1, 1) and picks 3; closing active 3 gives min(2, 1) and
    // picks 2.
    if (state_.activeId == id) {
        if (next.tabs.empty())
            next.activeId.reset();
        else
            next.activeId = next.tabs[std::min(index, next.tabs.size() - 1)]->id();
    }
    publish(std::move(next));
    all_.erase(std::remove(all_.begin(), all_.end(), closed), all_.end());
    closed->dispose();
}

QCoro::Task<void> TerminalTabsController::closeAll() {
    // The local list keeps the tabs alive while the coroutine waits. With the state already empty,
    // a close queued by a shell's clean exit finds nothing to do.
    const std::vector<std::shared_ptr<TerminalTab>> closing = std::move(all_);
    all_.clear();
    publish(TerminalTabs());
    std::vector<QCoro::Task<int>> endings;
    for (const std::shared_ptr<TerminalTab> &tab : closing) {
        tab->dispose();
        // Background commands are disposed of but not waited for.
        if (auto session = std::dynamic_pointer_cast<TerminalSession>(tab))
            endings.push_back(session->waitForExit());
    }
    // Started together above, so the shells' seconds run side by side.
    for (QCoro::Task<int> &ending : endings)
        co_await ending;
}

std::shared_ptr<TerminalSession> TerminalTabsController::runInNewTab(const QString &command,
                                                                     std::optional<QString> label,
                                                                     const std::optional<QString> &folder) {
    std::shared_ptr<TerminalSession> session = open(folder, std::move(label));
    session->run(command);
    return session;
}

std::shared_ptr<tools::BackgroundProcess> TerminalTabsController::runInBackground(
    const QString &command, const QString &folder, std::optional<CommandSandbox> sandbox) {
    auto process = std::make_shared<tools::BackgroundProcess>(nextId_++, command, folder, std::move(sandbox));
    auto tab = std::make_shared<BackgroundTab>(process);
    connect(tab.get(), &TerminalTab::changed, this, &TerminalTabsController::changed);
    all_.push_back(tab);
    TerminalTabs next = state_;
    next.tabs.push_back(tab);
    // Unlike a shell from open, a background command becomes active just when no tab is.
    if (!next.activeId)
        next.activeId = tab->id();
    publish(std::move(next));
    // Started last, so the tab is listed and connected before the command can report anything.
    process->start();
    return process;
}

std::shared_ptr<tools::BackgroundProcess> TerminalTabsController::background(int id) const {
    for (const std::shared_ptr<TerminalTab> &tab : all_)
        if (auto background = std::dynamic_pointer_cast<BackgroundTab>(tab); background && background->id() == id)
            return background->process();
    return nullptr;
}

std::vector<std::shared_ptr<tools::BackgroundProcess>> TerminalTabsController::backgroundProcesses() const {
    std::vector<std::shared_ptr<tools::BackgroundProcess>> processes;
    for (const std::shared_ptr<TerminalTab> &tab : all_)
        if (auto background = std::dynamic_pointer_cast<BackgroundTab>(tab))
            processes.push_back(background->process());
    return processes;
}

}  // namespace pelto
