/*
 * Reads a chat's message list to work out what the next reply needs, and builds edited copies of
 * that list when a reply fails, is being written or ends up empty. Nothing here keeps state
 * between calls, so each result follows from the arguments alone. The collecting functions walk
 * messages and their tool calls in order, which is what lets a later entry replace an earlier one
 * for the same path. Tool results are loose JSON, so every field is checked for presence and type
 * before it is read, and entries of another shape are skipped.
 */
#include "agent/runtime/reply_history.h"

#include <QRegularExpression>

#include <algorithm>

#include "agent/llm/genkit/model_error.h"
#include "agent/runtime/conversation_title.h"
#include "shared/models/left_whole_characters.h"

namespace pelto::runtime {

namespace {

// Each finished read of the message that gave the model a file: its path and content hash.
template <typename Visit>
void forEachSeenFile(const ChatMessage &message, Visit visit) {
    for (const ToolCall &call : message.toolCalls) {
        // A hash alone is not enough: the call must also have a result, and an object at that,
        // since the path is looked up in it.
        if (!call.seenFileHash || !call.output || !call.output->is_object())
            continue;
        // The path comes from the result, not the request. A read asked for as "a.txt" can report
        // "/p/a.txt", and that is the key used.
        const auto path = call.output->find("path");
        if (path != call.output->end() && path->is_string())
            visit(path->get<QString>(), *call.seenFileHash);
    }
}

}  // namespace

std::vector<ChatMessage> markFailed(const std::vector<ChatMessage> &messages, const QString &error) {
    if (messages.empty() || messages.back().role != ChatRole::model)
        return messages;
    std::vector<ChatMessage> marked = messages;
    // Replaces any interruption already on the reply, including the one markWriting put there.
    marked.back().interruption = ReplyInterruption{error};
    return marked;
}

std::vector<ChatMessage> withoutEmptyReply(const std::vector<ChatMessage> &messages) {
    if (messages.empty())
        return messages;
    // Empty means exactly no text and no tool calls. A reply that only called tools is kept,
    // because its calls are part of the conversation.
    const ChatMessage &last = messages.back();
    if (last.role != ChatRole::model || !last.text.isEmpty() || !last.toolCalls.empty())
        return messages;
    std::vector<ChatMessage> kept(messages.begin(), messages.end() - 1);
    if (last.otherBranches.empty())
        return kept;
    // The dropped reply was where versions part; the one before it (or after, for the first) stays.
    const qint64 count = qint64(last.otherBranches.size());
    // otherBranches leaves out the current version, so the one before it sits at branchIndex - 1.
    // With three versions and the last one empty, branchIndex is 2 and count is 2, giving index 1.
    // With the first one empty, -1 is clamped to 0, which picks the version after it.
    const qint64 index = std::clamp(last.branchIndex - 1, qint64(0), count - 1);
    const std::vector<ChatMessage> &version = last.otherBranches[size_t(index)];
    // The code below needs a first message to carry the remaining versions.
    if (version.empty())
        return kept;
    std::vector<std::vector<ChatMessage>> others;
    for (qint64 i = 0; i < count; ++i) {
        if (i != index)
            others.push_back(last.otherBranches[size_t(i)]);
    }
    // The first message of the chosen version takes over the remaining versions and its new
    // position among them; the messages that followed it in that version come along after it.
    kept.push_back(version.front().withBranches(std::move(others), index));
    kept.insert(kept.end(), version.begin() + 1, version.end());
    return kept;
}

// Rethrows the error to learn its type, so the pointer must hold an exception. A wrapped cause
// goes through the same steps again, down to the first one that yields text.
QString replyErrorText(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const genkit::ModelError &e) {
        const QString message = e.message().trimmed();
        if (!message.isEmpty())
            return message;
        if (e.cause())
            return replyErrorText(e.cause());
        return genkit::statusName(e.status());
    } catch (const std::exception &e) {
        QString text = QString::fromUtf8(e.what()).trimmed();
        // The prefix is 11 characters long, and trimming comes first: "Exception: disk full "
        // becomes "disk full".
        if (text.startsWith(QStringLiteral("Exception: ")))
            text = text.mid(11);
        return text;
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QMap<QString, QString> seenFiles(const std::vector<ChatMessage> &messages) {
    QMap<QString, QString> seen;
    for (const ChatMessage &message : messages)
        forEachSeenFile(message, [&seen](const QString &path, const QString &hash) { seen.insert(path, hash); });
    return seen;
}

QMap<QString, std::optional<QString>> knownFiles(const std::vector<ChatMessage> &messages) {
    QMap<QString, std::optional<QString>> known;
    for (const ChatMessage &message : messages) {
        // Changes go in before the reads of the same message, so a file both changed and read
        // there ends with the hash of the read. A deleted file stays in the map without a hash.
        if (message.changedFiles) {
            for (const auto &[path, hash] : *message.changedFiles)
                known.insert(path, hash);
        }
        forEachSeenFile(message, [&known](const QString &path, const QString &hash) { known.insert(path, hash); });
    }
    return known;
}

std::vector<ChatMessage> markWriting(const std::vector<ChatMessage> &messages) {
    if (messages.empty() || messages.back().role != ChatRole::model)
        return messages;
    std::vector<ChatMessage> marked = messages;
    marked.back().interruption = ReplyInterruption{};
    return marked;
}

std::optional<QString> skillInvocation(const QString &text, const std::vector<Skill> &skills) {
    const std::optional<SkillInvocation> invocation = findSkillInvocation(text, skills);
    if (!invocation)
        return std::nullopt;
    return invocation->skill.prompt(invocation->arguments);
}

QString titleFrom(const QString &text) {
    constexpr qsizetype kLongest = 40;
    // The line is cut before trimming, so text that starts with a line break gives an empty title.
    const qsizetype lineEnd = text.indexOf(u'\n');
    const QString line = (lineEnd < 0 ? text : text.left(lineEnd)).trimmed();
    if (line.size() <= kLongest)
        return line;
    // The limit counts UTF-16 units. After 39 letters, a character of two units would straddle the
    // cut, so it is dropped whole and the ellipsis follows the 39 letters.
    return leftWholeCharacters(line, kLongest) + QChar(0x2026);
}

QSet<QString> loadedInstructions(const std::vector<ChatMessage> &messages) {
    QSet<QString> files;
    for (const ChatMessage &message : messages) {
        for (const ToolCall &call : message.toolCalls) {
            if (!call.output || !call.output->is_object())
                continue;
            const auto instructions = call.output->find("instructions");
            if (instructions == call.output->end() || !instructions->is_array())
                continue;
            for (const Json &entry : *instructions) {
                // The order of the checks matters: the key is read only once the entry is known to
                // be an object that has it.
                if (entry.is_object() && entry.contains("file") && entry["file"].is_string())
                    files.insert(entry["file"].get<QString>());
            }
        }
    }
    return files;
}

// Merges two sources into one set of names. Invoked skills are recognised by the display name in
// their tag but recorded under their folder's last segment, so they match the names use_skill
// calls carry.
QSet<QString> loadedSkills(const std::vector<ChatMessage> &messages, const std::vector<Skill> &skills) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QSet<QString> names;
    for (const ChatMessage &message : messages) {
        if (message.skillPrompt) {
            for (const Skill &skill : skills) {
                if (!skill.folder)
                    continue;
                const QString tag = QStringLiteral("<skill name=\"%1\">").arg(skill.name);
                if (!message.skillPrompt->contains(tag))
                    continue;
                // Skipping empty parts lets a trailing separator through:
                // "C:\skills\release-notes\" still ends in "release-notes". A folder made only of
                // separators leaves no segment and adds nothing.
                const QStringList segments = skill.folder->split(separators, Qt::SkipEmptyParts);
                if (!segments.isEmpty())
                    names.insert(segments.last());
            }
        }
        for (const ToolCall &call : message.toolCalls) {
            if (const std::optional<QString> name = skillNameOf(call))
                names.insert(*name);
        }
    }
    return names;
}

std::optional<QString> skillNameOf(const ToolCall &call) {
    // A call without a name is ruled out before name() is asked for.
    if (!call.hasName() || call.name() != QStringLiteral("use_skill"))
        return std::nullopt;
    const Json input = call.input();
    if (!input.is_object() || !input.contains("skillName") || !input["skillName"].is_string())
        return std::nullopt;
    return input["skillName"].get<QString>();
}

// Both parameters are taken by value so that they live in the coroutine while it waits; `ask` may
// itself be a coroutine lambda whose captures must outlast the wait.
QCoro::Task<std::optional<QString>> writeConversationTitle(TitleAsk ask, std::vector<ChatMessage> messages) {
    if (messages.size() < 2 || messages.front().text.isEmpty())
        co_return std::nullopt;
    QCoro::Task<QString> asking = ask(conversationTitlePrompt(messages[0].text, messages[1].text));
    const QString reply = co_await asking;
    co_return cleanTitle(reply);
}

}  // namespace pelto::runtime
