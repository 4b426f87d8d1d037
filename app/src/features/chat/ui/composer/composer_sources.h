#pragma once
// What the message box's "@" suggestions read besides the chat: the folder's project files and
// whether it is a repository, the terminal tabs, the computer's processes and the git client. Each
// is read in the background the first time a mention asks and kept until the next mention starts,
// so a keystroke never waits on the disk, git or `ps`; `changed` says when a reading arrived.
// Without sources a mention offers only what needs none.

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "agent/tools/running_processes.h"
#include "features/terminal/terminal_tabs_controller.h"

namespace pelto {

class GitClient;
class GitProviders;
class GitStatusContainer;

class ComposerSources : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The folder's files relative to it; none while they are first read. The very same list object
    // is given until a reading brings a different list.
    virtual std::shared_ptr<const QStringList> projectFiles(const QString &folder) = 0;
    // Whether the folder's git status is known: it is a repository and its status was read.
    virtual bool hasGitStatus(const QString &folder) = 0;
    virtual TerminalTabs terminalTabs() const = 0;
    // The processes of the computer, empty while they are read.
    virtual std::vector<tools::RunningProcess> runningProcesses() = 0;
    virtual std::shared_ptr<const GitClient> git() const = 0;

    // An "@" was typed anew in `folder`: what the last mention read is read again.
    virtual void mentionStarted(const QString &folder) = 0;
    // Processes are listed (an "@process:" query shows): they are read again every few seconds
    // while it lasts.
    virtual void watchProcesses(bool watching) = 0;

signals:
    void changed();
};

// The sources of the running app: its git client and status containers and its terminal tabs.
class LiveComposerSources : public ComposerSources {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kProcessPoll{3000};

    LiveComposerSources(GitProviders &git, TerminalTabsController &terminals, QObject *parent = nullptr);
    ~LiveComposerSources() override;

    std::shared_ptr<const QStringList> projectFiles(const QString &folder) override;
    bool hasGitStatus(const QString &folder) override;
    TerminalTabs terminalTabs() const override;
    std::vector<tools::RunningProcess> runningProcesses() override;
    std::shared_ptr<const GitClient> git() const override;
    void mentionStarted(const QString &folder) override;
    void watchProcesses(bool watching) override;

private:
    QCoro::Task<void> readFiles(QString folder, int reading);
    QCoro::Task<void> readProcesses(int reading);
    void watchStatus(const QString &folder);

    GitProviders &providers_;
    TerminalTabsController &terminals_;
    QString filesFolder_;
    std::shared_ptr<const QStringList> files_;
    int filesReading_ = 0;
    bool filesPending_ = false;
    std::shared_ptr<GitStatusContainer> status_;
    std::vector<tools::RunningProcess> processes_;
    int processesReading_ = 0;
    bool processesPending_ = false;
    bool processesKnown_ = false;
    bool watchingProcesses_ = false;
    QTimer processPoll_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelto
