/*
 * Scans a file once for a line that starts with a conflict marker, keeping only the first eight
 * bytes of the current line and one chunk in memory.
 */
#include "features/git/conflict_markers.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/core/file_name_text.h"

namespace pelto {

namespace {

// Seven signs and the space after them; both markers have this length, so one full head is enough
// to test for either.
constexpr int kMarkerLength = 8;

bool isMarker(const char *head) {
    return std::memcmp(head, "<<<<<<< ", kMarkerLength) == 0 || std::memcmp(head, ">>>>>>> ", kMarkerLength) == 0;
}

}  // namespace

bool hasConflictMarkers(const QString &file) {
    // O_NONBLOCK keeps the open from waiting on a named pipe without a writer; the check for a
    // regular file then turns the pipe away.
    const int fd = ::open(fileNameBytes(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // The first bytes of the current line, kept across reads.
    char head[kMarkerLength];
    // Because head and column outlive a chunk, a marker split as "<<<" and "<<<< " over two reads
    // is still found. Once column reaches 8 the line has been judged, and its remaining bytes are
    // skipped until a line end resets it.
    int column = 0;
    char chunk[64 * 1024];
    bool found = false;
    while (!found) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (c == '\n' || c == '\r') {
                column = 0;
                continue;
            }
            if (column < kMarkerLength) {
                head[column++] = c;
                if (column == kMarkerLength && isMarker(head)) {
                    found = true;
                    break;
                }
            }
        }
    }
    ::close(fd);
    return found;
}

}  // namespace pelto
