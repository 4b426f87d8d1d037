/*
 * Works on paths as text and touches the disk only to resolve links. canonicalPath first runs
 * normalizePath, then hands realpath ever shorter leading parts as bytes, so names that are not
 * UTF-8 survive the trip.
 */
#include "shared/core/file_paths.h"

#include <QStringList>
#include <climits>
#include <cstdlib>

#include "shared/core/file_name_text.h"

namespace pelto {

QString normalizePath(const QString &path, QChar separator) {
    const bool absolute = path.startsWith(u'/');
    QStringList kept;
    for (const QString &segment : path.split(u'/')) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            // With one segment left the ".." is simply dropped, so "/a/../.." gives "/a".
            if (kept.size() > 1)
                kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    const QString joined = kept.join(separator);
    return absolute ? separator + joined : joined;
}

QString canonicalPath(const QString &path) {
    const QString normal = normalizePath(path);
    QStringList segments = normal.split(u'/', Qt::SkipEmptyParts);
    const bool absolute = normal.startsWith(u'/');
    // Try the whole path first, then ever shorter leading parts.
    for (qsizetype keep = segments.size(); keep >= 0; --keep) {
        const QString head = (absolute ? QStringLiteral("/") : QString()) + segments.mid(0, keep).join(u'/');
        char resolved[PATH_MAX];
        // A relative path with no existing part ends at an empty head, and the normalised text is
        // returned.
        if (head.isEmpty() || !::realpath(fileNameBytes(head).constData(), resolved))
            continue;
        QString result = fileNameText(resolved);
        // When only "/" resolves, the result already ends in a slash, so none is added.
        for (qsizetype i = keep; i < segments.size(); ++i)
            result += (result.endsWith(u'/') ? QString() : QStringLiteral("/")) + segments[i];
        return result;
    }
    return normal;
}

bool isInsideFolder(const QString &path, const QString &folder) {
    QString base = folder;
    if (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (path == base)
        return true;
    // The slash keeps "/repository" out of "/repo"; the root "/" already ends in one.
    return path.startsWith(base.endsWith(u'/') ? base : base + u'/');
}

QString homeDirectory() {
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? qEnvironmentVariable("USERPROFILE") : home;
}

}  // namespace pelto
