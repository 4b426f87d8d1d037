#include "agent/tools/search_scope.h"

#include <QDir>
#include <algorithm>

#include "shared/core/file_paths.h"

namespace pelto::tools {

namespace {

QString fallbackFolder() {
    const QString home = homeDirectory();
    return home.isEmpty() ? QDir::currentPath() : home;
}

// "~" and "~/..." name the home folder; a relative path is joined to the working folder.
QString resolveToolPath(const QString &path, const std::optional<QString> &workingFolder) {
    QString absolute = path;
    if (path == u'~' || path.startsWith(QStringLiteral("~/"))) {
        absolute = homeDirectory() + path.sliced(1);
    } else if (!path.startsWith(u'/')) {
        absolute = workingFolder.value_or(fallbackFolder()) + u'/' + path;
    }
    const QString normalised = normalizePath(absolute);
    return normalised.isEmpty() ? QStringLiteral("/") : normalised;
}

}  // namespace

QString resolveSearchFolder(const std::optional<QString> &path, const std::optional<QString> &workingFolder) {
    QString folder;
    const QString trimmed = path ? path->trimmed() : QString();
    if (!trimmed.isEmpty() && trimmed != u'.')
        folder = resolveToolPath(trimmed, workingFolder);
    else
        folder = workingFolder.value_or(fallbackFolder());
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

int clampLimit(qint64 limit) { return int(std::clamp<qint64>(limit, 1, kMostResults)); }

QCoro::Task<QStringList> sortedProjectFiles(QString folder, GitFileLister gitFiles) {
    GitFileList gitList = [gitFiles = std::move(gitFiles), folder] { return gitFiles(folder); };
    QCoro::Task<QStringList> listing = listProjectFiles(folder, std::move(gitList));
    QStringList files = co_await listing;
    std::sort(files.begin(), files.end());
    co_return files;
}

}  // namespace pelto::tools
