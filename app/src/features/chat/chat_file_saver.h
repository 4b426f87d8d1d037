#pragma once
// The writing half of a save, run whole in one background worker: for each changed chat it stores
// new attachment contents, encodes the messages (reusing the bytes of those unchanged since the
// last write) and appends a change record or rewrites the file. Only plain values and immutable
// chats cross; the store applies the outcome to its own tables afterwards.

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>
#include <vector>

#include "features/chat/chat_state.h"
#include "features/chat/conversation_index.h"

namespace pelto {

// What the store last wrote of a chat, or read: the chat, its encoded message list in file order
// (empty when not encoded yet), the metadata bytes and the file's length after the write (none
// when unknown).
struct WrittenChat {
    ConversationPtr conversation;
    std::vector<QByteArray> messages;
    std::optional<QByteArray> metadata;
    std::optional<qint64> length;
};

struct ChatSaveJob {
    ConversationPtr chat;
    // For a chat with its messages: the state its file is known to hold, when one is known and its
    // last write did not fail.
    std::optional<WrittenChat> earlier;
    // For a chat without its messages: the file may take an appended record, and the attachments
    // its index entry lists.
    bool mayAppend = true;
    DigestSet indexedDigests;
};

struct ChatSaveResult {
    QString id;
    std::optional<WrittenChat> written;  // none for a chat written without its messages
    IndexEntry entry;
    bool messagesWritten = false;
};

struct ChatSaveBatch {
    std::vector<ChatSaveResult> done;  // in job order, without those that failed
    DigestSet storedDigests;           // attachment contents now known to be on the disk
    std::exception_ptr error;          // the failure of the first job that failed
    std::vector<QString> failedIds;
};

// A chat that fails doesn't stop the others: one file that can no longer be written must not keep
// every chat after it in the list from being saved.
ChatSaveBatch writeChats(const QString &folder, const std::vector<ChatSaveJob> &jobs, const DigestSet &knownDigests);

// The tail of a save: files of removed chats, attachments nothing refers to any more, and the index.
struct SaveCleanup {
    std::vector<QString> removedFiles;
    std::vector<QString> unusedAttachments;
    std::optional<QByteArray> index;
};
void finishSave(const QString &folder, const SaveCleanup &cleanup);

}  // namespace pelto
