#pragma once
// The index of the conversation store: per chat its settings, the modification time and size its
// file had when the entry was made, and the attachments it refers to. It lets the chat list open
// without reading every chat file; an entry whose time or size no longer matches its file is
// made again from the file.

#include <QString>
#include <vector>

#include "features/chat/chat_file_io.h"
#include "features/chat/stored_attachments.h"
#include "shared/core/json.h"

namespace pelto {

struct IndexEntry {
    Json conversation;  // the chat's settings, as a whole record holds them without `messages`
    FileStamp stamp;
    DigestSet attachments;

    QString id() const;
    Json toJson() const;
    // Throws RecordFormatError.
    static IndexEntry fromJson(const Json &json);
    bool operator==(const IndexEntry &) const = default;
};

QByteArray encodeIndex(const std::vector<const IndexEntry *> &entries);

// An entry made by reading the chat file itself. Throws FileSystemError or ChatFileError.
IndexEntry indexChatFile(const QString &path);

struct IndexReading {
    std::vector<IndexEntry> entries;  // in the folder's listing order
    // Every chat file in the folder could be read. While one cannot, no attachment may be taken for
    // unused: the chat that refers to it is simply not known.
    bool complete = true;
};

// Whether reading the index may write it again: only the store's writer does.
enum class IndexUpdate { write, keep };

// Reads the index of the store in `folder`, makes the entries of changed, new or unindexed chat
// files again and, with IndexUpdate::write, rewrites the index when it changed. Synchronous, for a
// background worker. Throws FileSystemError when the folder cannot be listed or a chat file cannot
// be examined.
IndexReading readIndex(const QString &folder, IndexUpdate update);

// Deletes the files in the attachment folder that no entry refers to and that are not among the
// digests known to exist; a leftover temporary file goes with its base name. Logs what it cannot
// delete instead of failing: a sweep is housekeeping and never worth failing a load for.
void removeUnusedAttachments(const QString &folder, const DigestSet &referenced, const DigestSet &known);

}  // namespace pelto
