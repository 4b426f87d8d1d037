/*
 * Checks the reply history functions on small conversations built by hand, with no model behind
 * them. Two helpers make the tool calls and model replies, and each test then sets the hashes,
 * branches or changed files it is about. Most expectations compare whole lists, maps or sets, so
 * an extra entry fails a test just as a missing one does. The title test passes in a coroutine
 * that counts its calls and records its prompt, which shows both when a title is asked for and
 * with what.
 */
#include <gtest/gtest.h>

#include "agent/llm/genkit/model_error.h"
#include "agent/runtime/reply_history.h"
#include "testing/wait.h"

namespace {

using pelto::ChatMessage;
using pelto::ChatRole;
using pelto::ToolCall;

// Wraps name and input in the nested "toolRequest" object that a call's name and input are read
// from. Without an `output` the call counts as unfinished, and seenFileHash is left for the test
// to set.
ToolCall call(const char *name, Json input, std::optional<Json> output = std::nullopt) {
    ToolCall toolCall;
    toolCall.request = Json{{"toolRequest", {{"ref", "r"}, {"name", name}, {"input", std::move(input)}}}};
    toolCall.output = std::move(output);
    return toolCall;
}

ChatMessage modelReply(const QString &text) { return ChatMessage(ChatRole::model, text); }

TEST(ReplyHistory, RecordsFailedAndEmptyReplies) {
    const std::vector<ChatMessage> asked = {ChatMessage(ChatRole::user, "hi")};
    // The last message is the user's, so there is no reply to mark and the list comes back equal.
    EXPECT_EQ(pelto::runtime::markFailed(asked, "boom"), asked);
    const auto failed = pelto::runtime::markFailed({asked[0], modelReply("half")}, "boom");
    ASSERT_TRUE(failed.back().interruption);
    EXPECT_EQ(failed.back().interruption->error, "boom");

    // No text but one tool call: this reply must survive, just like the one that has text only.
    ChatMessage withCall = modelReply("");
    withCall.toolCalls.push_back(call("readFile", Json::object()));
    for (const ChatMessage &kept : {modelReply("text"), withCall})
        EXPECT_EQ(pelto::runtime::withoutEmptyReply({asked[0], kept}).size(), 2u);
    EXPECT_EQ(pelto::runtime::withoutEmptyReply({asked[0], modelReply("")}), asked);

    // The first of three versions was empty: the second takes its place and keeps the third.
    ChatMessage emptyFirst = modelReply("");
    emptyFirst.otherBranches = {{modelReply("second"), ChatMessage(ChatRole::user, "more")}, {modelReply("third")}};
    emptyFirst.branchIndex = 0;
    // branchIndex 0 gives -1, clamped to 0, so the version starting with "second" is chosen. Its
    // two messages follow the question, which makes three, and "third" is the one version left
    // beside it.
    const auto replaced = pelto::runtime::withoutEmptyReply({asked[0], emptyFirst});
    ASSERT_EQ(replaced.size(), 3u);
    EXPECT_EQ(replaced[1].text, "second");
    EXPECT_EQ(replaced[1].branchIndex, 0);
    ASSERT_EQ(replaced[1].otherBranches.size(), 1u);
    EXPECT_EQ(replaced[1].otherBranches[0][0].text, "third");
    EXPECT_EQ(replaced[2].text, "more");

    // The last of three: the one before it stays, at its index.
    ChatMessage emptyLast = modelReply("");
    emptyLast.otherBranches = {{modelReply("first")}, {modelReply("second")}};
    emptyLast.branchIndex = 2;
    // branchIndex 2 gives index 1, the entry "second", and "first" remains as its other version.
    const auto before = pelto::runtime::withoutEmptyReply({asked[0], emptyLast});
    EXPECT_EQ(before[1].text, "second");
    EXPECT_EQ(before[1].branchIndex, 1);
    EXPECT_EQ(before[1].otherBranches[0][0].text, "first");
}

TEST(ReplyHistory, NamesTheErrorOfAFailedReply) {
    using pelto::genkit::ModelError;
    using pelto::genkit::StatusCode;
    // Takes the error by its own type, not as a base class, because make_exception_ptr stores a
    // copy of the static type and the catch clauses choose by it.
    const auto text = [](auto error) { return pelto::runtime::replyErrorText(std::make_exception_ptr(error)); };
    EXPECT_EQ(text(ModelError(StatusCode::unavailable, "  Overloaded  ")), "Overloaded");
    // With neither a message nor a cause, the name of the status is all that is left to show.
    EXPECT_EQ(text(ModelError(StatusCode::internal, "")), "INTERNAL");
    // A message of only spaces counts as none, so the text comes from the wrapped error instead.
    EXPECT_EQ(text(ModelError(StatusCode::unknown, " ", std::nullopt,
                              std::make_exception_ptr(std::runtime_error("Connection refused")))),
              "Connection refused");
    // Covers both the prefix that is cut off and the space at the end that is trimmed.
    EXPECT_EQ(text(std::runtime_error("Exception: disk full ")), "disk full");
}

TEST(ReplyHistory, KnowsWhatEarlierRepliesGaveTheModel) {
    ToolCall read = call("readFile", Json{{"path", "a.txt"}}, Json{{"path", "/p/a.txt"}});
    read.seenFileHash = "h1";
    // The same file read again with other content: the path is equal and only the hash differs, so
    // the later hash has to win.
    ToolCall reread = read;
    reread.seenFileHash = "h2";
    // Has a hash, but its result holds an error and no path, so it must not count as a seen file.
    ToolCall failedRead = call("readFile", Json{{"path", "b.txt"}}, Json{{"error", "missing"}});
    failedRead.seenFileHash = "h3";
    // The opposite case: the result has a path, but there is no hash to record.
    ToolCall unhashed = call("readFile", Json{{"path", "c.txt"}}, Json{{"path", "/p/c.txt"}});
    // Only the first of the three entries is usable; the second has a number for its file and the
    // third is not an object. The call has no hash either, so its own path stays out of the seen
    // files.
    const ToolCall instructed =
        call("readFile", Json::object(),
             Json{{"path", "/p/src/x.cpp"},
                  {"instructions", Json::array({Json{{"file", "/p/src/AGENTS.md"}}, Json{{"file", 3}}, "odd"})}});
    ChatMessage first = modelReply("one");
    first.toolCalls = {read, failedRead, unhashed, instructed};
    ChatMessage second = modelReply("two");
    // The order matters, since the checks below pick calls by index: 1 is a proper use_skill call,
    // 2 has a number as its skill name, and 3 carries a skill name but belongs to another tool.
    second.toolCalls = {reread, call("use_skill", Json{{"skillName", "deploy"}}),
                        call("use_skill", Json{{"skillName", 4}}), call("other", Json{{"skillName", "nope"}})};
    const std::vector<ChatMessage> messages = {first, second};

    // One entry is left out of five calls with or without a hash: "h2" has replaced "h1".
    EXPECT_EQ(pelto::runtime::seenFiles(messages), (QMap<QString, QString>{{"/p/a.txt", "h2"}}));
    EXPECT_EQ(pelto::runtime::loadedInstructions(messages), QSet<QString>{"/p/src/AGENTS.md"});
    EXPECT_EQ(pelto::runtime::skillNameOf(second.toolCalls[1]), "deploy");

    // A skill the user invoked counts under its folder's name, whichever separator the path uses;
    // one without a folder cannot be loaded by use_skill, so it never counts.
    pelto::Skill invoked;
    invoked.name = "Release Notes";
    invoked.folder = "C:\\skills\\release-notes\\";
    pelto::Skill command;
    command.name = "lint";
    ChatMessage asking(ChatRole::user, "/release-notes");
    // Holds the tags of both skills, so "lint" is missing from the result only because it has no
    // folder.
    asking.skillPrompt = "<skill name=\"Release Notes\">Write them.</skill><skill name=\"lint\">Lint.</skill>";
    EXPECT_EQ(pelto::runtime::loadedSkills({asking, first, second}, {invoked, command}),
              (QSet<QString>{"release-notes", "deploy"}));
    EXPECT_EQ(pelto::runtime::skillNameOf(second.toolCalls[2]), std::nullopt);
    EXPECT_EQ(pelto::runtime::skillNameOf(second.toolCalls[3]), std::nullopt);
}

TEST(ReplyHistory, KnowsTheFilesTheConversationSawOrChanged) {
    ToolCall read = call("readFile", Json{{"path", "a.txt"}}, Json{{"path", "/p/a.txt"}});
    read.seenFileHash = "read";
    ChatMessage reading = modelReply("read");
    reading.toolCalls = {read};
    ChatMessage changing = modelReply("changed");
    // A path without a hash stands for a deleted file, and it must stay in the result rather than
    // vanish.
    changing.changedFiles = pelto::ChangedFiles{{"/p/a.txt", QString("changed")}, {"/p/gone.txt", std::nullopt}};

    using Known = QMap<QString, std::optional<QString>>;
    // The same two messages in both orders: whichever comes last decides the hash of "/p/a.txt",
    // while the deleted file is unaffected.
    EXPECT_EQ(pelto::runtime::knownFiles({changing, reading}),
              (Known{{"/p/a.txt", QString("read")}, {"/p/gone.txt", std::nullopt}}));
    EXPECT_EQ(pelto::runtime::knownFiles({reading, changing}),
              (Known{{"/p/a.txt", QString("changed")}, {"/p/gone.txt", std::nullopt}}));
    // Within one message the reads come after its own changes.
    ChatMessage both = changing;
    both.toolCalls = {read};
    EXPECT_EQ(pelto::runtime::knownFiles({both})["/p/a.txt"], QString("read"));

    // The model's message is not the last one here, so markWriting must leave the list as it is.
    const std::vector<ChatMessage> asked = {modelReply("a"), ChatMessage(ChatRole::user, "b")};
    EXPECT_EQ(pelto::runtime::markWriting(asked), asked);
    // An empty reply can be marked too, which is the state before its first text arrives.
    const auto writing = pelto::runtime::markWriting({ChatMessage(ChatRole::user, "b"), modelReply("")});
    EXPECT_EQ(writing.back().interruption, pelto::ReplyInterruption{});
}

TEST(ReplyHistory, TitlesANewChatFromItsFirstLine) {
    // One character that takes two UTF-16 units, needed to test a cut that would fall in its
    // middle.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        QString text;
        QString title;
    };
    // The pairs of 40 and 41 letters sit on both sides of the limit: 40 stay as they are, 41
    // become 40 and an ellipsis. In the next case the emoji fills units 40 and 41, so only the 39
    // letters before it are kept.
    const Case cases[] = {
        {"  Ten chars!  \nsecond line", "Ten chars!"},
        {QString(40, u'a'), QString(40, u'a')},
        {QString(41, u'a'), QString(40, u'a') + QChar(0x2026)},
        {QString(39, u'a') + emoji + "tail", QString(39, u'a') + QChar(0x2026)},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pelto::runtime::titleFrom(c.text), c.title) << c.text.toStdString();
}

