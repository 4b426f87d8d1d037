/*
 * Answers the message box from lists held in memory: a getter returns what is there at once, while
 * a coroutine fetches fresh data and emits changed when it lands. File and process readings are
 * numbered, and one that is no longer the newest drops its result. The pending flags keep a second
 * reading of the same folder, or of the processes, from starting while one runs. Git status comes
 * from a container that is swapped when the folder changes.
 */
#include "features/chat/ui/composer/composer_sources.h"

#include "agent/tools/project_listing.h"
#include "features/git/git_providers.h"

namespace pelto {

LiveComposerSources::LiveComposerSources(GitProviders &git, TerminalTabsController &terminals, QObject *parent)
    : ComposerSources(parent), providers_(git), terminals_(terminals) {
    connect(&terminals_, &TerminalTabsController::changed, this, &ComposerSources::changed);
    processPoll_.setInterval(kProcessPoll);
    connect(&processPoll_, &QTimer::timeout, this, [this] {
        // A listing slower than the poll must not be overtaken: every new number would discard the
        // reading before it, and no list would arrive.
        if (!processesPending_) {
            QCoro::Task<void> reading = readProcesses(++processesReading_);
        }
    });
}

// Coroutines still waiting share this flag, so they can tell after the object is gone that its
// members must not be touched.
LiveComposerSources::~LiveComposerSources() { *alive_ = false; }

std::shared_ptr<const QStringList> LiveComposerSources::projectFiles(const QString &folder) {
    if (folder != filesFolder_) {
        filesFolder_ = folder;
        files_.reset();
        QCoro::Task<void> reading = readFiles(folder, ++filesReading_);
    }
    return files_;
}

void LiveComposerSources::mentionStarted(const QString &folder) {
    // A changed folder goes through projectFiles, which drops the old list; while this folder is
    // still being read, that call starts nothing.
    if (folder != filesFolder_ || filesPending_) {
        projectFiles(folder);
        return;
    }
    // The list shown stays until the new one arrives, and stays the same object when nothing changed.
    QCoro::Task<void> reading = readFiles(folder, ++filesReading_);
}

QCoro::Task<void> LiveComposerSources::readFiles(QString folder, int reading) {
    const std::shared_ptr<bool> alive = alive_;
    filesPending_ = true;
    const std::shared_ptr<const GitClient> git = providers_.gitClientProvider();
    tools::GitFileList gitList = [git, folder] { return git->listFiles(folder); };
    // The list is read again at every "@": its existence check must never stat on the UI thread.
    QCoro::Task<tools::ProjectFiles> listing =
        tools::listProjectFiles(folder, std::move(gitList), tools::ExistenceCheck::inWorker);
    tools::ProjectFiles found = co_await listing;
    // The flag is tested first because filesReading_ is itself a member. An overtaken reading
    // leaves filesPending_ set for the newer one to clear: with /a as reading 1 and /b as reading
    // 2, the answer for /a ends here.
    if (!*alive || reading != filesReading_)
        co_return;
    filesPending_ = false;
    if (folder != filesFolder_ || (files_ && *files_ == found.files))
        co_return;
    files_ = std::make_shared<const QStringList>(std::move(found.files));
    emit changed();
}

void LiveComposerSources::watchStatus(const QString &folder) {
    if (status_ && status_->folder() == folder)
        return;
    if (status_)
        disconnect(status_.get(), nullptr, this, nullptr);
    status_ = providers_.gitStatusProvider(folder);
    connect(status_.get(), &GitStateContainer::changed, this, &ComposerSources::changed);
}

bool LiveComposerSources::hasGitStatus(const QString &folder) {
    watchStatus(folder);
    const auto &value = status_->state().value;
    return value && value->has_value();
}

TerminalTabs LiveComposerSources::terminalTabs() const { return terminals_.state(); }

std::vector<tools::RunningProcess> LiveComposerSources::runningProcesses() {
    if (!processesKnown_ && !processesPending_) {
        QCoro::Task<void> reading = readProcesses(++processesReading_);
    }
    return processes_;
}

void LiveComposerSources::watchProcesses(bool watching) {
    // Starting a running QTimer restarts its interval, so repeated calls with true would keep
    // pushing the next poll back.
    if (watching == watchingProcesses_)
        return;
    watchingProcesses_ = watching;
    if (!watching) {
        processPoll_.stop();
        return;
    }
    processPoll_.start();
    if (!processesPending_) {
        QCoro::Task<void> reading = readProcesses(++processesReading_);
    }
}

QCoro::Task<void> LiveComposerSources::readProcesses(int reading) {
    const std::shared_ptr<bool> alive = alive_;
    processesPending_ = true;
    QCoro::Task<std::vector<tools::RunningProcess>> listing = tools::listRunningProcesses();
    std::vector<tools::RunningProcess> found = co_await listing;
    if (!*alive || reading != processesReading_)
        co_return;
    processesPending_ = false;
    processes_ = std::move(found);
    processesKnown_ = true;
    emit changed();
}

std::shared_ptr<const GitClient> LiveComposerSources::git() const { return providers_.gitClientProvider(); }

}  // namespace pelto
