#pragma once
// The arguments of the bubblewrap program for one sandbox, and the empty files it will create as
// mount points while a command runs. Every namespace is unshared (the network stays shared only
// when the sandbox allows it), /proc and /dev are fresh, capabilities are dropped, the variables
// that name the session's sockets are dropped and the command runs in a new session that dies with
// the app. Of the host's root it sees only the system's folders and the folders to read, all
// read-only, and temporary folders of its own. The writable roots are bound writable on top; the
// protected paths are bound read-only over them, and the folders leading to them are bound onto
// themselves so they cannot be renamed away and replaced. Hidden paths are covered last, so they
// stay hidden inside the roots too.

#include <QString>
#include <QStringList>

namespace pelto {

struct CommandSandbox;

// The walk from each protected path up to its writable root, looked at without following links.
struct AncestorGuards {
    QStringList cutOff;            // protected paths whose parent chain is broken
    QStringList unmovableFolders;  // existing folders on the way, shortest first
    QStringList fixedFiles;        // existing parents that are not folders (a worktree's .git file)
    QStringList missingParents;    // parents that do not exist or are placeholders
};

AncestorGuards ancestorGuards(const CommandSandbox &sandbox);

struct BubblewrapPlan {
    QStringList arguments;     // everything before "--"
    QStringList placeholders;  // paths bwrap creates as empty read-only files, in order
};

BubblewrapPlan bubblewrapPlan(const CommandSandbox &sandbox);

}  // namespace pelto
