/*
 * Turns a position in plain text into the file it points at, in two stages. The first is pure
 * string work: it widens the position to a word, cuts sentence punctuation, then strips a URL
 * scheme and a line position. The second builds candidate paths in order of preference and returns
 * the first one that opens as a file inside the working folder. A candidate that fails is skipped,
 * so the result is empty only when none of them passes.
 */
#include "features/files/file_links.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "shared/core/file_inside_folder.h"
#include "shared/core/file_paths.h"

namespace pelto {

namespace {

// ":", "." and "!" are not separators, since a word such as "main.c:12:5" needs the first two
// inside it; trailingPunctuation cuts them at the end instead.
bool endsToken(QChar c) {
    const char16_t u = c.unicode();
    if (c.isSpace())
        return true;
    switch (u) {
    case u'\'':
    case u'"':
    case u'`':
    case u'<':
    case u'>':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u'|':
    case u',':
    case u';':
    case u'*':
    case u'?':
    case 0xFF08:
    case 0xFF09:
    case 0xFF0C:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF01:
    case 0xFF1F:
    case 0xFFFC:
        return true;
    default:
        return u >= 0x3000 && u <= 0x303F;
    }
}

qsizetype trailingPunctuation(const QString &text) {
    qsizetype count = 0;
    while (count < text.size()) {
        const QChar c = text[text.size() - 1 - count];
        if (c != u'.' && c != u':' && c != u'!')
            break;
        ++count;
    }
    return count;
}

}  // namespace

std::optional<FileLinkToken> fileLinkTokenAt(const QString &text, qsizetype offset) {
    if (offset < 0 || offset > text.size())
        return std::nullopt;
    qsizetype anchor = offset;
    if (offset == text.size() || endsToken(text[offset])) {
        // The offset may sit just behind a word, so the character before it is tried: in "a.md
        // and", offset 4 is the space and the anchor moves to 3.
        if (offset == 0 || endsToken(text[offset - 1]))
            return std::nullopt;
        anchor = offset - 1;
    }
    qsizetype start = anchor, end = anchor + 1;
    while (start > 0 && !endsToken(text[start - 1]))
        --start;
    while (end < text.size() && !endsToken(text[end]))
        ++end;
    QString word = text.mid(start, end - start);
    const qsizetype cut = trailingPunctuation(word);
    word.chop(cut);
    end -= cut;
    // Cutting can empty the word, as with "...", or leave the offset beyond its end: in "a.md..."
    // offset 6 lies past the new end of 4.
    if (word.isEmpty() || end < offset)
        return std::nullopt;
    // An offset on the cut punctuation itself is no link.
    if (end == offset && offset < text.size() && anchor == offset)
        return std::nullopt;
    return FileLinkToken{start, end, word};
}

QString fileLinkPathOf(const QString &token) {
    static const QRegularExpression position(QStringLiteral("(?::\\d+(?::\\d+)?|#L\\d+(?:-L?\\d+)?)$"));
    QString path = token;
    if (path.startsWith(QLatin1String("file://"))) {
        const QUrl url(path, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && url.host().isEmpty() && !url.hasQuery() && !url.hasFragment())
            path = url.toLocalFile();
        else
            path = path.mid(7);
    }
    path.remove(position);
    path.chop(trailingPunctuation(path));
    return path;
}

QString normalizeFilePath(const QString &path) {
    QString unified = path;
    unified.replace(u'\\', u'/');
    const QString normal = normalizePath(unified);
    return normal.isEmpty() ? QStringLiteral("/") : normal;
}

std::optional<QString> resolveFileLink(const QString &token, const std::optional<QString> &base, const QString &folder,
                                       const std::optional<QString> &home) {
    const QString path = fileLinkPathOf(token);
    if (path.isEmpty() || path == QLatin1String(".") || path == QLatin1String("..") || folder.isEmpty())
        return std::nullopt;
    QStringList candidates;
    if (path.startsWith(u'/')) {
        candidates << path;
    } else if (path.startsWith(QLatin1String("~/")) || path.startsWith(QLatin1String("~\\"))) {
        // Without a home folder the list stays empty and the token resolves to nothing; it is not
        // retried as a relative path.
        if (home && !home->isEmpty())
            candidates << *home + u'/' + path.mid(2);
    } else {
        QStringList folders;
        if (base && !base->isEmpty())
            folders << *base;
        if (!folders.contains(folder))
            folders << folder;
        const bool diffSide = path.startsWith(QLatin1String("a/")) || path.startsWith(QLatin1String("b/"));
        for (const QString &from : folders) {
            candidates << from + u'/' + path;
            // The path as written comes first, so a real folder named "a" or "b" wins over a diff
            // prefix.
            if (diffSide)
                candidates << from + u'/' + path.mid(2);
        }
    }
    const QString boundary = normalizeFilePath(folder);
    for (const QString &candidate : std::as_const(candidates)) {
        const QString normal = normalizeFilePath(candidate);
        try {
            // The real file, links followed, must lie inside the folder's real path: the same test a
            // tool's read makes, so a link never leads the user where the model could not read.
            openFileInside(normal, boundary);
            // This is the normalised candidate, not the target of a link: a link that stays inside
            // the folder keeps its own name.
            return normal;
        } catch (const FileSystemError &) {
        }
    }
    return std::nullopt;
}

}  // namespace pelto
