/*
 * Turns a chat into its stored JSON and back, and derives its creation time and last interruption.
 * Reading decodes the messages side by side, then joins them in stored order in a single pass,
 * setting unreadable ones aside with their raw JSON and readable neighbours. Saving uses those
 * neighbours to find where each raw message belongs and weaves it back in. The settings are
 * written by one shared method, with or without the messages.
 */
#include "shared/models/conversation.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>

#include "shared/core/parallel_for.h"
#include "shared/models/chat_id_time.h"
#include "shared/models/record_reader.h"
#include "shared/models/record_writer.h"

namespace pelto {

namespace {

QString isoText(const QDateTime &time) { return time.toString(Qt::ISODateWithMs); }

// Gives none for bad text and leaves the outcome to the caller: a bad `updatedAt` fails the chat,
// a bad `unarchivedAt` is ignored.
std::optional<QDateTime> parseIso(const QString &text) {
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// One stored message read, or why it could not be.
struct DecodedMessage {
    // Null when the message could not be read; `error` then says why.
    std::shared_ptr<ChatMessage> message;
    QString error;
};

// The messages are read apart from each other, so a long chat's are read on several threads; the
// caller puts them together in order. Threads pay off only beyond a few hundred messages.
std::vector<DecodedMessage> decodeMessages(const Json &messages) {
    constexpr std::size_t kMessagesPerThread = 500;
    constexpr std::size_t kMostThreads = 8;
    const std::size_t count = messages.size();
    std::vector<DecodedMessage> decoded(count);
    // 499 messages stay on one thread, 1200 use up to three, and from 3500 on the limit is eight
    // or the core count, whichever is smaller.
    const std::size_t threads = std::min({coreCount(), kMostThreads, count / kMessagesPerThread + 1});
    // The list already has its full size and each index writes its own slot, so no lock is needed.
    parallelForThrowing(count, threads, [&](std::size_t i) {
        try {
            decoded[i].message = std::make_shared<ChatMessage>(ChatMessage::fromJson(messages[i]));
        } catch (const RecordFormatError &e) {
            decoded[i].error = e.message();
        }
    });
    return decoded;
}

}  // namespace

Conversation Conversation::create(const QString &title) {
    Conversation conversation;
    // Microseconds keep two chats made in the same millisecond apart.
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    conversation.id = QString::number(micros);
    conversation.title = title;
    // Taken from the same clock reading as the id, so a new chat's creation and update times
    // agree.
    conversation.updatedAt = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    return conversation;
}

Json Conversation::toJson() const {
    // Unreadable messages are written back among the others, so a save never drops what a later
    // version of the app (or a repair) might still read.
    const std::vector<qsizetype> places = unreadablePlaces(messages, unreadableMessages);
    // Sorts indices rather than the messages themselves; the stable sort keeps unreadable messages
    // with the same place in their order.
    std::vector<size_t> byPlace(places.size());
    std::iota(byPlace.begin(), byPlace.end(), 0);
    std::stable_sort(byPlace.begin(), byPlace.end(), [&](size_t a, size_t b) { return places[a] < places[b]; });
    Json stored = Json::array();
    auto nextUnreadable = byPlace.begin();
    // Runs one step past the last message so that unreadable ones at the end are written too. With
    // two messages and places 2 and 0, the second unreadable comes first, then both messages, then
    // the first unreadable.
    for (size_t i = 0; i <= messages.size(); ++i) {
        for (; nextUnreadable != byPlace.end() && places[*nextUnreadable] == static_cast<qsizetype>(i);
             ++nextUnreadable)
            stored.push_back(unreadableMessages[*nextUnreadable].stored);
        if (i < messages.size())
            stored.push_back(messages[i].toJson());
    }
    return toJsonWith(&stored);
}

Json Conversation::metadataJson() const { return toJsonWith(nullptr); }

// Null leaves the `messages` key out; otherwise the array is moved from and the caller must not
// use it again. Flags that are off and values that are unset get no key, which reading takes as
// the default.
Json Conversation::toJsonWith(Json *messagesJson) const {
    Json json = recordObject(23);
    json["id"] = id;
    json["title"] = title;
    json["updatedAt"] = isoText(updatedAt);
    if (messagesJson)
        json["messages"] = std::move(*messagesJson);
    if (workingDirectory)
        json["workingDirectory"] = *workingDirectory;
    if (worktree)
        json["worktree"] = worktree->toJson();
    if (pinned)
        json["pinned"] = true;
    // The order has meaning only among pinned chats, so an unpinned chat's leftover order is not
    // saved.
    if (pinned && pinOrder)
        json["pinOrder"] = *pinOrder;
    if (archived)
        json["archived"] = true;
    if (unarchivedAt)
        json["unarchivedAt"] = isoText(*unarchivedAt);
    if (autoRunCommands)
        json["autoRunCommands"] = true;
    if (acceptEdits)
        json["acceptEdits"] = true;
    if (planMode)
        json["planMode"] = true;
    if (scheduledTaskId)
        json["scheduledTaskId"] = *scheduledTaskId;
    if (coordinator)
        json["coordinator"] = true;
    if (model)
        json["model"] = model->toJson();
    if (agent)
        json["agent"] = *agent;
    if (agentSessionId)
        json["agentSessionId"] = *agentSessionId;
    if (!agentOptions.empty())
        json["agentOptions"] = textMapToJson(agentOptions);
    if (agentSessionCost)
        json["agentSessionCost"] = *agentSessionCost;
    return json;
}

Conversation Conversation::fromJson(const Json &json) {
    const RecordReader reader(json, "a conversation");
    Conversation c;
    c.id = reader.requiredString("id");
    c.title = reader.requiredString("title");
    const auto updatedAt = parseIso(reader.requiredString("updatedAt"));
    if (!updatedAt)
        reader.fail("updatedAt", "is not an ISO-8601 date and time");
    c.updatedAt = *updatedAt;
    const Json &messages = reader.requiredArray("messages");
    std::vector<DecodedMessage> decoded = decodeMessages(messages);
    c.messages.reserve(messages.size());
    // Each unreadable message remembers the readable ones around it; a run of them shares one copy.
    std::shared_ptr<const ChatMessage> previous;
    // Index of the first unreadable message still waiting for the readable one that follows it.
    size_t runStart = 0;
    for (std::size_t index = 0; index < decoded.size(); ++index) {
        if (decoded[index].message) {
            ChatMessage &message = *decoded[index].message;
            if (runStart < c.unreadableMessages.size()) {
                // Copied before the original is handed to the list below, which empties the
                // decoded pointer. An unreadable run at the end of the chat finds no such message
                // and keeps null.
                const auto next = std::make_shared<const ChatMessage>(message);
                for (size_t k = runStart; k < c.unreadableMessages.size(); ++k)
                    c.unreadableMessages[k].before = next;
            }
            c.messages.adopt(std::move(decoded[index].message));
            // The next run must take a fresh copy of the message now last. For m0, bad, bad, m3,
            // both bad entries share one copy of m0 and one of m3.
            previous.reset();
            runStart = c.unreadableMessages.size();
        } else {
            // Stays null for a run at the very start, where no readable message comes earlier.
            if (!previous && !c.messages.empty())
                previous = std::make_shared<const ChatMessage>(c.messages.back());
            c.unreadableMessages.push_back(
                {qsizetype(index), messages[index], std::move(decoded[index].error), previous, nullptr});
        }
    }
    c.workingDirectory = reader.optionalString("workingDirectory");
    if (const Json *worktree = reader.objectOrNone("worktree")) {
        try {
            c.worktree = ChatWorktree::fromJson(*worktree);
        } catch (const RecordFormatError &) {
            // A damaged worktree entry only loses the link to the worktree, not the chat.
        }
    }
    c.pinned = reader.flag("pinned");
    c.pinOrder = reader.optionalTruncated("pinOrder");
    c.archived = reader.flag("archived");
    if (const Json *unarchivedAt = reader.find("unarchivedAt"); unarchivedAt && unarchivedAt->is_string())
        c.unarchivedAt = parseIso(unarchivedAt->get<QString>());
    c.autoRunCommands = reader.flag("autoRunCommands");
    c.acceptEdits = reader.flag("acceptEdits");
    c.planMode = reader.flag("planMode");
    c.scheduledTaskId = reader.optionalString("scheduledTaskId");
    c.coordinator = reader.flag("coordinator");
    // A model entry that can't be read, such as one with an unknown provider, leaves the chat
    // without its own model instead of failing it.
    if (const Json *model = reader.find("model"))
        c.model = ChatModel::fromJson(*model);
    c.agent = reader.optionalString("agent");
    c.agentSessionId = reader.optionalString("agentSessionId");
    if (const Json *options = reader.find("agentOptions"))
        c.agentOptions = textMapFromJson(*options);
    c.agentSessionCost = reader.optionalReal("agentSessionCost");
    if (const Json *interruption = reader.objectOrNone("interruption"))
        c.interruption = ReplyInterruption::fromJson(*interruption);
    return c;
}

// The id 1700000000000000 gives 1700000000000 milliseconds; text that isn't a whole number, or a
// number up to and including the limit, gives none.
std::optional<qint64> chatIdTimeMSecs(const QString &id) {
    // 2001-01-01 00:00:00 UTC in microseconds; a smaller id is not a time the app made.
    constexpr qint64 earliestIdMicroseconds = 978307200000000;
    bool ok = false;
    const qint64 micros = id.toLongLong(&ok);
    if (!ok || micros <= earliestIdMicroseconds)
        return std::nullopt;
    return micros / 1000;
}

QDateTime Conversation::createdAt() const {
    const std::optional<qint64> made = chatIdTimeMSecs(id);
    return made ? QDateTime::fromMSecsSinceEpoch(*made) : updatedAt;
}

// Without loaded messages the chat's own `interruption` field answers. With them the last message
// decides, and a chat that is empty or ends with the user's message has none.
std::optional<ReplyInterruption> Conversation::lastReplyInterruption() const {
    if (!messagesLoaded)
        return interruption;
    if (messages.empty() || messages.back().role != ChatRole::model)
        return std::nullopt;
    return messages.back().interruption;
}

}  // namespace pelto
