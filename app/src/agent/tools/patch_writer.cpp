#include "agent/tools/patch_writer.h"

#include "agent/tools/line_diff.h"
#include "shared/core/atomic_write.h"
#include "shared/core/file_paths.h"
#include "shared/core/file_system_error.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

namespace pelto::tools {

namespace {

constexpr size_t stagingThreads = 8;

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

QString confiningFolderFor(const QString &path, const std::optional<QString> &workingFolder) {
    if (!workingFolder || workingFolder->isEmpty())
        return {};
    const QString folder = normalizePath(*workingFolder);
    return isInsideFolder(normalizePath(path), folder) ? folder : QString();
}

void writeChangeSync(const FileChange &change, const std::optional<QString> &workingFolder) {
    // A path whose folder is a file or missing holds no file either, which is what a rollback of a
    // write that never got that far finds.
    if (change.deleted)
        removeFileIfPresentSync(change.path, confiningFolderFor(change.path, workingFolder));
    else
        writeStringAtomicallySync(change.path, change.content, confiningFolderFor(change.path, workingFolder));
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

void restoreSnapshotsSync(const std::vector<FileSnapshot> &snapshots, const std::optional<QString> &workingFolder) {
    for (const FileSnapshot &snapshot : snapshots) {
        const QString confinedTo = confiningFolderFor(snapshot.path, workingFolder);
        if (snapshot.text)
            writeStringAtomicallySync(snapshot.path, *snapshot.text, confinedTo);
        else
            removeFileIfPresentSync(snapshot.path, confinedTo);
    }
}

namespace {

// Every file is replaced or deleted in one step, so the change that failed left its file as it
// was; only the ones before it are put back. Restoring the failed one too could only fail again
// (a folder that took its place refuses the text as it refused the change) and stop the others.
Json failureResult(const FileSystemError &error, std::vector<FileSnapshot> written,
                   const std::optional<QString> &workingFolder) {
    std::reverse(written.begin(), written.end());
    bool restored = true;
    try {
        restoreSnapshotsSync(written, workingFolder);
    } catch (const FileSystemError &) {
        restored = false;
    }
    Json result = Json::object();
    result["error"] = failureSentence(error, restored);
    return result;
}

Json successResult(const std::vector<FileChange> &changes) {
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

// One file after the other, each replaced and its folder synced before the next is begun: the way
// for a plan whose later files need its earlier changes on disk first, like a file deleted to make
// room for a folder of the same name.
Json writeOneByOne(const std::vector<FileChange> &changes, const std::optional<QString> &workingFolder) {
    std::vector<FileSnapshot> written;
    try {
        for (const FileChange &change : changes) {
            writeChangeSync(change, workingFolder);
            written.push_back(FileSnapshot{change.path, change.oldContent});
        }
    } catch (const FileSystemError &error) {
        return failureResult(error, std::move(written), workingFolder);
    }
    return successResult(changes);
}

// Writes and flushes the temporary of every change that is not a deletion; false when one of them
// could not be made. Flushing is most of the cost of a write, and the file system commits flushes
// that arrive together in one go, so the temporaries are written from several threads at once.
bool stageAll(const std::vector<FileChange> &changes, std::vector<std::optional<StagedWrite>> &staged,
              const std::optional<QString> &workingFolder) {
    std::vector<size_t> toWrite;
    for (size_t i = 0; i < changes.size(); ++i)
        if (!changes[i].deleted)
            toWrite.push_back(i);
    std::atomic_bool failed = false;
    const auto stage = [&](size_t i) {
        if (failed)
            return;
        try {
            staged[i] = stageBytesSync(changes[i].path, changes[i].content.toUtf8(),
                                       confiningFolderFor(changes[i].path, workingFolder));
        } catch (const FileSystemError &) {
            failed = true;
        }
    };
    if (toWrite.size() < 2) {
        for (const size_t i : toWrite)
            stage(i);
        return !failed;
    }
    QThreadPool pool;
    pool.setMaxThreadCount(static_cast<int>(std::min<size_t>(toWrite.size(), stagingThreads)));
    QtConcurrent::blockingMap(&pool, toWrite, stage);
    return !failed;
}

}  // namespace

Json writeChangesSync(const std::vector<FileChange> &changes, const std::optional<QString> &workingFolder) {
    // Every new content is flushed to a temporary before any file is replaced, so a full disk or a
    // refused folder stops the plan while nothing has changed yet, and the renames that follow are
    // quick. The folders are synced once each at the end instead of after every file.
    std::vector<std::optional<StagedWrite>> staged(changes.size());
    const auto discardAll = [&staged] {
        for (std::optional<StagedWrite> &each : staged)
            if (each)
                discardStaged(*std::exchange(each, std::nullopt));
    };
    if (!stageAll(changes, staged, workingFolder)) {
        discardAll();
        return writeOneByOne(changes, workingFolder);
    }
    std::vector<FileSnapshot> written;
    QSet<QString> folders;
    try {
        for (size_t i = 0; i < changes.size(); ++i) {
            folders.insert(QFileInfo(changes[i].path).absolutePath());
            if (changes[i].deleted) {
                removeFileIfPresentSync(changes[i].path, confiningFolderFor(changes[i].path, workingFolder));
            } else {
                const StagedWrite committing = *std::exchange(staged[i], std::nullopt);
                commitStagedSync(committing);
            }
            written.push_back(FileSnapshot{changes[i].path, changes[i].oldContent});
        }
    } catch (const FileSystemError &error) {
        discardAll();
        return failureResult(error, std::move(written), workingFolder);
    }
    for (const QString &folder : folders)
        syncFolder(folder);
    return successResult(changes);
}

QCoro::Task<Json> writePatch(std::vector<FileChange> changes, std::optional<QString> workingFolder) {
    QFuture<Json> done = QtConcurrent::run(
        [changes = std::move(changes), workingFolder] { return writeChangesSync(changes, workingFolder); });
    Json result = co_await done;
    co_return result;
}

QCoro::Task<void> restoreSnapshots(std::vector<FileSnapshot> snapshots) {
    QFuture<void> done = QtConcurrent::run([snapshots = std::move(snapshots)] { restoreSnapshotsSync(snapshots); });
    co_await done;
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
