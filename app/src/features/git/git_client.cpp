/*
 * Constructs the client around its single runner.
 */
#include "features/git/git_client.h"

namespace pelto {

// Both parameters are moved from, so use runner_ afterwards.
GitClient::GitClient(QString program, GitEnvironmentSource extraEnvironment)
    : runner_(std::move(program), std::move(extraEnvironment)) {}

}  // namespace pelto
