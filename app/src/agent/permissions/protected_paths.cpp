/*
 * Builds the list of protected project paths by adding to a fixed list the hooks folder that git's
 * configuration names. The lookup first finds the repository's configuration file, following a
 * ".git" file when there is one, and then tries the user's files. Each text goes through a small
 * line parser, and the first file with a usable value decides. The outcome is kept only when it
 * lies strictly inside the project, and it is stored relative to the project like the fixed
 * entries.
 */
#include "agent/permissions/protected_paths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>

#include "shared/core/file_paths.h"
#include "shared/core/text_lines.h"

namespace pelto {

namespace {

// Git configuration files are small; a bigger one is not read.
constexpr qint64 kConfigLimit = 1 << 20;

std::optional<QString> readSmallText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kConfigLimit)
        return std::nullopt;
    const QByteArray bytes = file.read(kConfigLimit);
    // The error flag can be asked only after the conversion to QString has run.
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString relativeTo(const QString &base, const QString &path) {
    return QFileInfo(path).isAbsolute() ? path : base + u'/' + path;
}

// Quotes protect comment signs: `"a#b" ; x` gives a#b, while `hooks # mine` gives hooks. A missing
// closing quote takes the rest of the text.
QString configValue(QString value) {
    if (value.startsWith(u'"')) {
        const qsizetype end = value.indexOf(u'"', 1);
        return end < 0 ? value.mid(1) : value.mid(1, end - 1);
    }
    const qsizetype hash = value.indexOf(u'#');
    const qsizetype semicolon = value.indexOf(u';');
    // The earlier of the two comment signs ends the value; -1 means that a sign is absent.
    qsizetype end = hash;
    if (end < 0 || (semicolon >= 0 && semicolon < end))
        end = semicolon;
    return (end < 0 ? value : value.left(end)).trimmed();
}

}  // namespace

const QStringList &standardProtectedPaths() {
    static const QStringList paths = {
        ".git/hooks", ".git/config", ".git/commondir",          ".git/modules", ".git/worktrees", ".claude",
        ".codex",     ".mcp.json",   ".agents/mcp_config.json", ".husky",       ".envrc",         ".vscode/tasks.json",
    };
    return paths;
}

QStringList protectedPathsIn(const QString &folder, const std::optional<QString> &home) {
    QStringList paths = standardProtectedPaths();
    const QString homeFolder = home.value_or(homeDirectory());
    const std::optional<QString> hooks =
        gitHooksPath(folder, homeFolder.isEmpty() ? std::nullopt : std::optional<QString>(homeFolder));
    if (!hooks)
        return paths;
    const QString root = normalizePath(folder);
    const QString hooksPath = normalizePath(relativeTo(root, *hooks));
    // The root itself is excluded because protecting it would cover the whole project, and a
    // folder outside cannot be written relative to it.
    if (hooksPath == root || !isInsideFolder(hooksPath, root))
        return paths;
    // For root "/w/p" and "/w/p/tools/hooks" this skips five characters and leaves "tools/hooks";
    // a root that already ends in a slash has no further separator to skip.
    const QString relative = hooksPath.mid(root.endsWith(u'/') ? root.size() : root.size() + 1);
    if (!paths.contains(relative))
        paths.append(relative);
    return paths;
}

std::optional<QString> gitHooksPath(const QString &folder, const std::optional<QString> &home) {
    QStringList files;
    if (const std::optional<QString> own = repositoryConfig(folder + QStringLiteral("/.git")))
        files.append(*own);
    if (home) {
        files.append(*home + QStringLiteral("/.gitconfig"));
        // An empty variable counts as unset and falls back to .config under the home folder.
        const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
        files.append((xdg.isEmpty() ? *home + QStringLiteral("/.config") : xdg) + QStringLiteral("/git/config"));
    }
    for (const QString &file : files) {
        const std::optional<QString> text = readSmallText(file);
        if (!text)
            continue;
        // Returning at the first value gives the files their precedence, so their order in the
        // list matters.
        if (std::optional<QString> value = hooksPathInConfig(*text)) {
            // Dropping just the tilde keeps the slash, so "~/hooks" becomes the home folder plus
            // "/hooks".
            if (home && value->startsWith(QLatin1String("~/")))
                value = *home + value->mid(1);
            return value;
        }
    }
    return std::nullopt;
}

std::optional<QString> hooksPathInConfig(const QString &text) {
    std::optional<QString> found;
    bool inCore = false;
    for (const QString &rawLine : textLines(text)) {
        QString line = rawLine.trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            if (close < 0)
                continue;
            // The whole header must equal "core" in any letter case, so a subsection such as [core
            // "x"] switches the section off.
            inCore = line.mid(1, close - 1).trimmed().toLower() == QLatin1String("core");
            // A setting may follow its header on the same line, as in `[core] hooksPath = x`.
            line = line.mid(close + 1).trimmed();
        }
        if (!inCore || line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || line.left(equals).trimmed().toLower() != QLatin1String("hookspath"))
            continue;
        const QString value = configValue(line.mid(equals + 1).trimmed());
        // A later value replaces an earlier one, but an empty one leaves it standing.
        if (!value.isEmpty())
            found = value;
    }
    return found;
}

std::optional<QString> repositoryConfig(const QString &dotGit) {
    const QFileInfo info(dotGit);
    if (info.isDir())
        return dotGit + QStringLiteral("/config");
    const std::optional<QString> text = readSmallText(dotGit);
    if (!text)
        return std::nullopt;
    std::optional<QString> gitFolder;
    for (const QString &line : textLines(*text)) {
        if (line.startsWith(QLatin1String("gitdir:"))) {
            // A relative target counts from the folder that holds the ".git" file, not from the
            // process's working folder.
            gitFolder = relativeTo(info.absolutePath(), line.mid(7).trimmed());
            break;
        }
    }
    if (!gitFolder)
        return std::nullopt;
    // A linked worktree keeps its shared configuration elsewhere: from ".git/worktrees/x", a
    // commondir of "../.." leads back to ".git", whose config is the one returned. Without a
    // readable commondir the pointed-to folder's own config is used.
    if (const std::optional<QString> common = readSmallText(*gitFolder + QStringLiteral("/commondir")))
        gitFolder = relativeTo(*gitFolder, common->trimmed());
    return normalizePath(*gitFolder + QStringLiteral("/config"));
}

}  // namespace pelto
