/*
 * Stores chat messages as JSON and reads them back, and derives two texts from a message: one with
 * its tool calls described in place, and a lower-case one. Writing and reading are recursive,
 * since a message can hold other branches that are themselves lists of messages. Both directions
 * and the equality operator go through the same fields, so a new field has to be added to all
 * three. The lower-case text is a cache and takes part in none of them.
 */
#include "shared/models/chat_message.h"

#include <algorithm>

#include "shared/models/record_reader.h"
#include "shared/models/record_writer.h"

namespace pelto {

// Lists of messages grow by moving their items only when moving can't throw.
static_assert(std::is_nothrow_move_constructible_v<ChatMessage>);
static_assert(std::is_nothrow_move_constructible_v<ToolCall>);

namespace {

template <typename T>
Json arrayOf(const std::vector<T> &items) {
    Json array = Json::array();
    for (const T &item : items)
        array.push_back(item.toJson());
    return array;
}

// Keeps the order of the array and gives an empty list when the reader yields none. An error
// thrown for one item ends the reading of the whole message.
template <typename T>
std::vector<T> readObjects(const RecordReader &reader, const char *key) {
    std::vector<T> items;
    if (const Json *array = reader.optionalObjectArray(key)) {
        items.reserve(array->size());
        for (const Json &item : *array)
            items.push_back(T::fromJson(item));
    }
    return items;
}

// Calls toJson, which calls this again for a message's own branches; the encoder is handed down so
// that attachments at every depth are written the same way.
Json messagesToJson(const std::vector<ChatMessage> &messages, const AttachmentEncoder &encodeAttachment) {
    Json array = Json::array();
    for (const ChatMessage &message : messages)
        array.push_back(message.toJson(encodeAttachment));
    return array;
}

}  // namespace

Json ChatMessage::toJson(const AttachmentEncoder &encodeAttachment) const {
    // 25 is the number of keys written when every field is set; keep it in step when adding one.
    // Only role and text are written unconditionally, so a missing key stands for an unset or
    // empty field.
    Json json = recordObject(25);
    json["role"] = chatRoleName(role);
    json["text"] = text;
    if (!toolCalls.empty())
        json["toolCalls"] = arrayOf(toolCalls);
    if (!reasoning.empty())
        json["reasoning"] = arrayOf(reasoning);
    if (!sources.empty())
        json["sources"] = arrayOf(sources);
    if (skillPrompt)
        json["skillPrompt"] = *skillPrompt;
    if (gitContext)
        json["gitContext"] = *gitContext;
    if (hookContext)
        json["hookContext"] = *hookContext;
    // A set but empty list is written as an empty object, which keeps it distinct from one that
    // was never set. A path without a hash is written as null, which stands for a deleted file.
    if (changedFiles) {
        Json files = recordObject(changedFiles->size());
        for (const auto &[path, hash] : *changedFiles)
            files[path.toStdString()] = hash ? Json(*hash) : Json();
        json["changedFiles"] = std::move(files);
    }
    if (gitHead)
        json["gitHead"] = *gitHead;
    if (!agentReports.empty())
        json["agentReports"] = arrayOf(agentReports);
    if (!attachments.empty()) {
        Json array = Json::array();
        for (const Attachment &attachment : attachments) {
            // The encoder may be absent, return none or return something other than an object; in
            // each case the attachment is written in full by its own toJson, so its content isn't
            // lost.
            std::optional<Json> encoded = encodeAttachment ? encodeAttachment(attachment) : std::nullopt;
            array.push_back(encoded && encoded->is_object() ? std::move(*encoded) : attachment.toJson());
        }
        json["attachments"] = std::move(array);
    }
    if (!otherBranches.empty()) {
        Json branches = Json::array();
        for (const auto &branch : otherBranches)
            branches.push_back(messagesToJson(branch, encodeAttachment));
        json["otherBranches"] = std::move(branches);
        // Written only beside the branches: without them the index is dropped and reads back as 0.
        json["branchIndex"] = branchIndex;
    }
    if (usage)
        json["usage"] = usage->toJson();
    if (model)
        json["model"] = *model;
    if (contextSummary)
        json["contextSummary"] = contextSummary->toJson();
    if (contextTokens)
        json["contextTokens"] = *contextTokens;
    if (contextWindow)
        json["contextWindow"] = *contextWindow;
    if (toolTurnLimit)
        json["toolTurnLimit"] = *toolTurnLimit;
    if (spendLimit)
        json["spendLimit"] = *spendLimit;
    if (cost)
        json["cost"] = *cost;
    if (stopped)
        json["stopped"] = true;
    if (interruption)
        json["interruption"] = interruption->toJson();
    if (sentAt)
        json["sentAt"] = sentAt->toMSecsSinceEpoch();
    return json;
}

ChatMessage ChatMessage::fromJson(const Json &json) {
    const RecordReader reader(json, "a chat message");
    ChatMessage message;
    const QString roleName = reader.requiredString("role");
    const auto role = chatRoleFromName(roleName);
    // The line after this check dereferences `role`, so it relies on `fail` not returning.
    if (!role)
        reader.fail("role", "names no role");
    message.role = *role;
    message.text = reader.requiredString("text");
    message.toolCalls = readObjects<ToolCall>(reader, "toolCalls");
    message.reasoning = readObjects<Reasoning>(reader, "reasoning");
    message.sources = readObjects<WebSource>(reader, "sources");
    message.skillPrompt = reader.optionalString("skillPrompt");
    message.gitContext = reader.optionalString("gitContext");
    message.hookContext = reader.optionalString("hookContext");
    if (const Json *files = reader.objectOrNone("changedFiles")) {
        ChangedFiles changed;
        changed.reserve(files->size());
        for (auto it = files->begin(); it != files->end(); ++it) {
            // A hash of another type is damage we can't interpret; leaving the path out is safer
            // than reporting the file as deleted.
            if (it.value().is_string())
                changed.emplace_back(QString::fromStdString(it.key()), it.value().get<QString>());
            else if (it.value().is_null())
                changed.emplace_back(QString::fromStdString(it.key()), std::nullopt);
        }
        message.changedFiles = std::move(changed);
    }
    message.gitHead = reader.optionalString("gitHead");
    message.agentReports = readObjects<AgentReport>(reader, "agentReports");
    message.attachments = readObjects<Attachment>(reader, "attachments");
    // Checked by hand because this is a list of lists, while readObjects takes a flat list of
    // objects. Damage at either level fails the whole message, unlike a bad hash in changedFiles,
    // which costs only its path.
    if (const Json *branches = reader.find("otherBranches")) {
        if (!branches->is_array())
            reader.fail("otherBranches", "is not a list");
        message.otherBranches.reserve(branches->size());
        for (const Json &branch : *branches) {
            if (!branch.is_array())
                reader.fail("otherBranches", "holds an item that is not a list");
            std::vector<ChatMessage> version;
            version.reserve(branch.size());
            for (const Json &item : branch) {
                if (!item.is_object())
                    reader.fail("otherBranches", "holds a message that is not an object");
                // Recursion reads branches nested to any depth; the object check above gives the
                // error the name of this key.
                version.push_back(fromJson(item));
            }
            message.otherBranches.push_back(std::move(version));
        }
    }
    message.branchIndex = reader.optionalInteger("branchIndex").value_or(0);
    if (const Json *usage = reader.objectOrNone("usage"))
        message.usage = TokenUsage::fromJson(*usage);
    message.model = reader.optionalString("model");
    if (const Json *summary = reader.objectOrNone("contextSummary"))
        message.contextSummary = ContextSummary::fromJson(*summary);
    message.contextTokens = reader.optionalTruncated("contextTokens");
    message.contextWindow = reader.optionalTruncated("contextWindow");
    message.toolTurnLimit = reader.optionalTruncated("toolTurnLimit");
    message.spendLimit = reader.optionalReal("spendLimit");
    message.cost = reader.optionalReal("cost");
    message.stopped = reader.flag("stopped");
    if (const Json *interruption = reader.objectOrNone("interruption"))
        message.interruption = ReplyInterruption::fromJson(*interruption);
    // Kept as an instant and shown in local time where it is shown: made a local time here, each
    // message of a long chat would have the C library look at the time zone file as it opens.
    if (const Json *sentAt = reader.find("sentAt"); sentAt && sentAt->is_number_integer())
        message.sentAt = QDateTime::fromMSecsSinceEpoch(RecordReader::truncated(*sentAt), Qt::UTC);
    return message;
}

// Walks the calls in stored order, copying the text up to each call's offset and then its
// description. With the text "abcdef" and calls at 2 and 5, the result is "ab", the first
// description, "cde", the second description, "f".
QString ChatMessage::textWithCallsDescribed(std::optional<qsizetype> outputLimit) const {
    QString result;
    qsizetype position = 0;
    for (const ToolCall &call : toolCalls) {
        // A skipped call leaves `position` alone, so the text around it is still copied whole by
        // the next slice.
        if (!call.output || !call.hasName())
            continue;
        // Stored offsets come from the reply writer; a damaged one is clamped rather than trusted.
        const qsizetype offset = std::clamp<qsizetype>(call.offset, position, text.size());
        // The clamp keeps this length from going negative and no text is repeated: after a call at
        // 4, an offset of 2 counts as 4 and adds an empty slice; an offset past the end counts as
        // the end.
        result += QStringView(text).mid(position, offset - position);
        result += call.describe(outputLimit);
        position = offset;
    }
    result += QStringView(text).mid(position);
    return result;
}

const QString &ChatMessage::lowercaseText() const {
    // The method is const yet writes the cache, so readers on several threads have to take turns
    // here. The lock ends with the call; the returned reference is good until the text changes and
    // this is called again.
    const std::lock_guard guard(lowercase_.lock);
    // Compares buffer address and size instead of the characters, which costs the same for a text
    // of any length. It works because `source` shares the buffer: the address can't be reused
    // while it is held, and editing `text` moves it to a new buffer. The null test fills a fresh
    // cache for a text that is empty but not null, where address and size may already match.
    if (lowercase_.source.constData() != text.constData() || lowercase_.source.size() != text.size() ||
        (lowercase_.lower.isNull() && !text.isNull())) {
        lowercase_.source = text;
        lowercase_.lower = text.toLower();
    }
    return lowercase_.lower;
}

// `lowercase_` is left out because it only mirrors `text`. `sentAt` compares as an instant, so a
// local time equals the UTC one read back from storage.
bool ChatMessage::operator==(const ChatMessage &o) const {
    return role == o.role && text == o.text && skillPrompt == o.skillPrompt && gitContext == o.gitContext &&
           hookContext == o.hookContext && changedFiles == o.changedFiles && gitHead == o.gitHead &&
           agentReports == o.agentReports && toolCalls == o.toolCalls && reasoning == o.reasoning &&
           sources == o.sources && attachments == o.attachments && otherBranches == o.otherBranches &&
           branchIndex == o.branchIndex && usage == o.usage && model == o.model && contextSummary == o.contextSummary &&
           contextTokens == o.contextTokens && contextWindow == o.contextWindow && toolTurnLimit == o.toolTurnLimit &&
           spendLimit == o.spendLimit && stopped == o.stopped && interruption == o.interruption && cost == o.cost &&
           sentAt == o.sentAt;
}

}  // namespace pelto
