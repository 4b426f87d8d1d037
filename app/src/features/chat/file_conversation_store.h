#pragma once
// The conversation store on disk: one line-framed JSON file per chat, an index that lets the chat
// list open without reading them, and attachment contents kept once by digest. A save writes only
// the chats that changed, as an appended change record while that is cheap and safe, else as an
// atomic rewrite; every file operation and decode runs in a background worker, and the store's
// own tables are touched only on the thread that owns the store. Only one process writes a folder:
// a store that finds another writer there reads the chats but never changes them.

#include <QFuture>
#include <QString>
#include <map>
#include <optional>
#include <set>

#include "features/chat/chat_file_saver.h"
#include "features/chat/conversation_index.h"
#include "features/chat/conversation_store.h"
#include "features/chat/search_text_cache.h"
#include "features/chat/store_writer_lock.h"

namespace pelto {

// "<app data folder>/conversations"; none without an app data folder.
std::optional<QString> defaultConversationsFolder();

// A writing store takes the folder's writer lock when it loads an existing folder, else at its first
// save. A reading store never takes it and never writes, not even the index or the damaged lines it
// would keep, so it can run beside the writer.
enum class StoreAccess { write, read };

class FileConversationStore : public ConversationStore {
public:
    // Without a folder nothing is kept: the store loads no chats and saves none.
    explicit FileConversationStore(std::optional<QString> folder, StoreAccess access = StoreAccess::write,
                                   qsizetype searchLimit = SearchTextCache::defaultLimit);

    QCoro::Task<std::vector<ConversationPtr>> load() override;
    // Two requests for the same chat while its file is being read share that one read.
    QCoro::Task<ConversationPtr> loadMessages(ConversationPtr conversation) override;
    QCoro::Task<void> save(std::vector<ConversationPtr> conversations,
                           MissingChats missing = MissingChats::remove) override;
    QCoro::Task<std::map<QString, SearchSnippet>> search(QString query, std::vector<QString> ids) override;

    const std::optional<QString> &folder() const { return folder_; }
    bool indexLoaded() const { return indexLoaded_; }
    // Another process was writing the folder when this store looked: it stays a reader for its
    // whole life, and its saves fail with ConversationStoreBusyError. Taking over later would save
    // a list read before the other writer's last saves, undoing them.
    bool writeRefused() const { return writeRefused_; }
    const SearchTextCache &searchTexts() const { return searchTexts_; }

private:
    // Takes the writer lock, or learns that another process holds it. Throws when the lock file
    // can't be made.
    QCoro::Task<void> claimWriter();
    bool mayWrite() const { return access_ == StoreAccess::write && !writeRefused_; }
    QCoro::Task<ConversationPtr> readMessages(ConversationPtr conversation);
    std::vector<ChatSaveJob> saveJobs(const std::vector<ConversationPtr> &conversations, std::set<QString> &seen);
    // Takes the written chats into the tables; gives the digests that may have lost their last user.
    DigestSet applySaved(ChatSaveBatch &batch, bool &indexChanged);
    std::vector<QString> unusedDigests(const DigestSet &candidates) const;

    std::optional<QString> folder_;
    StoreAccess access_;
    std::shared_ptr<const StoreWriterLock> writer_;
    bool writeRefused_ = false;
    std::map<QString, ConversationPtr> known_;
    std::map<QString, IndexEntry> index_;
    DigestSet knownDigests_;
    std::map<QString, WrittenChat> written_;
    std::set<QString> beingWritten_;
    SearchTextCache searchTexts_;
    bool indexLoaded_ = false;
    // False while some chat file could not be read: the attachments it refers to are unknown.
    bool indexComplete_ = true;
    std::map<QString, QFuture<ConversationPtr>> reading_;
};

}  // namespace pelto
