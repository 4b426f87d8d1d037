/*
 * Writes changed chats to the store's folder and cleans up after them. writeChats makes the
 * folder, then passes the jobs one by one to a ChatWriter, which stores attachments, writes the
 * chat file by the cheapest route the earlier state allows, and reads the file's stamp. Failures
 * are collected per chat, while the set of stored digests is shared by all jobs of a batch.
 * finishSave deletes what is no longer needed and writes the index last.
 */
#include "features/chat/chat_file_saver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "features/chat/chat_file_io.h"
#include "features/chat/chat_file_names.h"
#include "features/chat/chat_record_writer.h"
#include "shared/core/atomic_write.h"
#include "shared/core/file_system_error.h"

namespace pelto {

namespace {

// Holds references only, so the folder and both digest sets must outlive it. `stored_` is the
// batch's own set: contents stored for one chat are not looked up again for the next.
class ChatWriter {
public:
    ChatWriter(const QString &folder, const DigestSet &known, DigestSet &stored)
        : folder_(folder), known_(known), stored_(stored) {}

    ChatSaveResult write(const ChatSaveJob &job) {
        const Conversation &chat = *job.chat;
        ChatSaveResult result;
        result.id = chat.id;
        const QByteArray metadata = toJsonBytes(chatMetadata(chat));
        if (chat.messagesLoaded) {
            // Attachments go before the messages, so a failure here throws before the chat file is
            // touched and no new record refers to contents that were not stored.
            result.entry.attachments = storeAttachments(chat);
            result.written = writeMessages(chat, job, metadata);
            // Set even when writeMessages found nothing to change and left the file alone.
            result.messagesWritten = true;
        } else {
            writeChatMetadata(folder_, chat.id, metadata, job.mayAppend);
            // The messages are not in memory to collect digests from, so the index entry's list is
            // carried over.
            result.entry.attachments = job.indexedDigests;
        }
        result.entry.conversation = chatMetadata(chat);
        // Taken after the write, so that the entry describes the file as this save left it.
        result.entry.stamp = fileStamp(chatFilePath(folder_, chat.id));
        return result;
    }

private:
    DigestSet storeAttachments(const Conversation &chat) {
        DigestSet digests = digestsOf(chat);
        forEachAttachment(chat.messages, [&](const Attachment &attachment) {
            const QString &digest = attachment.contentDigest();
            if (known_.contains(digest) || stored_.contains(digest))
                return;
            const QString path = attachmentPath(folder_, digest);
            // The name is the digest of the contents, so a file that is already there is not
            // written again.
            if (!QFileInfo::exists(path))
                writeBytesAtomicallySync(path, attachment.bytes());
            // Reached only once the file exists; after a failed write the digest stays out and a
            // later chat with the same attachment tries again.
            stored_.insert(digest);
        });
        return digests;
    }

    WrittenChat writeMessages(const Conversation &chat, const ChatSaveJob &job, const QByteArray &metadata) {
        const std::optional<WrittenChat> &earlier = job.earlier;
        const Conversation *before = earlier ? earlier->conversation.get() : nullptr;
        // Messages are compared by value; kept unreadable messages shift positions, so a chat with
        // them is written whole rather than compared.
        const bool comparable = before && before->unreadableMessages.empty() && chat.unreadableMessages.empty();
        // Messages both lists still share are equal without a look; the value test starts after them.
        std::size_t same = comparable ? chat.messages.sharedPrefix(before->messages) : 0;
        if (comparable)
            while (same < chat.messages.size() && same < before->messages.size() &&
                   chat.messages[same] == before->messages[same])
                ++same;
        // The earlier list may be empty because it was never encoded; its bytes are used by
        // position only when there is one for each earlier message.
        const bool reuse = comparable && earlier->messages.size() == before->messages.size();
        std::vector<QByteArray> encoded = storedMessageList(chat, [&](std::size_t i) {
            return reuse && i < same ? earlier->messages[i] : encodeStoredMessage(chat.messages[i]);
        });
        WrittenChat written{nullptr, std::move(encoded), metadata, std::nullopt};
        ChatFileWrite write{chatFilePath(folder_, chat.id), std::nullopt, std::nullopt, metadata, nullptr};
        // Without a comparable earlier state `change` stays empty, which makes writeChatFile write
        // the whole record.
        if (comparable) {
            const QByteArray earlierMetadata =
                earlier->metadata ? *earlier->metadata : toJsonBytes(chatMetadata(*before));
            const bool metadataSame = earlierMetadata == metadata;
            // Nothing differs, so the file is not touched and its known length, if any, carries
            // over.
            if (same == chat.messages.size() && same == before->messages.size() && metadataSame) {
                written.length = earlier->length;
                return written;
            }
            // With a, b, c before and a, b, d now, `same` is 2: the record keeps two messages and
            // adds d. If only c was removed, it keeps two and adds none.
            write.change = changeRecord(qsizetype(same), written.messages, qsizetype(same),
                                        metadataSame ? std::nullopt : std::optional<QByteArray>(metadata));
            // Guards the append: a file whose length differs from this was changed since, and
            // `from` might no longer fit its messages.
            write.expectedLength = earlier->length;
        }
        // Points into `written`, which therefore has to stay in place until writeChatFile returns.
        write.messages = &written.messages;
        written.length = writeChatFile(write).length;
        return written;
    }

    const QString &folder_;
    const DigestSet &known_;
    DigestSet &stored_;
};

}  // namespace

ChatSaveBatch writeChats(const QString &folder, const std::vector<ChatSaveJob> &jobs, const DigestSet &knownDigests) {
    ChatSaveBatch batch;
    try {
        if (!QDir().mkpath(folder))
            throw FileSystemError(QStringLiteral("create"), folder, QStringLiteral("the folder can't be made"));
    } catch (...) {
        // Without the folder no job is tried: the error is set while `done` and `failedIds` stay
        // empty.
        batch.error = std::current_exception();
        return batch;
    }
    ChatWriter writer(folder, knownDigests, batch.storedDigests);
    for (const ChatSaveJob &job : jobs) {
        try {
            ChatSaveResult result = writer.write(job);
            // writeMessages leaves the conversation null; it is filled in here from the job, so
            // that a later save can compare against it.
            if (result.written)
                result.written->conversation = job.chat;
            batch.done.push_back(std::move(result));
        } catch (...) {
            // Only the first failure is kept as the error, but each failed chat's id is listed.
            if (!batch.error)
                batch.error = std::current_exception();
            batch.failedIds.push_back(job.chat->id);
        }
    }
    return batch;
}

// A file that is already gone counts as deleted. The first one that can't be deleted throws and
// ends the cleanup, so the index is written only after all deletions went through.
void finishSave(const QString &folder, const SaveCleanup &cleanup) {
    for (const QString &path : cleanup.removedFiles)
        if (!QFile::remove(path) && QFileInfo::exists(path))
            throw FileSystemError(QStringLiteral("delete"), path, QStringLiteral("the file can't be deleted"));
    for (const QString &digest : cleanup.unusedAttachments) {
        const QString path = attachmentPath(folder, digest);
        if (!QFile::remove(path) && QFileInfo::exists(path))
            throw FileSystemError(QStringLiteral("delete"), path, QStringLiteral("the file can't be deleted"));
    }
    if (cleanup.index)
        writeBytesAtomicallySync(indexFilePath(folder), *cleanup.index);
}

}  // namespace pelto
