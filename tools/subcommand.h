#pragma once
// A subcommand of pelto-tools: a name, its arguments for the usage text, one line on what it
// prints, and the function that does it. A subcommand writes its result to standard output and
// reports a fault by throwing: UsageError for arguments it cannot use (exit code 2), any other
// AppError for a failure (exit code 1), each with one sentence that goes to standard error.

#include "shared/core/app_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pelto::tools_program {

struct Subcommand {
    const char *name;
    const char *arguments;
    const char *summary;
    void (*run)(const QStringList &arguments);
};

class UsageError : public AppError {
public:
    using AppError::AppError;
};

// `pelto-tools diff OLD NEW`: the line diff of two text files as a patch that `git apply` takes.
void diffSubcommand(const QStringList &arguments);

// Writes all of `bytes` to standard output; throws AppError when it cannot.
void writeOutput(const QByteArray &bytes);

}  // namespace pelto::tools_program
