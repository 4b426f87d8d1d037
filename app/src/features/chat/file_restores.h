#pragma once
// What putting a chat's files back rests on, apart from the chat controller: the app-wide count of
// restores that views showing restore points watch, the check whether the disk holds a list of
// snapshots, and which running chats a restore would race.

#include <QObject>
#include <QSet>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "features/chat/chat_state.h"
#include "shared/models/file_snapshot.h"

namespace pelto {

// A counter every restore of files raises, wherever it was started. A view that shows whether a
// point is restored checks the disk again when it changes; it only grows.
class FilesRestored : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int value() const { return value_; }
    // Adds one and answers the value before.
    int restored();

signals:
    void changed(int value);

private:
    int value_ = 0;
};

// Whether every snapshotted file on disk holds its snapshot: an existing regular file whose text
// (read as UTF-8) equals the snapshot's, or a missing file for a snapshot without text. No for an
// empty list, at the first difference and on any failure to read (a folder, a pipe, no access). A
// file longer than its snapshot's text is answered no without being read. Blocks on the disk.
bool filesAreAsInSync(const std::vector<FileSnapshot> &snapshots);
// The same off the UI thread.
QCoro::Task<bool> filesAreAsIn(std::vector<FileSnapshot> snapshots);

// Same length, and the same path and text position by position.
bool sameSnapshots(const std::vector<FileSnapshot> &a, const std::vector<FileSnapshot> &b);

// The chats, in list order, that a restore of `paths` in the chat `id` (working in `folder`) must
// not race: every other running chat with a working folder that nests with `folder` (either way),
// or, when they do not nest, that holds one of the paths. Folders and paths are normalised and
// compared without regard to case, so a doubt counts as a conflict.
std::vector<ConversationPtr> runningChatsSharingFiles(const std::vector<ConversationPtr> &chats,
                                                      const std::optional<QString> &folder, const QString &id,
                                                      const std::function<bool(const QString &id)> &isRunning,
                                                      const QStringList &paths);

}  // namespace pelto
