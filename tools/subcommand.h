#pragma once
// One subcommand of pelto-tools. A subcommand's file registers it with a namespace-scope
// `RegisterSubcommand` object, so adding one never touches a shared table.

#include <QStringList>
#include <vector>

namespace pelto::tools {

struct Subcommand {
    const char *name;
    const char *usage;    // the arguments after the name, e.g. "OLD NEW"
    const char *summary;  // one line for the usage text
    // Runs with the arguments after the name. Returns the exit code: 0 done, 1 failed (an error
    // sentence went to standard error), 2 wrong usage.
    int (*run)(const QStringList &arguments);
};

// Every registered subcommand, in name order.
const std::vector<Subcommand> &subcommands();

struct RegisterSubcommand {
    explicit RegisterSubcommand(const Subcommand &subcommand);
};

// Exit code for wrong usage, after printing the subcommand's usage line to standard error.
int usageError(const Subcommand &subcommand);

}  // namespace pelto::tools
