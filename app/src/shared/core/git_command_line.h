#pragma once
// The arguments every git run of the app itself starts with. Agent commands may write almost
// anything inside a project: a repository nested in it with a configuration of their choosing, a
// .gitmodules file, the index. Git would run the programs such files name (a file-system monitor,
// clean filters, hooks) on the host the next time the app looks at the project, outside any
// sandbox. So the app's runs never step into nested repositories' work trees, never ask a
// file-system monitor, never run hooks unless the user commits or pushes, and never hand diffs to
// outside programs.

#include <QStringList>

namespace pelto {

enum class GitHooks { skip, run };

// `arguments` (git's global options, then a subcommand and its own arguments) with the guarding
// options laid in: configuration before them, and per subcommand the options git only takes
// there, right after the subcommand.
QStringList gitCommandLine(const QStringList &arguments, GitHooks hooks = GitHooks::skip);

// The position of the subcommand in `arguments`, past git's global options; -1 without one.
qsizetype gitSubcommandIndex(const QStringList &arguments);

}  // namespace pelto
