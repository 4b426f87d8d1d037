/*
 * Builds the chat list from one summary file and opens chat files only where the summary is out of
 * date. readIndex puts the stored entries in a table by id, walks the folder's chat files, takes
 * over each entry whose stamp still matches and has indexChatFile make the others. Entries left in
 * the table at the end have no file any more. Since an entry can be made again from its chat file,
 * an index that can't be used costs time but no chats. The attachment sweep is separate and works
 * from the digests its caller passes in.
 */
#include "features/chat/conversation_index.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <unordered_map>

#include "features/chat/chat_file_names.h"
#include "features/chat/chat_file_reader.h"
#include "shared/core/app_error.h"
#include "shared/core/app_log.h"
#include "shared/core/atomic_write.h"
#include "shared/core/file_system_error.h"
#include "shared/models/record_format_error.h"
#include "shared/models/record_reader.h"

namespace pelto {

namespace {

// The index of 100,000 chats stays far below this.
constexpr qint64 indexFileLimit = qint64(1) << 30;

// A cast of the address gives null for another type instead of throwing, so an error that is
// neither kind falls through to what().
QString errorText(const std::exception &error) {
    if (const auto *app = dynamic_cast<const AppError *>(&error))
        return app->message();
    if (const auto *file = dynamic_cast<const FileSystemError *>(&error))
        return file->message();
    return QString::fromUtf8(error.what());
}

// Gives an empty table when the index is missing, damaged or of an older version, which makes
// readIndex treat each chat file as new. It lets no standard exception out.
std::unordered_map<QString, IndexEntry> readIndexFile(const QString &folder) {
    std::unordered_map<QString, IndexEntry> table;
    const QString path = indexFilePath(folder);
    if (!QFileInfo::exists(path))
        return table;
    try {
        const std::optional<Json> json = parseJson(readWholeFile(path, indexFileLimit));
        if (!json || !json->is_object())
            throw AppError(QStringLiteral("The index is not a JSON object."));
        const RecordReader reader(*json, "the index");
        // An index without a version passes as 2, and so does a higher number; 1 is refused.
        if (reader.optionalInteger("version").value_or(2) < 2)
            throw AppError(QStringLiteral("An older index"));
        for (const Json &item : reader.requiredArray("conversations")) {
            IndexEntry entry = IndexEntry::fromJson(item);
            QString id = entry.id();
            // If an id occurs twice, the later entry wins.
            table.insert_or_assign(std::move(id), std::move(entry));
        }
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Reading every saved conversation again, as the index is unreadable: ") +
               errorText(error));
        // Entries read before the bad one go too, so a half-read index is never mixed with a
        // rebuilt one.
        table.clear();
    }
    return table;
}

}  // namespace

// Empty when the settings hold no text id; fromJson refuses such an entry, so those from the index
// file have one.
QString IndexEntry::id() const {
    const auto found = conversation.find("id");
    return found != conversation.end() && found->is_string() ? found->get<QString>() : QString();
}

Json IndexEntry::toJson() const {
    Json json = Json::object();
    json["conversation"] = conversation;
    json["modified"] = stamp.modified;
    json["size"] = stamp.size;
    // The key is left out for a chat without attachments, and fromJson takes its absence as an
    // empty set.
    if (!attachments.empty()) {
        Json list = Json::array();
        for (const QString &digest : attachments)
            list.push_back(digest);
        json["attachments"] = std::move(list);
    }
    return json;
}

IndexEntry IndexEntry::fromJson(const Json &json) {
    if (!json.is_object())
        throw RecordFormatError(QStringLiteral("An index entry is not an object."));
    const RecordReader reader(json, "an index entry");
    IndexEntry entry;
    entry.conversation = reader.requiredObject("conversation");
    if (!entry.conversation.contains("id") || !entry.conversation["id"].is_string())
        reader.fail("conversation", "has no text id");
    entry.stamp = {reader.requiredInteger("modified"), reader.requiredInteger("size")};
    if (const Json *attachments = reader.find("attachments")) {
        if (!attachments->is_array())
            reader.fail("attachments", "is not a list");
        for (const Json &digest : *attachments) {
            if (!digest.is_string())
                reader.fail("attachments", "holds something other than text");
            entry.attachments.insert(digest.get<QString>());
        }
    }
    return entry;
}

