#pragma once
// An open file descriptor with one owner, closed exactly once, and the real path of the file behind
// it. A check of where a path leads holds only for the descriptor it was made on: a link swapped
// after a check of the path would send the read or write that follows somewhere else, while the
// descriptor stays on the file that was checked.

#include <QByteArray>

namespace pelto {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor &&other) noexcept : fd_(other.release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Hands the descriptor over; this holder then owns none.
    int release();

    // The path the kernel reached the file by, every link resolved; empty when it cannot say (no
    // /proc, or a file deleted since it was opened).
    QByteArray realPath() const;

private:
    int fd_ = -1;
};

}  // namespace pelto
