#pragma once
// Whether a path names a credential or secret file: inside a credential folder (.ssh, .aws, ...),
// a credential file (.netrc, .git-credentials, ...), an environment file other than an example or
// template copy, a private SSH key, or a key or certificate file. The search tools leave such files
// out of a project-wide search; naming one directly is the permission checks' business.

#include <QString>

namespace pelto::tools {

// Pure text: the names of `path` are compared in lower case, wherever the path lies.
bool looksSecret(const QString &path);

}  // namespace pelto::tools
