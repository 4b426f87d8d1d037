#pragma once
// Stands in for stats hung on a dead network mount: holds every thread the folder checks run on
// until it is let go, so a check asked meanwhile gets no answer. Included by tests only.

#include <QFuture>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <vector>

#include "features/project/recent_folders_controller.h"

namespace pelto::folder_check_testing {

class HeldFolderChecks {
public:
    HeldFolderChecks() {
        QThreadPool &threads = folderCheckThreads();
        for (int i = 0; i < threads.maxThreadCount(); ++i)
            held_.push_back(QtConcurrent::run(&threads, [this] {
                started_.release();
                release_.acquire();
            }));
        started_.acquire(int(held_.size()));
    }
    ~HeldFolderChecks() { letGo(); }

    // The threads answer again; what was asked meanwhile runs now.
    void letGo() {
        release_.release(int(held_.size()) - released_);
        released_ = int(held_.size());
        for (QFuture<void> &thread : held_)
            thread.waitForFinished();
    }

private:
    QSemaphore started_;
    QSemaphore release_;
    std::vector<QFuture<void>> held_;
    int released_ = 0;
};

}  // namespace pelto::folder_check_testing
