#pragma once
// A note of the empty placeholder files the sandbox program may be creating in projects right now,
// kept in the app's data folder, one file per running app. The placeholders are removed when a
// sandboxed command ends; an app that is killed meanwhile leaves them behind, and an empty ".git"
// file breaks every git command in that project. The next start removes what a dead app noted and
// is still an empty read-only file, and so never a file someone wrote since.

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace pelto {

// Notes `paths` as this app's placeholders in use, replacing the earlier note; an empty list
// removes the note. Completes once the note is on disk (or could not be written, which is logged),
// off the calling thread. Of notes written at once, the one asked for last stays.
QCoro::Task<void> notePlaceholdersInUse(QStringList paths);

// Removes the placeholders that apps no longer running noted, and their notes. Returns at once;
// the work runs off the calling thread.
void removeLeftoverPlaceholders();

// The same, done on this thread, for `recordsFolder`.
void removeLeftoverPlaceholdersIn(const QString &recordsFolder);

// The folder of the notes in the app's data folder; empty without one.
QString placeholderRecordsFolder();

}  // namespace pelto
