#pragma once
// Another process holding an exclusive `flock` on a file, taken with the util-linux `flock`
// program the way a script would: the lock lasts until the holder is dropped.

#include <QProcess>
#include <QString>

namespace testing_support {

class FileLockHolder {
public:
    // Waits until the lock is held; held() tells whether it could be taken.
    explicit FileLockHolder(const QString &path);
    ~FileLockHolder();
    FileLockHolder(const FileLockHolder &) = delete;
    FileLockHolder &operator=(const FileLockHolder &) = delete;

    bool held() const { return held_; }

    // Whether another process could take the lock on `path` right now.
    static bool isFree(const QString &path);

private:
    QProcess shell_;
    bool held_ = false;
};

}  // namespace testing_support
