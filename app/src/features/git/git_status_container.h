#pragma once
// The status of the repository holding one folder, none outside a repository. Screens refresh it
// after anything that may change the repository; the history, refs and committed-text containers of
// the folder follow it.

#include <memory>
#include <qcoro/qcorotask.h>

#include "features/git/git_client.h"
#include "features/git/git_state_container.h"

namespace pelto {

class GitStatusContainer : public GitValueContainer<std::optional<GitStatus>> {
    Q_OBJECT

public:
    // Starts the first read.
    GitStatusContainer(std::shared_ptr<const GitClient> git, QString folder, QObject *parent = nullptr);

    const QString &folder() const { return folder_; }
    // Reads the status again.
    void refresh();

private:
    QCoro::Task<void> load(int load);

    std::shared_ptr<const GitClient> git_;
    QString folder_;
};

}  // namespace pelto
