/*
 * Walks the attachments of a chat in two forms, stored JSON and parsed messages, going down into
 * the other branches of each message. One path gathers the digests a chat refers to, taking them
 * from parsed attachments and from the raw JSON of messages that could not be parsed. The other
 * path replaces stored references by file content before parsing, keeping a copy of each message
 * it may change. The JSON walks skip parts of an unexpected shape instead of throwing.
 */
#include "features/chat/stored_attachments.h"

#include <QStringDecoder>

#include "features/chat/chat_file_io.h"
#include "features/chat/chat_file_names.h"
#include "shared/core/app_log.h"
#include "shared/core/file_system_error.h"

namespace pelto {

namespace {

// Attachments stay far below this; the bound keeps a stray file from being read whole.
constexpr qint64 attachmentFileLimit = 64 * 1024 * 1024;

// Looks only at the message's own two arrays, without descending. A non-empty "otherBranches"
// counts even if no branch holds an attachment, so a true result means the message may change, not
// that it will.
bool hasAttachments(const Json &message) {
    for (const char *key : {"attachments", "otherBranches"})
        if (auto found = message.find(key); found != message.end() && found->is_array() && !found->empty())
            return true;
    return false;
}

// Recurses through `collectStoredDigests`, since a branch is itself a list of messages. Each level
// checks types before reading, because `digestsOf` also passes in messages that failed to parse.
void collectFromMessage(const Json &message, DigestSet &digests) {
    if (!message.is_object())
        return;
    if (auto attachments = message.find("attachments"); attachments != message.end() && attachments->is_array())
        for (const Json &attachment : *attachments)
            if (attachment.is_object())
                if (auto file = attachment.find("file"); file != attachment.end() && file->is_string())
                    digests.insert(file->get<QString>());
    if (auto branches = message.find("otherBranches"); branches != message.end() && branches->is_array())
        for (const Json &branch : *branches)
            collectStoredDigests(branch, digests);
}

// Edits messages in place for one chat. It keeps references to the caller's two strings, so it
// must not outlive them; `loadAttachmentData` uses it only within its own call.
class AttachmentLoader {
public:
    AttachmentLoader(const QString &folder, const QString &chatPath) : folder_(folder), chatPath_(chatPath) {}

    void mapMessage(Json &message) {
        if (!message.is_object())
            return;
        if (auto attachments = message.find("attachments"); attachments != message.end() && attachments->is_array()) {
            // The array is rebuilt instead of edited, so a dropped attachment leaves no gap: of
            // three references whose second file can't be read, the first and third remain, in
            // order.
            Json loaded = Json::array();
            for (Json &attachment : *attachments)
                if (std::optional<Json> withData = load(attachment))
                    loaded.push_back(std::move(*withData));
            *attachments = std::move(loaded);
        }
        if (auto branches = message.find("otherBranches"); branches != message.end() && branches->is_array())
            for (Json &branch : *branches)
                if (branch.is_array())
                    for (Json &inner : branch)
                        mapMessage(inner);
    }

private:
    // Has three outcomes: an entry without a string "file" comes back unchanged, one whose content
    // can't be read gives nullopt and is dropped by `mapMessage`, and a readable one becomes a new
    // object holding its data.
    std::optional<Json> load(const Json &reference) {
        if (!reference.is_object())
            return reference;
        const auto file = reference.find("file");
        if (file == reference.end() || !file->is_string())
            return reference;
        const QString digest = file->get<QString>();
        // A digest names a file inside the attachment folder only when it is a plain name.
        if (digest.isEmpty() || digest.contains(u'/') || digest == u"." || digest == u"..") {
            appLog(QStringLiteral("Leaving out a missing attachment of %1: %2 is not an attachment name")
                       .arg(chatPath_, digest));
            return std::nullopt;
        }
        QByteArray bytes;
        try {
            bytes = readWholeFile(attachmentPath(folder_, digest), attachmentFileLimit);
        } catch (const FileSystemError &error) {
            appLog(QStringLiteral("Leaving out a missing attachment of %1: %2").arg(chatPath_, error.message()));
            return std::nullopt;
        }
        // Starts from an empty object, so "file" and other keys of the reference are not carried
        // over. A missing name or type becomes an empty string.
        Json loaded = Json::object();
        const auto name = reference.find("name");
        const auto mimeType = reference.find("mimeType");
        loaded["name"] = name != reference.end() ? *name : Json("");
        loaded["mimeType"] = mimeType != reference.end() ? *mimeType : Json("");
        const QString type =
            mimeType != reference.end() && mimeType->is_string() ? mimeType->get<QString>() : QString();
        // A JSON string holds text, so binary content goes in as Base64, while other types are
        // decoded as UTF-8. A type that is missing or not a string is tested as an empty one.
        if (Attachment::isBinaryType(type)) {
            loaded["data"] = bytes.toBase64();
        } else {
            QStringDecoder decoder(QStringDecoder::Utf8);
            loaded["data"] = QString(decoder(bytes));
        }
        return loaded;
    }

    const QString &folder_;
    const QString &chatPath_;
};

}  // namespace

void collectStoredDigests(const Json &messages, DigestSet &digests) {
    if (!messages.is_array())
        return;
    for (const Json &message : messages)
        collectFromMessage(message, digests);
}

namespace {

// A template because the top level may be a MessageList or a vector; branches are vectors, so the
// recursion continues with that form.
template <typename Messages>
void visitAttachments(const Messages &messages, const std::function<void(const Attachment &)> &visit) {
    for (const ChatMessage &message : messages) {
        for (const Attachment &attachment : message.attachments)
            visit(attachment);
        for (const std::vector<ChatMessage> &branch : message.otherBranches)
            visitAttachments(branch, visit);
    }
}

}  // namespace

void forEachAttachment(const std::vector<ChatMessage> &messages, const std::function<void(const Attachment &)> &visit) {
    visitAttachments(messages, visit);
}

void forEachAttachment(const MessageList &messages, const std::function<void(const Attachment &)> &visit) {
    visitAttachments(messages, visit);
}

// Parsed attachments supply their digest through `contentDigest`, unreadable messages through the
// "file" text in their JSON. The set keeps a digest used by several messages once.
DigestSet digestsOf(const Conversation &conversation) {
    DigestSet digests;
    forEachAttachment(conversation.messages,
                      [&](const Attachment &attachment) { digests.insert(attachment.contentDigest()); });
    for (const UnreadableMessage &kept : conversation.unreadableMessages)
        collectFromMessage(kept.stored, digests);
    return digests;
}

void loadAttachmentData(Json &messages, const QString &folder, const QString &chatPath,
                        std::map<qsizetype, Json> &originals) {
    if (!messages.is_array())
        return;
    AttachmentLoader loader(folder, chatPath);
    qsizetype index = 0;
    for (Json &message : messages) {
        if (message.is_object() && hasAttachments(message)) {
            // The copy must come before `mapMessage`, which overwrites the references in place.
            // The index advances for every element, so if messages 0 and 2 of three have
            // attachments, the keys are 0 and 2.
            originals.emplace(index, message);
            loader.mapMessage(message);
        }
        ++index;
    }
}

}  // namespace pelto
