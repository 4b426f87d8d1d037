/*
 * Reads a folder's repository status asynchronously and publishes the result, where each refresh
 * takes a new load number and outdated answers are dropped.
 */
#include "features/git/git_status_container.h"

#include <QPointer>

#include "shared/core/app_log.h"

namespace pelto {

GitStatusContainer::GitStatusContainer(std::shared_ptr<const GitClient> git, QString folder, QObject *parent)
    : GitValueContainer(parent), git_(std::move(git)), folder_(std::move(folder)) {
    refresh();
}

void GitStatusContainer::refresh() {
    const int number = nextLoad();
    setLoading();
    load(number);
}

QCoro::Task<void> GitStatusContainer::load(int load) {
    // The container may be destroyed while the read is suspended; this pointer then turns null.
    // The local client pointer below keeps the client alive meanwhile.
    const QPointer<GitStatusContainer> self(this);
    const std::shared_ptr<const GitClient> git = git_;
    std::optional<GitStatus> status;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<GitStatus>> reading = git->status(folder_);
        status = co_await reading;
    } catch (const GitError &error) {
        // A repository git cannot read is shown as no repository; the log keeps why.
        appLog(QStringLiteral("Failed to read the repository's status: ") + error.message());
        status.reset();
    } catch (...) {
        failure = std::current_exception();
    }
    // Has to come before any member is touched after the wait.
    if (!self || !self->isLatest(load))
        co_return;
    if (failure)
        self->setError(failure);
    else
        self->setData(std::move(status));
}

}  // namespace pelto
