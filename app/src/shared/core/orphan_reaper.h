#pragma once
// The app as the reaper of what its commands leave behind. A command can start a process that
// leaves the command's process group and session and whose parent then ends, like
// `(setsid sleep 300 &)`. Such an orphan would go to the system's reaper, out of sight, and outlive
// the command's time limit. Once the app is a child subreaper the orphans of its descendants
// become its own children instead, where ending a command's process tree can find them.
//
// Adopted children must also be reaped when they end. Only those nobody else will reap are: not a
// child a ChildProcess started and reaps itself (they are claimed below), and not one in the
// app's own process group, where the children of Qt's process class and other libraries stay.

#include <mutex>
#include <sys/types.h>
#include <vector>

namespace pelto {

// Makes this process a child subreaper and reaps ended orphans now and then on the calling
// thread's event loop. Call once, early, from the thread that runs the app's event loop.
void adoptOrphans();
bool adoptsOrphans();

// Reaps the adopted children that have ended. Never blocks.
void reapEndedOrphans();

// The living children of this process that it did not start itself as far as can be told: outside
// its process group and not claimed.
std::vector<pid_t> adoptedChildren();

// Children whose starter reaps them. The lock is held from before such a child is started until
// it is claimed, so that no reaping in between takes it.
std::mutex &childClaimsMutex();
void claimChild(pid_t pid);  // with childClaimsMutex() held
void releaseChild(pid_t pid);

}  // namespace pelto
