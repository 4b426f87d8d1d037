/*
 * Decides access by comparing paths in two forms, normalised as written and with links resolved.
 * The secrecy tests accept a hit on either form, whereas the folder test uses canonical paths on
 * both sides. The remaining functions give rule matching its spellings of a path and reject
 * folders too broad to be a project.
 */
#include "agent/permissions/path_access.h"

#include "agent/permissions/secret_paths.h"
#include "shared/core/file_paths.h"

namespace pelto {

bool isSecretPath(const QString &path) {
    const QString normal = normalizePath(path);
    return looksSecret(normal) || looksSecret(canonicalPath(normal));
}

bool needsAccessApproval(const QString &path, const std::optional<QString> &folder) {
    const QString normal = normalizePath(path);
    const QString canonical = canonicalPath(normal);
    if (looksSecret(normal) || looksSecret(canonical))
        return true;
    if (!folder)
        return false;
    return !isInsideFolder(canonical, canonicalPath(normalizePath(*folder)));
}

QString asWrittenUnder(const QString &realPath, const QString &folder, const QString &realFolder) {
    if (realFolder == folder || !isInsideFolder(realPath, realFolder))
        return realPath;
    // With realFolder "/data/p" and folder "/home/u/p", "/data/p/a.txt" keeps "/a.txt" and becomes
    // "/home/u/p/a.txt".
    return normalizePath(folder + u'/' + realPath.mid(realFolder.size()));
}

QStringList ruleForms(const QString &path, const std::optional<QString> &folder) {
    const QString normal = normalizePath(path);
    const QString real = canonicalPath(normal);
    QStringList forms{normal};
    if (!forms.contains(real))
        forms.append(real);
    if (folder) {
        const QString written = normalizePath(*folder);
        const QString underFolder = asWrittenUnder(real, written, canonicalPath(written));
        if (!forms.contains(underFolder))
            forms.append(underFolder);
    }
    return forms;
}

bool holdsHomeDirectory(const QString &folder, const std::optional<QString> &home) {
    // A home that is given but empty is not replaced from the environment; it makes the answer
    // false.
    const QString homeFolder = home.value_or(homeDirectory());
    if (homeFolder.isEmpty() || folder.isEmpty())
        return false;
    return isInsideFolder(normalizePath(homeFolder), normalizePath(folder));
}

std::optional<QString> projectFolderOf(const std::optional<QString> &folder, const std::optional<QString> &home) {
    if (!folder || holdsHomeDirectory(*folder, home))
        return std::nullopt;
    return folder;
}

}  // namespace pelto
