/*
 * Shortens paths and host names for display, working on the text alone. Both kinds of slash
 * separate and trailing ones are skipped, so "C:\a\b\" has the name "b" and the parent "C:\a". The
 * tilde form accepts a forward slash only.
 */
#include "features/chat/ui/session/session_paths.h"

#include "shared/core/file_paths.h"

namespace pelto {

namespace {

bool isSeparator(QChar c) { return c == u'/' || c == u'\\'; }

}  // namespace

QString pathBaseName(const QString &path) {
    qsizetype end = path.size();
    while (end > 0 && isSeparator(path[end - 1]))
        --end;
    qsizetype start = end;
    while (start > 0 && !isSeparator(path[start - 1]))
        --start;
    // A path of nothing but separators, such as "/", has no name and is returned whole.
    return start < end ? path.mid(start, end - start) : path;
}

QString pathParent(const QString &path) {
    qsizetype end = path.size();
    while (end > 0 && isSeparator(path[end - 1]))
        --end;
    qsizetype separator = end - 1;
    while (separator >= 0 && !isSeparator(path[separator]))
        --separator;
    if (separator > 0)
        return path.left(separator);
    // The parent of "/etc" is the root, so its slash is kept.
    if (separator == 0)
        return path.left(1);
    return path.trimmed();
}

QString tildePath(const QString &path, const QString &home) {
    if (home.isEmpty())
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The slash keeps "/home/ann2" from counting as inside "/home/ann".
    if (path.startsWith(home) && path.size() > home.size() && path[home.size()] == u'/')
        return u'~' + path.mid(home.size());
    return path;
}

QString tildePath(const QString &path) { return tildePath(path, homeDirectory()); }

QString shownHostName(const QString &hostName) {
    static const QString local = QStringLiteral(".local");
    if (hostName.endsWith(local, Qt::CaseInsensitive))
        return hostName.left(hostName.size() - local.size());
    return hostName;
}

}  // namespace pelto
