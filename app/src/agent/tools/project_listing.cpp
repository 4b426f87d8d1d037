#include "agent/tools/project_listing.h"

#include <QFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "shared/core/file_name_text.h"
#include "shared/core/file_system_error.h"

namespace pelto::tools {

namespace {

bool alwaysSkipped(const char *name) {
    return std::strcmp(name, ".git") == 0 || std::strcmp(name, ".DS_Store") == 0 || std::strcmp(name, "Thumbs.db") == 0;
}

bool skippedFolder(const char *name) {
    static const char *const folders[] = {"node_modules", "build",   ".dart_tool", "Pods",
                                          "DerivedData",  ".gradle", ".venv",      "venv"};
    if (name[0] == '.')
        return true;
    return std::any_of(std::begin(folders), std::end(folders),
                       [name](const char *folder) { return std::strcmp(name, folder) == 0; });
}

// The entry's kind without following a link; the directory entry's own type when the file system
// gives one, else a status query.
bool isRealFolder(const QByteArray &parent, const dirent *entry) {
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat status {};
    const QByteArray path = parent + '/' + entry->d_name;
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Which files of a part of git's list exist. Each folder is read once and its names remembered, so
// a folder of a hundred files costs a few reads instead of a status query per file; a folder that
// cannot be read (no permission) and a name that is not a plain file name fall back to the query.
class ExistenceChecker {
public:
    explicit ExistenceChecker(int root) : root_(root) {}

    bool exists(const QByteArray &path) {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArrayView name = QByteArrayView(path).sliced(slash + 1);
        if (name.isEmpty())
            return statExists(path);
        const std::string folder = slash < 0 ? std::string(".") : std::string(path.constData(), size_t(slash));
        auto found = folders_.find(folder);
        if (found == folders_.end())
            found = folders_.emplace(folder, namesIn(folder)).first;
        if (!found->second)
            return statExists(path);
        return found->second->contains(std::string(name.data(), size_t(name.size())));
    }

private:
    using Names = std::unordered_set<std::string>;

    bool statExists(const QByteArray &path) const {
        struct stat status {};
        return ::fstatat(root_, path.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    }

    std::optional<Names> namesIn(const std::string &folder) const {
        const int fd = ::openat(root_, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        DIR *dir = ::fdopendir(fd);
        if (dir == nullptr) {
            ::close(fd);
            return std::nullopt;
        }
        Names names;
        while (const dirent *entry = ::readdir(dir))
            names.emplace(entry->d_name);
        ::closedir(dir);
        return names;
    }

    int root_;
    std::unordered_map<std::string, std::optional<Names>> folders_;
};

QStringList keepExisting(const QString &folder, const QStringList &listed) {
    // Entries are looked up from the folder opened once, so the kernel walks only their own names.
    const int root = ::open(fileNameBytes(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return {};
    std::vector<char> exists(size_t(listed.size()), 0);
    const auto check = [&](qsizetype first, qsizetype end) {
        ExistenceChecker checker(root);
        for (qsizetype i = first; i < end; ++i)
            exists[size_t(i)] = checker.exists(fileNameBytes(listed[i]));
    };
    // A long list is shared out over a few threads, each its own part.
    const qsizetype threads =
        std::clamp<qsizetype>(listed.size() / kExistenceCheckInWorker, 1, std::max(1, QThread::idealThreadCount()));
    const qsizetype part = (listed.size() + threads - 1) / threads;
    std::vector<std::thread> helpers;
    for (qsizetype first = part; first < listed.size(); first += part)
        helpers.emplace_back(check, first, std::min(listed.size(), first + part));
    check(0, std::min(listed.size(), part));
    for (std::thread &helper : helpers)
        helper.join();
    ::close(root);
    QStringList kept;
    kept.reserve(listed.size());
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (exists[size_t(i)])
            kept.append(listed[i]);
    }
    return kept;
}

}  // namespace

ProjectFiles walkProjectFiles(const QString &folder, qsizetype limit) {
    // One file past the cap is looked for, so that a folder of exactly `limit` files is not taken
    // for a larger one.
    const qsizetype wanted = limit + 1;
    QStringList result;
    const QByteArray root = fileNameBytes(folder.endsWith(u'/') ? folder.chopped(1) : folder);
    const qsizetype cut = root.size() + 1;
    std::vector<QByteArray> stack{root};
    while (!stack.empty() && result.size() < wanted) {
        const QByteArray current = std::move(stack.back());
        stack.pop_back();
        // A folder that cannot be listed (gone, no permission) is passed over: the walk goes on.
        DIR *dir = ::opendir(current.isEmpty() ? "/" : current.constData());
        if (dir == nullptr)
            continue;
        const QByteArray relativeBase = current.size() >= cut ? current.sliced(cut) + '/' : QByteArray();
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || alwaysSkipped(name))
                continue;
            if (!isRealFolder(current, entry)) {
                result.append(fileNameText(relativeBase + name));
                if (result.size() >= wanted)
                    break;
            } else if (!skippedFolder(name)) {
                stack.push_back(current + '/' + name);
            }
        }
        ::closedir(dir);
    }
    const bool moreLeft = result.size() > limit;
    if (moreLeft)
        result.removeLast();
    return ProjectFiles{std::move(result), moreLeft};
}

QCoro::Task<ProjectFiles> listProjectFiles(QString folder, GitFileList gitList, ExistenceCheck check) {
    QCoro::Task<std::optional<QStringList>> asking = gitList();
    std::optional<QStringList> listed = co_await asking;
    if (listed && check == ExistenceCheck::byCaller)
        co_return ProjectFiles{std::move(*listed)};
    if (listed) {
        if (check == ExistenceCheck::onDisk && listed->size() < kExistenceCheckInWorker)
            co_return ProjectFiles{keepExisting(folder, *listed)};
        QFuture<QStringList> checking =
            QtConcurrent::run([folder, list = *listed] { return keepExisting(folder, list); });
        QStringList kept = co_await checking;
        co_return ProjectFiles{std::move(kept)};
    }
    QFuture<ProjectFiles> walking = QtConcurrent::run([folder] { return walkProjectFiles(folder); });
    co_return co_await walking;
}

namespace {

struct ListedEntry {
    FileEntry entry;
    bool link = false;
};

std::vector<ListedEntry> readEntries(const QString &folder) {
    const QByteArray bytes = fileNameBytes(folder);
    DIR *dir = ::opendir(bytes.constData());
    if (dir == nullptr)
        throw FileSystemError::fromErrno(QStringLiteral("list"), folder, errno);
    std::vector<ListedEntry> entries;
    const QByteArray parent = bytes.endsWith('/') ? bytes.chopped(1) : bytes;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || alwaysSkipped(name))
            continue;
        const QByteArray path = parent + '/' + name;
        ListedEntry listed;
        listed.entry.name = fileNameText(QByteArrayView(name));
        listed.entry.path = fileNameText(path);
        struct stat status {};
        if (entry->d_type == DT_UNKNOWN && ::lstat(path.constData(), &status) == 0)
            listed.link = S_ISLNK(status.st_mode);
        else
            listed.link = entry->d_type == DT_LNK;
        if (entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && S_ISDIR(status.st_mode))) {
            listed.entry.isDirectory = true;
        } else if (listed.link) {
            // A link counts as a folder when its target is one; a loop or a broken link is not.
            listed.entry.isDirectory = ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
        }
        entries.push_back(std::move(listed));
    }
    ::closedir(dir);
    return entries;
}

}  // namespace

