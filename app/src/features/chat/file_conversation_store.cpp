#include "features/chat/file_conversation_store.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>
#include <qcoro/qcorofuture.h>

#include "features/chat/chat_file_io.h"
#include "features/chat/chat_file_names.h"
#include "features/chat/chat_file_reader.h"
#include "features/chat/chat_file_search_text.h"
#include "features/chat/stored_attachments.h"
#include "shared/core/app_log.h"
#include "shared/core/parallel_for.h"
#include "shared/core/stoppable_worker.h"
#include "shared/storage/app_data_folder.h"

namespace pelto {

namespace {

// Reading a very large chat or index takes seconds, never minutes.
constexpr std::chrono::milliseconds readTimeLimit{120'000};

struct LoadedIndex {
    std::vector<Conversation> chats;
    std::vector<IndexEntry> entries;  // one per chat, in the same order
    bool complete = true;
};

LoadedIndex loadIndex(const QString &folder, IndexUpdate update) {
    IndexReading reading = readIndex(folder, update);
    LoadedIndex loaded;
    loaded.complete = reading.complete;
    // Reserved, as moving thousands of chats to a grown list costs more than reading them.
    loaded.chats.reserve(reading.entries.size());
    loaded.entries.reserve(reading.entries.size());
    for (IndexEntry &entry : reading.entries) {
        Json metadata = entry.conversation;
        metadata["messages"] = Json::array();
        try {
            Conversation chat = Conversation::fromJson(metadata);
            chat.messagesLoaded = false;
            loaded.chats.push_back(std::move(chat));
            loaded.entries.push_back(std::move(entry));
        } catch (const std::exception &error) {
            appLog(QStringLiteral("Skipping unreadable saved conversation %1: %2")
                       .arg(chatFilePath(folder, entry.id()), QString::fromUtf8(error.what())));
            loaded.complete = false;
        }
    }
    return loaded;
}

struct ReadMessages {
    MessageList messages;
    std::vector<UnreadableMessage> unreadable;
    bool damaged = false;
};

// Freeing the tree a long chat was read into takes milliseconds that its messages need not wait
// for, so a pool thread frees a large one.
void freeApart(Json tree, qsizetype fileSize) {
    constexpr qsizetype kFreedApartFrom = 1024 * 1024;
    if (fileSize < kFreedApartFrom)
        return;
    QThreadPool::globalInstance()->start([doomed = std::make_shared<Json>(std::move(tree))] {});
}

ReadMessages readChatMessages(const QString &folder, const QString &id, bool keepDamaged) {
    const QString path = chatFilePath(folder, id);
    const QByteArray bytes = readWholeFile(path, chatFileLimit);
    ChatFileContent content = readChatFile(bytes, spareAfter(bytes));
    // Before anything can rewrite the file without them; only a writer ever rewrites it.
    if (keepDamaged)
        keepDamagedLines(folder, id, content.damaged);
    std::map<qsizetype, Json> originals;
    loadAttachmentData(content.conversation["messages"], folder, path, originals);
    Conversation chat = Conversation::fromJson(content.conversation);
    for (UnreadableMessage &kept : chat.unreadableMessages)
        if (auto original = originals.find(kept.index); original != originals.end())
            kept.stored = std::move(original->second);
    freeApart(std::move(content.conversation), bytes.size());
    return {std::move(chat.messages), std::move(chat.unreadableMessages), !content.damaged.empty()};
}

struct SearchWork {
    QString query;
    std::vector<std::pair<QString, QString>> cached;   // id and text
    std::vector<std::pair<QString, QString>> missing;  // id and chat file
    qsizetype cacheLimit = 0;                          // the longest text the cache takes
};

struct SearchOutcome {
    std::map<QString, SearchSnippet> snippets;
    std::vector<std::pair<QString, QString>> read;  // id and text, for the cache
};

QString searchTextOfFile(const QString &path) {
    try {
        const QByteArray bytes = readWholeFile(path, chatFileLimit);
        if (std::optional<QString> text = searchTextOfChatFile(bytes))
            return std::move(*text);
        ChatFileContent content = readChatFile(bytes, spareAfter(bytes));
        return chatSearchText(content.conversation["messages"]);
    } catch (const std::exception &) {
        return {};  // a chat that can't be read matches nothing
    }
}

// Each chat on its own, on as many threads as there are cores: reading and matching thousands of
// files is what the search spends its time on.
SearchOutcome searchChats(const SearchWork &work, const StopToken &stop) {
    const QStringMatcher pattern = searchPattern(work.query);
    const std::size_t cached = work.cached.size();
    const std::size_t total = cached + work.missing.size();
    std::vector<std::optional<SearchSnippet>> snippets(total);
    std::vector<std::optional<QString>> read(work.missing.size());
    parallelFor(total, coreCount(), [&](std::size_t i) {
        if (stop.stopRequested())
            return;
        if (i < cached) {
            snippets[i] = snippetOf(work.cached[i].second, pattern);
        } else {
            QString text = searchTextOfFile(work.missing[i - cached].second);
            snippets[i] = snippetOf(text, pattern);
            // A text the cache won't take goes at once, so that its memory serves the next file.
            if (text.size() <= work.cacheLimit)
                read[i - cached] = std::move(text);
        }
    });
    SearchOutcome outcome;
    for (std::size_t i = 0; i < total; ++i)
        if (snippets[i])
            outcome.snippets.emplace(i < cached ? work.cached[i].first : work.missing[i - cached].first,
                                     std::move(*snippets[i]));
    if (!stop.stopRequested())
        for (std::size_t i = 0; i < read.size(); ++i)
            if (read[i])
                outcome.read.emplace_back(work.missing[i].first, std::move(*read[i]));
    return outcome;
}

}  // namespace

std::optional<QString> defaultConversationsFolder() {
    const std::optional<QString> data = appDataFolder();
    if (!data)
        return std::nullopt;
    return *data + QStringLiteral("/conversations");
}

FileConversationStore::FileConversationStore(std::optional<QString> folder, StoreAccess access, qsizetype searchLimit)
    : folder_(std::move(folder)), access_(access), searchTexts_(searchLimit) {}

QCoro::Task<void> FileConversationStore::claimWriter() {
    const QString folder = *folder_;
    std::function<std::shared_ptr<const StoreWriterLock>(const StopToken &)> work = [folder](const StopToken &) {
        return StoreWriterLock::acquire(folder);
    };
    QCoro::Task<std::shared_ptr<const StoreWriterLock>> claiming =
        runStoppable<std::shared_ptr<const StoreWriterLock>>(std::move(work), std::nullopt, readTimeLimit);
    std::shared_ptr<const StoreWriterLock> writer = co_await claiming;
    if (writer)
        writer_ = std::move(writer);
    else
        writeRefused_ = true;
}

QCoro::Task<std::vector<ConversationPtr>> FileConversationStore::load() {
    std::vector<ConversationPtr> chats;
    if (!folder_ || !QFileInfo(*folder_).isDir()) {
        indexLoaded_ = true;
        co_return chats;
    }
    const QString folder = *folder_;
    // The lock comes before the read, so that what is read is what the last writer left.
    if (mayWrite() && !writer_) {
        try {
            QCoro::Task<void> claiming = claimWriter();
            co_await claiming;
        } catch (const std::exception &error) {
            appLog(QStringLiteral("Reading the saved conversations without changing them, as the store can't be "
                                  "locked: ") +
                   QString::fromUtf8(error.what()));
        }
    }
    const IndexUpdate update = writer_ ? IndexUpdate::write : IndexUpdate::keep;
    std::function<LoadedIndex(const StopToken &)> work = [folder, update](const StopToken &) {
        return loadIndex(folder, update);
    };
    QCoro::Task<LoadedIndex> reading = runStoppable<LoadedIndex>(std::move(work), std::nullopt, readTimeLimit);
    LoadedIndex loaded = co_await reading;
    DigestSet referenced;
    for (std::size_t i = 0; i < loaded.chats.size(); ++i) {
        const QString id = loaded.chats[i].id;
        // A chat saved while the index was read is newer than what the index knew of it.
        if (index_.contains(id))
            continue;
        auto chat = std::make_shared<const Conversation>(std::move(loaded.chats[i]));
        referenced.insert(loaded.entries[i].attachments.begin(), loaded.entries[i].attachments.end());
        index_.insert_or_assign(id, std::move(loaded.entries[i]));
        known_.insert_or_assign(id, chat);
        chats.push_back(std::move(chat));
    }
    for (const auto &[id, entry] : index_)
        referenced.insert(entry.attachments.begin(), entry.attachments.end());
    indexLoaded_ = true;
    indexComplete_ = loaded.complete;
    if (!writer_) {
        // Only the writer sweeps: a reader's view of which attachments are in use may already be old.
    } else if (indexComplete_) {
        const DigestSet known = knownDigests_;
        std::function<bool(const StopToken &)> sweep = [folder, referenced, known](const StopToken &) {
            removeUnusedAttachments(folder, referenced, known);
            return true;
        };
        try {
            QCoro::Task<bool> sweeping = runStoppable<bool>(std::move(sweep), std::nullopt, readTimeLimit);
            co_await sweeping;
        } catch (const std::exception &error) {
            // The chats are taken over already; failing the load now would leave the caller without
            // chats the store knows, and its next save would delete them.
            appLog(QStringLiteral("Couldn't remove unused attachments: ") + QString::fromUtf8(error.what()));
        }
    } else {
        appLog(QStringLiteral("Keeping every stored attachment, as some saved conversations couldn't be read"));
    }
    knownDigests_.insert(referenced.begin(), referenced.end());
    co_return chats;
}

QCoro::Task<ConversationPtr> FileConversationStore::loadMessages(ConversationPtr conversation) {
    if (conversation->messagesLoaded || !folder_)
        co_return conversation;
    if (const auto pending = reading_.find(conversation->id); pending != reading_.end()) {
        QFuture<ConversationPtr> shared = pending->second;
        co_return co_await shared;
    }
    QCoro::Task<ConversationPtr> reading = readMessages(conversation);
    co_return co_await reading;
}

QCoro::Task<ConversationPtr> FileConversationStore::readMessages(ConversationPtr conversation) {
    const QString id = conversation->id;
    auto promise = std::make_shared<QPromise<ConversationPtr>>();
    promise->start();
    reading_.insert_or_assign(id, promise->future());
    const QString folder = *folder_;
    const bool keepDamaged = mayWrite();
    std::function<ReadMessages(const StopToken &)> work = [folder, id, keepDamaged](const StopToken &) {
        return readChatMessages(folder, id, keepDamaged);
    };
    try {
        QCoro::Task<ReadMessages> running = runStoppable<ReadMessages>(std::move(work), std::nullopt, readTimeLimit);
        ReadMessages read = co_await running;
        auto loaded = std::make_shared<Conversation>(*conversation);
        loaded->messages = std::move(read.messages);
        loaded->unreadableMessages = std::move(read.unreadable);
        loaded->messagesLoaded = true;
        ConversationPtr result = loaded;
        if (const auto known = known_.find(id); known != known_.end() && known->second == conversation)
            known->second = result;
        // The damaged lines are kept aside; the next write replaces the file with what was read.
        if (read.damaged)
            beingWritten_.insert(id);
        promise->addResult(result);
        promise->finish();
        reading_.erase(id);
        co_return result;
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        reading_.erase(id);
        throw;
    }
}

QCoro::Task<std::map<QString, SearchSnippet>> FileConversationStore::search(QString query, std::vector<QString> ids) {
    std::map<QString, SearchSnippet> none;
    if (query.isEmpty() || ids.empty())
        co_return none;
    SearchWork work{query, {}, {}, searchTexts_.limit()};
    for (const QString &id : ids) {
        if (std::optional<QString> text = searchTexts_.take(id))
            work.cached.emplace_back(id, std::move(*text));
        else if (folder_)
            work.missing.emplace_back(id, chatFilePath(*folder_, id));
    }
    std::function<SearchOutcome(const StopToken &)> run = [work = std::move(work)](const StopToken &stop) {
        return searchChats(work, stop);
    };
    QCoro::Task<SearchOutcome> searching = runStoppable<SearchOutcome>(std::move(run), std::nullopt, readTimeLimit);
    SearchOutcome outcome = co_await searching;
    for (auto &[id, text] : outcome.read)
        searchTexts_.add(id, text);
    co_return std::move(outcome.snippets);
}

}  // namespace pelto
