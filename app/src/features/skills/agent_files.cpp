/*
 * Lists and reads agent files for the loaders of this folder. Listing gives paths as they were
 * found, links unresolved, while the containment checks work on real locations. Reading goes
 * through readAgentFile, which throws on failure; the log functions turn problems into sentences
 * for callers that carry on.
 */
#include "features/skills/agent_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

#include "agent/permissions/found_files.h"
#include "shared/core/app_log.h"
#include "shared/core/file_paths.h"
#include "shared/core/file_system_error.h"
#include "shared/models/front_matter.h"

namespace pelto {

namespace {

constexpr qint64 largestAgentFile = 4 * 1024 * 1024;

// Walks depth first, with `visited` holding real paths. For a link root/a/up that leads back to
// root, the real path is already in the set, so the walk turns back there.
void listInto(const QString &folder, const QString &realRoot, QSet<QString> &visited, QStringList &files) {
    const QString real = canonicalPath(folder);
    if (visited.contains(real) || !isInsideFolder(real, realRoot))
        return;
    visited.insert(real);
    for (const QString &entry : folderEntries(folder)) {
        const QFileInfo info(entry);
        if (info.isDir())
            listInto(entry, realRoot, visited, files);
        else if (info.isFile())
            files.append(entry);
    }
}

}  // namespace

QString readAgentFile(const QString &path, const QString &folder) {
    const QByteArray bytes = readFoundFile(path, folder, largestAgentFile);
    if (bytes.size() > largestAgentFile)
        throw FileSystemError(QStringLiteral("read"), path, QStringLiteral("the file is larger than 4 MiB"));
    // The conversion happens when the decoder's result is assigned to a QString, so hasError means
    // something only after that line.
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw NotUtf8Error(path);
    return text;
}

QStringList folderEntries(const QString &folder) {
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        throw FileSystemError(QStringLiteral("list"), folder, QStringLiteral("the folder can't be read"));
    QStringList entries;
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort))
        entries.append(folder + u'/' + name);
    // Compares whole paths by character code, so "B.md" comes before "a.md".
    std::sort(entries.begin(), entries.end());
    return entries;
}

QStringList filesBelow(const QString &root) {
    QSet<QString> visited;
    QStringList files;
    listInto(root, canonicalPath(root), visited, files);
    // The walk's order isn't path order: folder "a" is visited before "a.md", yet "a.md" sorts
    // before "a/z.md" because '.' comes before '/'.
    std::sort(files.begin(), files.end());
    return files;
}

QString readFrontMatterFile(const QString &path, const QString &folder) {
    QString text = readAgentFile(path, folder);
    logFrontMatterProblems(path, text);
    return text;
}

void logRefusedFile(const RefusedFileError &refused) {
    appLog(QStringLiteral("Skipped ") + refused.path() + QStringLiteral(": ") + refused.reason() + u'.');
}

void logFrontMatterProblems(const QString &path, const QString &text) {
    for (const QString &problem : parseFrontmatter(text).problems)
        appLog(QStringLiteral("Read ") + path + QStringLiteral(" without part of its front matter: ") + problem);
}

// "/p/Review.MD" gives "Review". The clamp to 0 matters for names under three characters, since
// left() with a negative count returns the whole string.
QString withoutMdEnding(const QString &path) {
    const QString name = path.section(u'/', -1);
    return name.left(qMax<qsizetype>(name.size() - 3, 0));
}

}  // namespace pelto
