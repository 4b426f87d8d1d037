/*
 * Resolves path arguments, reads text files or refuses them with a sentence for the model, and
 * tells whether a file still holds the text a change was based on. readText looks first with
 * requireFile and then opens with openForReading, which makes its own refusals because the path
 * may change in between. Change tracking compares hashes: checkFileWasRead holds a change's old
 * text against what was last read, and isUnchangedSincePlanned holds it against the disk. No state
 * is kept here; callers pass in the hashes they remember.
 */
#include "agent/tools/file_tool_routines.h"

#include "agent/tools/character_pairs.h"
#include "agent/tools/file_tool_error.h"
#include "agent/tools/file_window.h"
#include "shared/core/file_inside_folder.h"
#include "shared/core/file_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>

namespace pelto::tools {

namespace {

constexpr double leastSimilarity = 0.6;
constexpr int mostSuggestions = 3;

QString lastSegment(const QString &path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// The text before the first "." found from the second character on, so ".env.local" gives ".env".
QString stem(const QString &name) {
    const qsizetype dot = name.indexOf(u'.', 1);
    return dot < 0 ? name : name.left(dot);
}

// Names that differ only in case or after the stem score 1, so `Main.cpp` fully matches `main.h`.
// Others are scored by their lower-cased character pairs, and missingFileMessage drops scores
// under leastSimilarity.
double nameScore(const QString &name, const QString &wanted) {
    if (name.compare(wanted, Qt::CaseInsensitive) == 0 || stem(name).compare(stem(wanted), Qt::CaseInsensitive) == 0)
        return 1;
    return dice(characterPairs(name.toLower()), characterPairs(wanted.toLower()));
}

// Reading a named pipe would wait for a writer that may never come, and a device may never end.
QString specialFileMessage(const QString &path) {
    return QStringLiteral("%1 isn't a regular file (a named pipe, a socket or a device), so it wasn't read.").arg(path);
}

QString quotedAlternatives(const QStringList &suggestions) {
    QStringList quoted;
    for (const QString &suggestion : suggestions)
        quoted << u'`' + suggestion + u'`';
    return quoted.join(QLatin1String(" or "));
}

}  // namespace

// Only `~` alone or before a slash stands for the home folder, so `~bob/x` is taken as a relative
// path.
QString resolvePath(const QString &path, const std::optional<QString> &workingFolder) {
    const QString home = homeDirectory();
    QString resolved = path;
    if (!home.isEmpty() && (resolved == u'~' || resolved.startsWith(QLatin1String("~/"))))
        resolved = home + resolved.mid(1);
    if (!resolved.startsWith(u'/')) {
        const QString base = workingFolder ? *workingFolder : !home.isEmpty() ? home : QDir::currentPath();
        resolved = base + u'/' + resolved;
    }
    return normalizePath(resolved);
}

QString extensionOf(const QString &path) {
    const QString segment = lastSegment(path);
    const qsizetype dot = segment.lastIndexOf(u'.');
    // A dot at index 0 or no dot (-1) means no extension, while `a.tar.GZ` gives `gz`.
    return dot <= 0 ? QString() : segment.mid(dot + 1).toLower();
}

std::optional<QString> imageMimeTypeOf(const QString &path) {
    // extensionOf splits at `/` only, so a backslash is handled here: `shots\.png` is cut to
    // `.png`, which has just a leading dot and so no type, where the uncut path would pass as a
    // PNG.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString extension = extensionOf(path.mid(slash + 1));
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    return std::nullopt;
}

// Must give the same digits as fileTextHash for the same text, since isUnchangedSincePlanned
// compares the two.
QString textHash(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> fileTextHash(const QString &path) {
    try {
        // A window of one line keeps almost nothing while the whole file is checked and hashed.
        return QString::fromLatin1(scanTextFile(path, {1, 1}, true).sha256.toHex());
    } catch (const FileToolError &) {
        return std::nullopt;
    }
}

// The order counts: a folder exists too, so it is asked about first, and what exists but is
// neither folder nor regular file is left for the last case.
std::optional<QString> notAFileMessage(const QString &path) {
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("%1 is a directory.").arg(path);
    if (!info.exists())
        return missingFileMessage(path);
    if (!info.isFile())
        return specialFileMessage(path);
    return std::nullopt;
}

void requireFile(const QString &path) {
    if (const auto refusal = notAFileMessage(path))
        throw FileToolError(*refusal);
}

void openForReading(QFile &file, const QString &path) {
    FileDescriptor opened;
    try {
        opened = openFileInside(path, QString());
    } catch (const RefusedFileError &) {
        throw FileToolError(specialFileMessage(path));
    } catch (const FileSystemError &error) {
        // The file can vanish after requireFile looked, so it gets the same sentence as one that
        // was missing from the start.
        if (error.osError() == ENOENT)
            throw FileToolError(missingFileMessage(path));
        throw FileToolError(QStringLiteral("Couldn't read %1: %2").arg(path, error.reason()));
    }
    if (!file.open(opened.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw FileToolError(QStringLiteral("Couldn't read %1: %2").arg(path, file.errorString()));
    // The QFile now closes the descriptor itself, so `opened` has to let go of it or it would be
    // closed twice. Before this point `opened` still owns it, which covers a failed open.
    opened.release();
}

QString readText(const QString &path) {
    requireFile(path);
    QFile file;
    openForReading(file, path);
    if (file.size() > largestWholeText)
        throw FileToolError(QStringLiteral("%1 is %2 bytes, more than the %3 a text file can be to read "
                                           "whole. Read parts of it with `offset` and `limit`.")
                                .arg(path)
                                .arg(file.size())
                                .arg(largestWholeText));
    // Reading one byte past the limit catches a file that grew after its size was taken.
    const QByteArray bytes = file.read(largestWholeText + 1);
    if (file.error() != QFileDevice::NoError)
        throw FileToolError(QStringLiteral("Couldn't read %1: %2").arg(path, file.errorString()));
    if (bytes.size() > largestWholeText)
        throw FileToolError(QStringLiteral("%1 grew past %2 bytes while it was read.").arg(path).arg(largestWholeText));
    // A zero byte is valid UTF-8, so the decoder would let it through.
    if (bytes.contains('\0'))
        throw FileToolError(QStringLiteral("%1 looks like a binary file.").arg(path));
    // An initial byte order mark is kept as U+FEFF, so the text encodes back to the same bytes and
    // its hash still fits the file. Stateless makes a sequence cut off at the end an error instead
    // of the start of more input.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FileToolError(QStringLiteral("%1 isn't UTF-8 text.").arg(path));
    return text;
}

// Expects an absolute path and walks up to the nearest existing folder, collecting the missing
// segments. For `/p/Src/main.cpp` where only `/p` exists, `first` is `Src` and `rest` is
// `main.cpp`; an entry `src` scores 1, and `/p/src/main.cpp` is suggested if it is a file. An
// empty `folder` stands for the root.
QString missingFileMessage(const QString &path) {
    const QString base = QStringLiteral("%1 doesn't exist.").arg(path);
    QStringList missing{lastSegment(path)};
    QString folder = path.left(path.lastIndexOf(u'/'));
    while (!QFileInfo(folder.isEmpty() ? QStringLiteral("/") : folder).isDir()) {
        if (folder.isEmpty())
            return base;
        missing.prepend(lastSegment(folder));
        folder = folder.left(folder.lastIndexOf(u'/'));
    }
    const QString existing = folder.isEmpty() ? QStringLiteral("/") : folder;
    const QString first = missing.takeFirst();
    const QString rest = missing.join(u'/');

    QDir dir(existing);
    if (!dir.isReadable())
        return base;
    std::vector<std::pair<double, QString>> candidates;
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const double score = nameScore(name, first);
        if (score >= leastSimilarity)
            candidates.emplace_back(score, name);
    }
    // Entries arrive sorted by name, and a stable sort keeps that order among equal scores.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    const QString prefix = folder + u'/';
    QStringList suggestions;
    for (const auto &[score, name] : candidates) {
        if (suggestions.size() == mostSuggestions)
            break;
        // With nothing below the misspelt segment, the similar name itself is the suggestion;
        // otherwise the full path must lead to a file, and candidates that fail this don't use up
        // one of the three places.
        if (rest.isEmpty())
            suggestions << prefix + name;
        else if (QFileInfo(prefix + name + u'/' + rest).isFile())
            suggestions << prefix + name + u'/' + rest;
    }
    if (!suggestions.isEmpty())
        return QStringLiteral("%1 Did you mean %2?").arg(base, quotedAlternatives(suggestions));
    if (!rest.isEmpty())
        return QStringLiteral("%1 The folder %2%3 doesn't exist either.").arg(base, prefix, first);
    return base;
}

// A file recorded without a hash counts as changed once it exists with readable text, and as
// unchanged while it is still missing. One that exists but can't be hashed is left out, as there
// is no new hash to report.
QMap<QString, std::optional<QString>> filesChangedSince(const QMap<QString, std::optional<QString>> &hashes) {
    QMap<QString, std::optional<QString>> changed;
    for (auto it = hashes.cbegin(); it != hashes.cend(); ++it) {
        if (!QFileInfo::exists(it.key())) {
            if (it.value())
                changed.insert(it.key(), std::nullopt);
            continue;
        }
        const auto hash = fileTextHash(it.key());
        if (hash && hash != it.value())
            changed.insert(it.key(), hash);
    }
    return changed;
}

// Compares with the old text the change was built on, not with the disk, so a file altered after
// planning is left to isUnchangedSincePlanned.
void checkFileWasRead(const FileChange &change, const QMap<QString, QString> &seenFiles) {
    if (!change.oldContent)
        return;
    const auto seen = seenFiles.constFind(change.path);
    if (seen == seenFiles.cend())
        throw FileToolError(
            QStringLiteral("Read %1 with readFile before changing it, so the change is based on what is in it.")
                .arg(change.path));
    if (*seen != textHash(*change.oldContent))
        throw FileToolError(QStringLiteral("%1 has changed since you last read it, by the user, a command or "
                                           "another tool. Read it again before changing it.")
                                .arg(change.path));
}

bool isUnchangedSincePlanned(const FileChange &change) {
    if (!change.oldContent)
        return !QFileInfo(change.path).isFile();
    // When the file can't be hashed the left side is none, which equals no hash, so the answer is
    // false.
    return fileTextHash(change.path) == textHash(*change.oldContent);
}

}  // namespace pelto::tools
