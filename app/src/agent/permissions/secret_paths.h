#pragma once
// Which paths hold credentials: the fixed table of credential files and folders that tools live
// with in a home folder, and the name patterns of secret files (.env files, private keys,
// certificates). The permission checks ask before the agent reads such a path, and the command
// sandbox hides the home folder's credentials from commands.

#include <QString>
#include <QStringList>
#include <vector>

namespace pelto {

// One credential file or folder, relative to the home folder.
struct CredentialPath {
    const char *path;         // "/" between names
    bool folder;              // its contents count too
    bool hiddenFromCommands;  // kept from sandboxed commands
};

// The table, in order.
const std::vector<CredentialPath> &credentialPaths();

// The paths of the rows hidden from commands, in table order.
const QStringList &hiddenHomePaths();

// Whether the path names a credential or secret file, wherever it lies: letter case is ignored,
// and a credential folder counts at any depth (an .ssh folder copied into a project too).
bool looksSecret(const QString &path);

}  // namespace pelto