QCoro::Task<std::vector<FileEntry>> listDirectory(QString folder, IgnoredNames ignoredOf) {
    QFuture<std::vector<ListedEntry>> reading = QtConcurrent::run([folder] { return readEntries(folder); });
    const std::vector<ListedEntry> listed = co_await reading;
    // A link is asked about by its plain name even when it leads to a folder: git takes a link as
    // a file, and a name with "/" that passes through a link fails the whole question.
    QStringList names;
    names.reserve(qsizetype(listed.size()));
    for (const ListedEntry &item : listed)
        names.append(item.entry.isDirectory && !item.link ? item.entry.name + u'/' : item.entry.name);
    QCoro::Task<QSet<QString>> asking = ignoredOf(names);
    const QSet<QString> ignored = co_await asking;
    std::vector<FileEntry> entries;
    entries.reserve(listed.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        entries.push_back(listed[size_t(i)].entry);
        entries.back().ignored = ignored.contains(names[i]);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const FileEntry &a, const FileEntry &b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        return a.name.toLower() < b.name.toLower();
    });
    co_return entries;
}

QString pathIn(const QString &folder, const QString &relative) {
    return folder.endsWith(u'/') ? folder + relative : folder + u'/' + relative;
}

QString pathRelativeTo(const std::optional<QString> &folder, const QString &path) {
    if (!folder)
        return path;
    const QString prefix = pathIn(*folder, QString());
    return path.startsWith(prefix) ? path.sliced(prefix.size()) : path;
}

}  // namespace pelto::tools