// Each entry is encoded and appended by itself, so the whole index never exists as one JSON tree.
// No entries give an empty "conversations" list, which reads back as a valid index.
QByteArray encodeIndex(const std::vector<const IndexEntry *> &entries) {
    QByteArray out = QByteArrayLiteral("{\"version\":2,\"conversations\":[");
    bool first = true;
    for (const IndexEntry *entry : entries) {
        if (!first)
            out += ',';
        first = false;
        out += toJsonBytes(entry->toJson());
    }
    out += "]}";
    return out;
}

IndexEntry indexChatFile(const QString &path) {
    const QByteArray bytes = readWholeFile(path, chatFileLimit);
    const FileStamp stamp = fileStamp(path);
    ChatFileContent content = readChatFile(bytes);
    Json &chat = content.conversation;
    IndexEntry entry;
    // The digests have to be gathered first: the next steps move the last message out and empty
    // the list.
    collectStoredDigests(chat["messages"], entry.attachments);
    // A chat without messages gives null here, which skips the interruption step below.
    Json lastMessage = chat["messages"].empty() ? Json() : std::move(chat["messages"].back());
    chat["messages"] = Json::array();
    // Read as a chat only to refuse one that isn't; the entry keeps the settings as stored.
    (void)Conversation::fromJson(chat);
    chat.erase("messages");
    // The entry's interruption comes from the last message alone, so one already stored in the
    // settings must not stay.
    chat.erase("interruption");
    if (!lastMessage.is_null()) {
        try {
            const ChatMessage last = ChatMessage::fromJson(lastMessage);
            // Only a reply from the model counts; a chat that ends with the user's message gets no
            // interruption.
            if (last.role == ChatRole::model && last.interruption)
                chat["interruption"] = last.interruption->toJson();
        } catch (const RecordFormatError &) {
            // An unreadable last message tells nothing about how the reply ended.
        }
    }
    entry.conversation = std::move(chat);
    entry.stamp = stamp;
    return entry;
}

IndexReading readIndex(const QString &folder, IndexUpdate update) {
    std::unordered_map<QString, IndexEntry> table = readIndexFile(folder);
    IndexReading reading;
    bool changed = false;
    for (const ListedFile &file : listFiles(folder, ".json")) {
        const QString &path = file.path;
        const std::optional<QString> id = chatIdOfFileName(file.name);
        // A file whose name gives no chat id is passed over and doesn't make the reading
        // incomplete.
        if (!id)
            continue;
        const auto known = table.find(*id);
        if (known != table.end()) {
            IndexEntry entry = std::move(known->second);
            // Taken out whether or not the stamp matches, so that what remains after the loop is
            // exactly the entries without a listed file.
            table.erase(known);
            // Both time and size must be equal; otherwise the old entry is dropped and the file
            // read again.
            if (entry.stamp == file.stamp) {
                reading.entries.push_back(std::move(entry));
                continue;
            }
        }
        changed = true;
        try {
            reading.entries.push_back(indexChatFile(path));
        } catch (const std::exception &error) {
            appLog(QStringLiteral("Skipping unreadable saved conversation %1: %2").arg(path, errorText(error)));
            // The file gets no entry, so the next reading finds it unindexed and tries it again.
            reading.complete = false;
        }
    }
    // Leftover entries call for a rewrite by themselves. With five entries and four unchanged
    // files, `changed` stays false but one entry remains in the table, and writing drops it.
    if (update == IndexUpdate::write && (changed || !table.empty())) {
        // These point into reading.entries, which must not grow until the index is encoded.
        std::vector<const IndexEntry *> entries;
        entries.reserve(reading.entries.size());
        for (const IndexEntry &entry : reading.entries)
            entries.push_back(&entry);
        writeBytesAtomicallySync(indexFilePath(folder), encodeIndex(entries));
    }
    return reading;
}

void removeUnusedAttachments(const QString &folder, const DigestSet &referenced, const DigestSet &known) {
    const QString attachments = attachmentFolder(folder);
    if (!QFileInfo::exists(attachments))
        return;
    QDirIterator files(attachments, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    while (files.hasNext()) {
        const QString path = files.next();
        QString name = files.fileName();
        // Compared by its base name, a leftover temporary file stays as long as its digest is
        // referenced or known.
        name.remove(temporarySuffix());
        if (referenced.contains(name) || known.contains(name))
            continue;
        // A file that is already gone also makes remove() fail, and that is not worth a log line.
        if (!QFile::remove(path) && QFileInfo::exists(path))
            appLog(QStringLiteral("Couldn't delete the unused attachment %1").arg(path));
    }
}

}  // namespace pelto
