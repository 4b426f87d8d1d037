#include "agent/permissions/secret_paths.h"

#include <QStringList>
#include <array>

#include "shared/core/file_paths.h"

namespace pelto::permissions {

namespace {

// Folders whose whole content is credentials.
constexpr std::array<const char16_t *, 8> credentialFolders = {
    u".ssh", u".gnupg", u".aws", u".azure", u".kube", u".password-store", u".config/gcloud", u".config/gh",
};

// Files that hold credentials wherever they lie.
constexpr std::array<const char16_t *, 13> credentialFiles = {
    u".config/pelto/keys.env",
    u".netrc",
    u".git-credentials",
    u".pgpass",
    u".pypirc",
    u".vault-token",
    u".npmrc",
    u".docker/config.json",
    u".my.cnf",
    u".terraformrc",
    u"credentials.tfrc.json",
    u".htpasswd",
    u".envrc",
};

constexpr std::array<const char16_t *, 7> keyFileEndings = {
    u".pem", u".key", u".p12", u".pfx", u".jks", u".keystore", u".ppk",
};

// Whether `relative` appears in the path as whole segments, anywhere: the path is the entry itself
// or lies below it.
bool containsSegments(const QString &path, const QString &relative) {
    return (u'/' + path + u'/').contains(u'/' + relative + u'/');
}

bool isEnvFile(const QString &name) {
    if (name == QLatin1String(".env"))
        return true;
    if (!name.startsWith(QLatin1String(".env.")))
        return false;
    const QString last = name.section(u'.', -1);
    return last != QLatin1String("example") && last != QLatin1String("sample") && last != QLatin1String("template") &&
           last != QLatin1String("dist");
}

bool isPrivateSshKey(const QString &name) {
    for (const char *kind : {"id_rsa", "id_dsa", "id_ecdsa", "id_ed25519"})
        if (name.startsWith(QLatin1String(kind)))
            return !name.endsWith(QLatin1String(".pub"));
    return false;
}

}  // namespace

bool looksSecret(const QString &path) {
    for (const char16_t *folder : credentialFolders)
        if (containsSegments(path, QString::fromUtf16(folder)))
            return true;
    for (const char16_t *file : credentialFiles)
        if (containsSegments(path, QString::fromUtf16(file)))
            return true;
    const QString name = path.section(u'/', -1).toLower();
    if (isEnvFile(name) || isPrivateSshKey(name))
        return true;
    for (const char16_t *ending : keyFileEndings)
        if (name.endsWith(QString::fromUtf16(ending)))
            return true;
    return false;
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

}  // namespace pelto::permissions