TEST(ReplyHistory, ExpandsTheSkillATextInvokes) {
    // One skill takes its arguments as a whole through $ARGUMENTS, the other by position through
    // $1.
    const pelto::Skill review = pelto::Skill::parse("Review $ARGUMENTS carefully.", "/home/u/.skills/review", "review");
    const pelto::Skill deploy = pelto::Skill::parseCommand("Deploy to $1 now.", "/p/.commands/deploy.md", "deploy");
    const std::vector<pelto::Skill> skills{review, deploy};
    // Each case brings its own list of skills, so the last one can show that a known name means
    // nothing when no skills are given.
    struct Case {
        const char *text;
        std::vector<pelto::Skill> skills;
        std::optional<QString> prompt;
    };
    // The expected prompts are made by the skills themselves, so these cases test only which skill
    // is found and which arguments it gets. A name that is unknown, not at the start or without
    // its slash finds none.
    const Case cases[] = {
        {"/review the parser", skills, review.prompt("the parser")},
        {"/deploy staging eu", skills, deploy.prompt("staging eu")},
        {"/review", skills, review.prompt("")},
        {"/unknown the parser", skills, std::nullopt},
        {"please /review this", skills, std::nullopt},
        {"review the parser", skills, std::nullopt},
        {"/review the parser", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pelto::runtime::skillInvocation(QString::fromUtf8(c.text), c.skills), c.prompt);
    }
    // The arguments reach the body, not only the wrapper around it.
    EXPECT_TRUE(pelto::runtime::skillInvocation("/deploy staging", skills)->contains("Deploy to staging now."));
    EXPECT_TRUE(pelto::runtime::skillInvocation("/review x", skills)->contains("Review x carefully."));
}

