#pragma once
// Which paths name credentials or secrets, and which paths an agent must ask before touching. The
// command rules, the path checks and the readers of referenced files all ask the same two
// questions, so a key file is treated alike whether a tool reads it or a command names it.

#include <QString>
#include <optional>

namespace pelto::permissions {

// True when the path lies in a credential folder (".ssh", ".aws", ...), is a credential file
// (".netrc", ".git-credentials", ...), an ".env" file other than an example or template copy, a
// private SSH key, or a key or certificate file (".pem", ".p12", ...). Pure text; never fails.
bool looksSecret(const QString &path);

// True when the normalised path or its canonical form looks secret, or when a folder is given and
// the canonical path does not lie inside the folder's canonical path.
bool needsAccessApproval(const QString &path, const std::optional<QString> &folder);

}  // namespace pelto::permissions
