// Saving the chat list: which chats changed, writing them in a worker, and taking the outcome into
// the store's tables before removed chats and unused attachments go and the index is written.
#include <QFileInfo>

#include "features/chat/chat_file_names.h"
#include "features/chat/chat_record_writer.h"
#include "features/chat/file_conversation_store.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

namespace {

// A save of many large chats is slow on a slow disk, but a writer that is given up on keeps writing
// while the next save starts, so the limit is far beyond any real save.
constexpr std::chrono::milliseconds saveTimeLimit{600'000};

}  // namespace

std::vector<ChatSaveJob> FileConversationStore::saveJobs(const std::vector<ConversationPtr> &conversations,
                                                         std::set<QString> &seen) {
    std::vector<ChatSaveJob> jobs;
    for (const ConversationPtr &chat : conversations) {
        seen.insert(chat->id);
        const auto known = known_.find(chat->id);
        if (known != known_.end() && known->second == chat)
            continue;
        ChatSaveJob job;
        job.chat = chat;
        const bool failedBefore = beingWritten_.contains(chat->id);
        if (chat->messagesLoaded) {
            if (failedBefore) {
                // The file's state is unknown after a failed write: it is written whole.
            } else if (const auto last = written_.find(chat->id); last != written_.end()) {
                // Handed over rather than copied: a long chat's encoded messages are many, and the
                // outcome of this save replaces them anyway (or leaves the file to be written whole).
                job.earlier = std::move(last->second);
                written_.erase(last);
            } else if (known != known_.end() && known->second->messagesLoaded) {
                job.earlier = WrittenChat{known->second, {}, std::nullopt, std::nullopt};
            }
        } else {
            job.mayAppend = !failedBefore;
            if (const auto entry = index_.find(chat->id); entry != index_.end())
                job.indexedDigests = entry->second.attachments;
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

DigestSet FileConversationStore::applySaved(ChatSaveBatch &batch, bool &indexChanged) {
    DigestSet mayBeUnused;
    for (ChatSaveResult &result : batch.done) {
        if (result.messagesWritten) {
            searchTexts_.remove(result.id);
            known_.insert_or_assign(result.id, result.written->conversation);
            written_.insert_or_assign(result.id, std::move(*result.written));
        } else {
            written_.erase(result.id);
        }
        beingWritten_.erase(result.id);
        const auto old = index_.find(result.id);
        if (old == index_.end()) {
            indexChanged = true;
        } else {
            if (old->second.conversation != result.entry.conversation ||
                old->second.attachments != result.entry.attachments)
                indexChanged = true;
            for (const QString &digest : old->second.attachments)
                if (!result.entry.attachments.contains(digest))
                    mayBeUnused.insert(digest);
        }
        index_.insert_or_assign(result.id, result.entry);
    }
    knownDigests_.insert(batch.storedDigests.begin(), batch.storedDigests.end());
    return mayBeUnused;
}

std::vector<QString> FileConversationStore::unusedDigests(const DigestSet &candidates) const {
    std::vector<QString> unused;
    // While some chat file can't be read, what it refers to is unknown, so nothing counts as unused.
    if (candidates.empty() || !indexLoaded_ || !indexComplete_)
        return unused;
    DigestSet used;
    for (const auto &[id, entry] : index_)
        used.insert(entry.attachments.begin(), entry.attachments.end());
    for (const QString &digest : candidates)
        if (!used.contains(digest))
            unused.push_back(digest);
    return unused;
}

QCoro::Task<void> FileConversationStore::save(std::vector<ConversationPtr> conversations, MissingChats missing) {
    if (!folder_)
        co_return;
    const QString folder = *folder_;
    if (access_ == StoreAccess::read)
        throw AppError(QStringLiteral("This conversation store was opened for reading only."));
    if (!writer_ && !writeRefused_) {
        QCoro::Task<void> claiming = claimWriter();
        co_await claiming;
    }
    if (writeRefused_)
        throw ConversationStoreBusyError(folder);
    std::set<QString> seen;
    std::vector<ChatSaveJob> jobs = saveJobs(conversations, seen);
    bool indexChanged = false;
    DigestSet mayBeUnused;
    if (!jobs.empty() || !QFileInfo(folder).isDir()) {
        for (const ChatSaveJob &job : jobs)
            if (!job.chat->messagesLoaded)
                written_.erase(job.chat->id);
        const DigestSet known = knownDigests_;
        std::function<ChatSaveBatch(const StopToken &)> work =
            [folder, jobs = std::move(jobs), known](const StopToken &) { return writeChats(folder, jobs, known); };
        QCoro::Task<ChatSaveBatch> writing = runStoppable<ChatSaveBatch>(std::move(work), std::nullopt, saveTimeLimit);
        ChatSaveBatch batch = co_await writing;
        mayBeUnused = applySaved(batch, indexChanged);
        if (batch.error) {
            for (const QString &id : batch.failedIds) {
                beingWritten_.insert(id);
                written_.erase(id);
            }
            std::rethrow_exception(batch.error);
        }
    }

    SaveCleanup cleanup;
    for (auto it = known_.begin(); it != known_.end();) {
        const QString id = it->first;
        if (seen.contains(id) || missing == MissingChats::keep) {
            ++it;
            continue;
        }
        cleanup.removedFiles.push_back(chatFilePath(folder, id));
        it = known_.erase(it);
        searchTexts_.remove(id);
        written_.erase(id);
        beingWritten_.erase(id);
        if (const auto entry = index_.find(id); entry != index_.end()) {
            mayBeUnused.insert(entry->second.attachments.begin(), entry->second.attachments.end());
            index_.erase(entry);
            indexChanged = true;
        }
    }
    if (indexLoaded_) {
        cleanup.unusedAttachments = unusedDigests(mayBeUnused);
        for (const QString &digest : cleanup.unusedAttachments)
            knownDigests_.erase(digest);
        if (indexChanged) {
            std::vector<const IndexEntry *> entries;
            entries.reserve(index_.size());
            for (const auto &[id, entry] : index_)
                entries.push_back(&entry);
            cleanup.index = encodeIndex(entries);
        }
    }
    if (cleanup.removedFiles.empty() && cleanup.unusedAttachments.empty() && !cleanup.index)
        co_return;
    std::function<bool(const StopToken &)> finishing = [folder, cleanup = std::move(cleanup)](const StopToken &) {
        finishSave(folder, cleanup);
        return true;
    };
    QCoro::Task<bool> finished = runStoppable<bool>(std::move(finishing), std::nullopt, saveTimeLimit);
    co_await finished;
}

}  // namespace pelto
