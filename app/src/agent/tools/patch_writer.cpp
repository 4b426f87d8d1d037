#include "agent/tools/patch_writer.h"

#include "agent/tools/line_diff.h"
#include "shared/core/atomic_write.h"
#include "shared/core/file_system_error.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <unistd.h>

namespace pelto::tools {

namespace {

// A path whose folder is a file or missing holds no file either, which is what a rollback of a
// write that never got that far finds.
void removeIfPresent(const QString &path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT && errno != ENOTDIR)
        throw FileSystemError::fromErrno(QStringLiteral("delete"), path, errno);
}

QString failureSentence(const FileSystemError &error, bool restored) {
    const QString path = error.path().isEmpty() ? QStringLiteral("a file") : error.path();
    const QString reason = error.reason().isEmpty() ? error.message() : error.reason();
    return QStringLiteral("Couldn't write %1: %2. %3")
        .arg(path, reason,
             restored ? QStringLiteral("The files the patch changed before it were put back, so nothing changed.")
                      : QStringLiteral("Some files it changed before it couldn't be put back; read them to see "
                                       "how they are."));
}

}  // namespace

void writeChangeSync(const FileChange &change) {
    if (change.deleted)
        removeIfPresent(change.path);
    else
        writeStringAtomicallySync(change.path, change.content);
}

Json changeEntry(const FileChange &change) {
    Json entry = Json::object();
    entry["path"] = change.path;
    if (change.movedFrom)
        entry["movedFrom"] = *change.movedFrom;
    if (!change.oldContent && !change.movedFrom && !change.deleted)
        entry["created"] = true;
    if (change.deleted)
        entry["deleted"] = true;
    const DiffCounts counts = lineChangeCounts(change.oldContent.value_or(QString()), change.content);
    entry["linesAdded"] = counts.added;
    entry["linesRemoved"] = counts.removed;
    return entry;
}

void restoreSnapshotsSync(const std::vector<FileSnapshot> &snapshots) {
    for (const FileSnapshot &snapshot : snapshots) {
        if (snapshot.text)
            writeStringAtomicallySync(snapshot.path, *snapshot.text);
        else
            removeIfPresent(snapshot.path);
    }
}

Json writeChangesSync(const std::vector<FileChange> &changes) {
    std::vector<FileSnapshot> started;
    try {
        for (const FileChange &change : changes) {
            started.push_back(FileSnapshot{change.path, change.oldContent});
            writeChangeSync(change);
        }
    } catch (const FileSystemError &error) {
        std::reverse(started.begin(), started.end());
        bool restored = true;
        try {
            restoreSnapshotsSync(started);
        } catch (const FileSystemError &) {
            restored = false;
        }
        Json result = Json::object();
        result["error"] = failureSentence(error, restored);
        return result;
    }
    QSet<QString> moveSources;
    for (const FileChange &change : changes)
        if (change.movedFrom)
            moveSources.insert(*change.movedFrom);
    Json files = Json::array();
    for (const FileChange &change : changes)
        if (!(change.deleted && moveSources.contains(change.path)))
            files.push_back(changeEntry(change));
    Json result = Json::object();
    result["files"] = std::move(files);
    return result;
}

QCoro::Task<Json> writePatch(std::vector<FileChange> changes) {
    QFuture<Json> done = QtConcurrent::run([changes = std::move(changes)] { return writeChangesSync(changes); });
    Json result = co_await done;
    co_return result;
}

QString patchDiff(const std::vector<FileChange> &changes) {
    QStringList parts;
    for (const FileChange &change : changes) {
        QStringList lines{QStringLiteral("diff --git a%1 b%1").arg(change.path)};
        if (change.movedFrom)
            lines << QStringLiteral("rename from ") + *change.movedFrom;
        lines << (change.oldContent ? QStringLiteral("--- ") + change.path : QStringLiteral("--- /dev/null"));
        lines << (change.deleted ? QStringLiteral("+++ /dev/null") : QStringLiteral("+++ ") + change.path);
        lines << unifiedDiff(change.oldContent.value_or(QString()), change.content);
        parts << lines.join(u'\n');
    }
    return parts.join(u'\n');
}

std::vector<PatchDiffFile> patchDiffFiles(const QString &diffText) {
    static const QRegularExpression fileStart(QStringLiteral("^diff --git "), QRegularExpression::MultilineOption);
    QStringList pieces = diffText.split(fileStart);
    if (!pieces.isEmpty())
        pieces.removeFirst();
    std::vector<PatchDiffFile> files;
    for (const QString &piece : pieces) {
        const QStringList lines = piece.split(u'\n');
        qsizetype firstHunk = 0;
        while (firstHunk < lines.size() && !lines[firstHunk].startsWith(QLatin1String("@@")))
            ++firstHunk;
        const QStringList header = lines.mid(0, firstHunk);
        PatchDiffFile file;
        file.created = header.contains(QStringLiteral("--- /dev/null"));
        file.deleted = header.contains(QStringLiteral("+++ /dev/null"));
        const QLatin1String marker = file.deleted ? QLatin1String("--- ") : QLatin1String("+++ ");
        std::optional<QString> pathLine;
        for (const QString &line : header)
            if (line.startsWith(marker) && !line.endsWith(QLatin1String("/dev/null"))) {
                pathLine = line;
                break;
            }
        if (!pathLine)
            continue;
        file.path = pathLine->mid(4);
        QString diff = lines.mid(firstHunk).join(u'\n');
        if (diff.endsWith(u'\n'))
            diff.chop(1);
        if (file.created)
            diff = QStringLiteral("--- /dev/null\n+++ ") + file.path + u'\n' + diff;
        file.diff = diff;
        files.push_back(std::move(file));
    }
    return files;
}

}  // namespace pelto::tools
