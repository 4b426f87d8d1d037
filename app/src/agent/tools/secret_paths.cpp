/*
 * Decides from the text of a path alone whether it points at a credential. The path is put in
 * lower case first; then a path with no dot-led name has just its last name tested, while any
 * other is split into names and held against a table of credential paths. Both ways end in the
 * same tests for private key names and key file endings. The disk is never consulted, so a link is
 * judged by the name given and not by where it leads.
 */
#include "agent/tools/secret_paths.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <vector>

namespace pelto::tools {

namespace {

struct CredentialPath {
    const char *path;
    bool folder;  // matches anywhere, the folder and what lies inside it; else only the last names
};

// Rows are compared with a lowered path, so they must be in lower case themselves. A new row
// without a leading dot also needs its own test in the short way through `looksSecret`, as
// `credentials.tfrc.json` has.
constexpr std::array credentialPaths{
    CredentialPath{".ssh", true},
    CredentialPath{".gnupg", true},
    CredentialPath{".aws", true},
    CredentialPath{".azure", true},
    CredentialPath{".kube", true},
    CredentialPath{".password-store", true},
    CredentialPath{".config/gcloud", true},
    CredentialPath{".config/gh", true},
    CredentialPath{".config/pelto/keys.env", false},
    CredentialPath{".netrc", false},
    CredentialPath{".git-credentials", false},
    CredentialPath{".pgpass", false},
    CredentialPath{".pypirc", false},
    CredentialPath{".vault-token", false},
    CredentialPath{".npmrc", false},
    CredentialPath{".docker/config.json", false},
    CredentialPath{".my.cnf", false},
    CredentialPath{".terraformrc", false},
    CredentialPath{"credentials.tfrc.json", false},
    CredentialPath{".htpasswd", false},
    CredentialPath{".envrc", false},
};

// There is no bounds check here: the caller must make sure that `at + run.size()` is at most
// `names.size()`.
bool runAt(const QStringList &names, const QStringList &run, qsizetype at) {
    for (qsizetype i = 0; i < run.size(); ++i) {
        if (names[at + i] != run[i])
            return false;
    }
    return true;
}

// The rows split into names once: a project-wide search asks about every file.
const std::vector<QStringList> &credentialRuns() {
    static const std::vector<QStringList> runs = [] {
        std::vector<QStringList> split;
        for (const CredentialPath &credential : credentialPaths)
            split.push_back(QString::fromLatin1(credential.path).split(u'/'));
        return split;
    }();
    return runs;
}

// For example, the folder row `.config/gh` matches `home/u/.config/gh/hosts.yml` at index 2, while
// the file row `.docker/config.json` matches only when those are the last two names.
bool matchesCredentialPath(const QStringList &names, const QStringList &run, const CredentialPath &credential) {
    if (run.size() > names.size())
        return false;
    if (!credential.folder)
        return runAt(names, run, names.size() - run.size());
    // The `<=` lets a run end on the last name, so the folder itself matches as well as what lies
    // in it.
    for (qsizetype at = 0; at + run.size() <= names.size(); ++at) {
        if (runAt(names, run, at))
            return true;
    }
    return false;
}

bool secretEnvironmentFile(const QString &name) {
    if (name == QStringLiteral(".env"))
        return true;
    if (!name.startsWith(QStringLiteral(".env.")))
        return false;
    // Only the part after the last dot counts: `.env.local.example` is let through,
    // `.env.example.local` is secret.
    const QString last = name.sliced(name.lastIndexOf(u'.') + 1);
    return last != QStringLiteral("example") && last != QStringLiteral("sample") &&
           last != QStringLiteral("template") && last != QStringLiteral("dist");
}

bool privateKeyName(const QString &name) {
    static const std::array kinds{"id_rsa", "id_dsa", "id_ecdsa", "id_ed25519"};
    // A prefix is enough, so `id_rsa_work` and `id_rsa.bak` count as keys too; only the public
    // half, ending in `.pub`, is let off.
    return !name.endsWith(QStringLiteral(".pub")) && std::any_of(kinds.begin(), kinds.end(), [&name](const char *kind) {
        return name.startsWith(QLatin1String(kind));
    });
}

bool secretEnding(const QString &name) {
    static const std::array endings{".pem", ".key", ".p12", ".pfx", ".jks", ".keystore", ".ppk"};
    const qsizetype dot = name.lastIndexOf(u'.');
    // Covers a name without a dot (-1) and one whose only dot leads it (0), so a file called just
    // `.pem` has no ending here.
    if (dot < 1)
        return false;
    const QStringView ending = QStringView(name).sliced(dot);
    return std::any_of(endings.begin(), endings.end(),
                       [ending](const char *candidate) { return ending == QLatin1String(candidate); });
}

}  // namespace

bool looksSecret(const QString &path) {
    const QString lower = path.toLower();
    // Every credential row but one, and every environment file, has a name starting with ".": a
    // path without such a name needs only the tests of its file name, without being split.
    if (!lower.startsWith(u'.') && !lower.contains(QStringLiteral("/."))) {
        const QString name = lower.sliced(lower.lastIndexOf(u'/') + 1);
        return name == QStringLiteral("credentials.tfrc.json") || privateKeyName(name) || secretEnding(name);
    }
    QStringList names = lower.split(u'/', Qt::SkipEmptyParts);
    if (names.isEmpty())
        return false;
    const std::vector<QStringList> &runs = credentialRuns();
    // The index pairs each split run with its row, which holds the `folder` flag, so
    // `credentialRuns` must keep the table's order.
    for (size_t i = 0; i < credentialPaths.size(); ++i) {
        if (matchesCredentialPath(names, runs[i], credentialPaths[i]))
            return true;
    }
    const QString &name = names.last();
    return secretEnvironmentFile(name) || privateKeyName(name) || secretEnding(name);
}

}  // namespace pelto::tools
