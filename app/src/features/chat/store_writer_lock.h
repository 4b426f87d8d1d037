#pragma once
// One process at a time writes a conversation store. Each writer saves the whole chat list as it
// last read it, so two writers on one folder silently undo each other's saves. The writer holds an
// exclusive `flock` on a lock file in the store's folder for as long as it keeps a store of that
// folder open; the system drops the lock when the process ends, however it ends, so a crash never
// leaves the store locked. Stores of one folder inside one process share the one lock.

#include <QString>
#include <memory>
#include <utility>

#include "shared/core/app_error.h"

namespace pelto {

class StoreWriterLock {
public:
    ~StoreWriterLock();
    StoreWriterLock(const StoreWriterLock &) = delete;
    StoreWriterLock &operator=(const StoreWriterLock &) = delete;

    // The lock on the store in `folder`, which is made when missing; none while another process
    // holds it. Throws FileSystemError when the lock file can't be made or locked.
    static std::shared_ptr<const StoreWriterLock> acquire(const QString &folder);

private:
    using FileKey = std::pair<unsigned long long, unsigned long long>;  // device and inode
    explicit StoreWriterLock(FileKey key) : key_(key) {}
    FileKey key_;
};

// A store that another process is writing: this one reads it but doesn't change it.
class ConversationStoreBusyError : public AppError {
public:
    explicit ConversationStoreBusyError(const QString &folder);
};

}  // namespace pelto
