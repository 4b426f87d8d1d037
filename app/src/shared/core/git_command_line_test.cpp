/*
 * Compares whole argument lists, so both the presence and the order of the guarding options are
 * fixed: configuration first, then the caller's global options and subcommand, then the options
 * for that subcommand, then the rest.
 */
#include "shared/core/git_command_line.h"

#include <gtest/gtest.h>

using pelto::GitHooks;

namespace {

// Expected at the front of each line, with or without hooks; a guard added to gitCommandLine must
// be added here in the same place.
const QStringList kGuards{"-c", "core.fsmonitor=false",          "-c", "submodule.recurse=false",
                          "-c", "fetch.recurseSubmodules=false", "-c", "diff.ignoreSubmodules=dirty"};
// Expected only with GitHooks::skip, so the commit case, which runs hooks, leaves it out.
const QStringList kNoHooks{"-c", "core.hooksPath=/dev/null"};

// "--version" has no subcommand, so the arguments follow the guards unchanged, while "ls-files"
// has one but gets no options of its own.
TEST(GitCommandLine, LaysTheGuardsInAroundTheSubcommand) {
    const struct {
        QStringList arguments;
        GitHooks hooks;
        QStringList expected;
    } cases[] = {
        {{"status", "-z"},
         GitHooks::skip,
         kGuards + kNoHooks + QStringList{"status", "--ignore-submodules=dirty", "-z"}},
        // Global options and their values are passed over, whatever they look like.
        {{"-c", "status.relativePaths=false", "--git-dir", "/x/diff", "--work-tree", "/y", "diff", "HEAD"},
         GitHooks::skip,
         kGuards + kNoHooks +
             QStringList{"-c", "status.relativePaths=false", "--git-dir", "/x/diff", "--work-tree", "/y", "diff",
                         "--ignore-submodules=dirty", "--no-ext-diff", "--no-textconv", "HEAD"}},
        {{"log", "--oneline"},
         GitHooks::skip,
         kGuards + kNoHooks + QStringList{"log", "--no-ext-diff", "--no-textconv", "--oneline"}},
        // A caller's own choice of how far to look into nested repositories stands.
        {{"status", "--ignore-submodules=none"},
         GitHooks::skip,
         kGuards + kNoHooks + QStringList{"status", "--ignore-submodules=none"}},
        {{"commit", "--file", "-"}, GitHooks::run, kGuards + QStringList{"commit", "--file", "-"}},
        {{"ls-files", "-z"}, GitHooks::skip, kGuards + kNoHooks + QStringList{"ls-files", "-z"}},
        {{"--version"}, GitHooks::skip, kGuards + kNoHooks + QStringList{"--version"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pelto::gitCommandLine(c.arguments, c.hooks), c.expected) << c.arguments.join(u' ').toStdString();
}

}  // namespace
