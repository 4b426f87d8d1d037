#pragma once
// One subcommand of pelto-tools: a name, its arguments for the usage text, one line on what it
// prints, and the function that does it. A subcommand's file registers it with a namespace-scope
// `RegisterSubcommand` object, so adding one never touches a shared table.
//
// A subcommand writes its result to standard output and returns its exit code (0 done, 1 failed,
// 2 wrong usage), or reports a fault by throwing: UsageError for arguments it cannot use (exit code
// 2), any other AppError for a failure (exit code 1), each with one sentence for standard error.

#include <QByteArray>
#include <QStringList>
#include <vector>

#include "shared/core/app_error.h"

namespace pelto::tools_program {

struct Subcommand {
    const char *name;
    const char *usage;    // the arguments after the name, e.g. "OLD NEW"
    const char *summary;  // one line for the usage text
    int (*run)(const QStringList &arguments);
};

class UsageError : public AppError {
public:
    using AppError::AppError;
};

// Every registered subcommand, in name order.
const std::vector<Subcommand> &subcommands();

struct RegisterSubcommand {
    explicit RegisterSubcommand(const Subcommand &subcommand);
};

// Exit code for wrong usage, after printing the subcommand's usage line to standard error.
int usageError(const Subcommand &subcommand);

// Writes all of `bytes` to standard output; throws AppError when it cannot.
void writeOutput(const QByteArray &bytes);

}  // namespace pelto::tools_program
