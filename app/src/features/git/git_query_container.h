#pragma once
// A value read from the repository of a folder (its history, a search, its refs, a file's committed
// text) that follows the folder's status container: it loads once the status is known, loads again
// whenever the status is read again, and holds none while the folder is no repository. A git failure
// is logged with the container's sentence and holds none too, so screens show it as an empty
// history; any other failure is the container's error.

#include <QPointer>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

#include "features/git/git_status_container.h"
#include "shared/core/app_log.h"

namespace pelto {

template <typename T>
class GitQueryContainer : public GitValueContainer<std::optional<T>> {
public:
    using Query = std::function<QCoro::Task<std::optional<T>>(std::shared_ptr<const GitClient> git, GitStatus status)>;

    // `failureLine`: the log line's opening for a git failure; none lets git failures through as
    // errors.
    GitQueryContainer(std::shared_ptr<const GitClient> git, std::shared_ptr<GitStatusContainer> status, Query query,
                      std::optional<QString> failureLine, QObject *parent = nullptr)
        : GitValueContainer<std::optional<T>>(parent), git_(std::move(git)), status_(std::move(status)),
          query_(std::move(query)), failureLine_(std::move(failureLine)) {
        QObject::connect(status_.get(), &GitStateContainer::changed, this, [this] { followStatus(); });
        followStatus();
    }

private:
    using Phase = typename GitAsyncValue<std::optional<GitStatus>>::Phase;

    void followStatus() {
        const GitAsyncValue<std::optional<GitStatus>> &status = status_->state();
        const int number = this->nextLoad();
        if (status.phase == Phase::loading) {
            this->setLoading();
        } else if (status.phase == Phase::error) {
            this->setError(status.error);
        } else if (!status.value || !*status.value) {
            this->setData(std::nullopt);
        } else {
            this->setLoading();
            load(number, **status.value);
        }
    }

    QCoro::Task<void> load(int number, GitStatus status) {
        const QPointer<GitQueryContainer> self(this);
        const std::shared_ptr<const GitClient> git = git_;
        const Query query = query_;
        const std::optional<QString> failureLine = failureLine_;
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            QCoro::Task<std::optional<T>> asking = query(git, std::move(status));
            value = co_await asking;
        } catch (const GitError &error) {
            if (failureLine)
                appLog(*failureLine + error.message());
            else
                failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !self->isLatest(number))
            co_return;
        if (failure)
            self->setError(failure);
        else
            self->setData(std::move(value));
    }

    std::shared_ptr<const GitClient> git_;
    std::shared_ptr<GitStatusContainer> status_;
    Query query_;
    std::optional<QString> failureLine_;
};

}  // namespace pelto