TEST(ReplyHistory, AsksForATitleOnlyAfterTheFirstExchange) {
    int asked = 0;
    QString prompt;
    // Captures by reference, so `asked` and `prompt` can be checked after the task has ended.
    const pelto::runtime::TitleAsk ask = [&](QString text) -> QCoro::Task<QString> {
        ++asked;
        prompt = text;
        // Has a label in front and a second line, so the expected title also proves that the
        // answer was cleaned.
        co_return QStringLiteral("Title: Fixing the build\nmore");
    };
    const ChatMessage question(ChatRole::user, "Why does the build fail?");
    EXPECT_EQ(testing_support::runTask(pelto::runtime::writeConversationTitle(ask, {question})), std::nullopt);
    EXPECT_EQ(testing_support::runTask(
                  pelto::runtime::writeConversationTitle(ask, {ChatMessage(ChatRole::user, ""), modelReply("x")})),
              std::nullopt);
    // Still zero after a lone question and after a question without text: the model was not asked
    // at all, rather than asked and ignored.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(testing_support::runTask(
                  pelto::runtime::writeConversationTitle(ask, {question, modelReply("A missing header.")})),
              "Fixing the build");
    EXPECT_EQ(asked, 1);
    // Both sides of the exchange must reach the prompt, not just the question.
    EXPECT_TRUE(prompt.contains("Why does the build fail?"));
    EXPECT_TRUE(prompt.contains("A missing header."));
}

}  // namespace
