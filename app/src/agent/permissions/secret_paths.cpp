/*
 * Judges a path by its names alone, without looking at the disk. The path is split at "/" and
 * lower-cased, then compared with one table of credential folders and files; after that its last
 * name goes through the tests for env files, SSH private keys and key file endings, and the first
 * hit makes it secret. The same table also yields the home entries to hide from commands, so a new
 * row can affect both answers.
 */
#include "agent/permissions/secret_paths.h"

#include <QRegularExpression>

namespace pelto {

namespace {

const QStringList kSecretEndings = {".pem", ".key", ".p12", ".pfx", ".jks", ".keystore", ".ppk"};
// Compared with what follows the last dot, so ".env.local.example" counts as harmless while
// ".env.example.local" stays secret.
const QStringList kHarmlessEnvSuffixes = {"example", "sample", "template", "dist"};

// Whether `row` equals the names from `start` on, `length` of them.
bool runMatches(const QStringList &names, qsizetype start, const QStringList &row) {
    // Nothing here checks bounds: the caller must make sure that `start` plus the row's length
    // stays within `names`.
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (names[start + i] != row[i])
            return false;
    }
    return true;
}

// The table's paths split into names once: a search asks about every file of a project.
const std::vector<QStringList> &credentialRows() {
    static const std::vector<QStringList> rows = [] {
        std::vector<QStringList> split;
        for (const CredentialPath &credential : credentialPaths())
            split.push_back(QString::fromLatin1(credential.path).split(u'/'));
        return split;
    }();
    return rows;
}

bool matchesCredentialPath(const QStringList &names) {
    const std::vector<QStringList> &rows = credentialRows();
    for (size_t index = 0; index < rows.size(); ++index) {
        // Rows and table entries share an index, as credentialRows() splits the table in its own
        // order.
        const CredentialPath &credential = credentialPaths()[index];
        const QStringList &row = rows[index];
        if (row.size() > names.size())
            continue;
        // A file row is tested against the last names only: ".docker/config.json" is tried on
        // "/p/.docker/config.json" at 3 - 2 = 1 and matches, but a path that goes on below the
        // file does not.
        if (!credential.folder) {
            if (runMatches(names, names.size() - row.size(), row))
                return true;
            continue;
        }
        for (qsizetype start = 0; start + row.size() <= names.size(); ++start) {
            if (runMatches(names, start, row))
                return true;
        }
    }
    return false;
}

bool isSecretEnvFile(const QString &fileName) {
    if (fileName == QLatin1String(".env"))
        return true;
    if (!fileName.startsWith(QLatin1String(".env.")))
        return false;
    return !kHarmlessEnvSuffixes.contains(fileName.section(u'.', -1));
}

bool isPrivateKeyFile(const QString &fileName) {
    static const QRegularExpression keyName(QStringLiteral("^id_(rsa|dsa|ecdsa|ed25519)"));
    return fileName.startsWith(QLatin1String("id_")) && !fileName.endsWith(QLatin1String(".pub")) &&
           keyName.match(fileName).hasMatch();
}

bool hasSecretEnding(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot at index 0 would make the whole name the ending, so ".key" is not secret, while
    // "server.pem" has its dot at 6 and gives ".pem".
    return dot > 0 && kSecretEndings.contains(fileName.mid(dot));
}

}  // namespace

const std::vector<CredentialPath> &credentialPaths() {
    // Paths must be lower case and without a leading or trailing slash, because looksSecret()
    // lower-cases the names and drops empty ones before comparing.
    static const std::vector<CredentialPath> table = {
        {".ssh", true, true},
        {".gnupg", true, true},
        {".aws", true, true},
        {".azure", true, true},
        {".kube", true, true},
        {".password-store", true, true},
        {".config/gcloud", true, true},
        {".config/gh", true, true},
        {".config/pelto/keys.env", false, true},
        {".netrc", false, true},
        {".git-credentials", false, true},
        {".pgpass", false, true},
        {".pypirc", false, true},
        {".vault-token", false, true},
        {".npmrc", false, false},
        {".docker/config.json", false, false},
        {".my.cnf", false, false},
        {".terraformrc", false, false},
        {"credentials.tfrc.json", false, false},
        {".htpasswd", false, false},
        {".envrc", false, false},
    };
    return table;
}

const QStringList &hiddenHomePaths() {
    static const QStringList paths = [] {
        QStringList hidden;
        for (const CredentialPath &credential : credentialPaths()) {
            if (credential.hiddenFromCommands)
                hidden.append(QString::fromLatin1(credential.path));
        }
        return hidden;
    }();
    return paths;
}

bool looksSecret(const QString &path) {
    QStringList names = path.split(u'/', Qt::SkipEmptyParts);
    if (names.isEmpty())
        return false;
    for (QString &name : names)
        name = name.toLower();
    if (matchesCredentialPath(names))
        return true;
    const QString &fileName = names.last();
    return isSecretEnvFile(fileName) || isPrivateKeyFile(fileName) || hasSecretEnding(fileName);
}

}  // namespace pelto
