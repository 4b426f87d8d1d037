#include "shared/core/git_command_line.h"

#include <algorithm>

namespace pelto {

namespace {

// Global options whose value is the next argument.
bool takesValue(const QString &option) {
    static const QStringList options{QStringLiteral("-c"),          QStringLiteral("-C"),
                                     QStringLiteral("--git-dir"),   QStringLiteral("--work-tree"),
                                     QStringLiteral("--namespace"), QStringLiteral("--super-prefix"),
                                     QStringLiteral("--config-env")};
    return options.contains(option);
}

// A nested repository's work tree is only looked into by starting git inside it, which then reads
// that repository's configuration and runs its filters and monitor. "dirty" keeps the check of
// which commit it is at, which git reads without starting anything. The option, unlike the
// configuration below, also outranks a .gitmodules file that asks for the full check.
QStringList subcommandOptions(const QString &subcommand, const QStringList &given) {
    QStringList options;
    static const QStringList comparingWorkTree{QStringLiteral("status"), QStringLiteral("diff"),
                                               QStringLiteral("diff-files"), QStringLiteral("diff-index")};
    const bool chosen = std::any_of(given.begin(), given.end(), [](const QString &argument) {
        return argument.startsWith(QLatin1String("--ignore-submodules"));
    });
    if (comparingWorkTree.contains(subcommand) && !chosen)
        options.append(QStringLiteral("--ignore-submodules=dirty"));
    static const QStringList showingPatches{QStringLiteral("diff"), QStringLiteral("log"), QStringLiteral("show")};
    if (showingPatches.contains(subcommand))
        options << QStringLiteral("--no-ext-diff") << QStringLiteral("--no-textconv");
    return options;
}

}  // namespace

qsizetype gitSubcommandIndex(const QStringList &arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (!argument.startsWith(u'-'))
            return i;
        if (takesValue(argument))
            ++i;
    }
    return -1;
}

QStringList gitCommandLine(const QStringList &arguments, GitHooks hooks) {
    QStringList line{QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"),
                     QStringLiteral("-c"), QStringLiteral("submodule.recurse=false"),
                     QStringLiteral("-c"), QStringLiteral("fetch.recurseSubmodules=false"),
                     QStringLiteral("-c"), QStringLiteral("diff.ignoreSubmodules=dirty")};
    if (hooks == GitHooks::skip)
        line << QStringLiteral("-c") << QStringLiteral("core.hooksPath=/dev/null");
    const qsizetype subcommand = gitSubcommandIndex(arguments);
    if (subcommand < 0)
        return line + arguments;
    line += arguments.mid(0, subcommand + 1);
    line += subcommandOptions(arguments.at(subcommand), arguments.mid(subcommand + 1));
    line += arguments.mid(subcommand + 1);
    return line;
}

}  // namespace pelto
