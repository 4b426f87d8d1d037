/*
 * Checks the conversion at two levels: the part builders are called directly, and whole messages
 * go through requestMessages. Most message tests compare JSON dumps, so the order of parts and
 * messages is checked along with their content. Small builders make calls and reasoning whose
 * texts name their origin, which lets a dump be traced back to its record. The later tests cover
 * the edges: shared offsets, unanswered calls, UTF-16 positions and damaged records.
 */
#include <gtest/gtest.h>

#include "agent/llm/chat_request_messages.h"
#include "shared/models/record_format_error.h"

namespace pelto::llm {
namespace {

// The request messages in the layer's own JSON, one message a line, for compact expectations.
std::string dump(const std::vector<genkit::Message> &messages) {
    std::string lines;
    for (const genkit::Message &m : messages)
        lines += m.toJson().dump() + "\n";
    return lines;
}

// The request is the same for each call, so differences between results come only from the output
// and the cleared flag.
ToolCall callWithOutput(const char *output, bool cleared = false) {
    ToolCall call;
    call.request = Json::parse(R"({"toolRequest":{"ref":"r1","name":"screenshot","input":{"app":"x"}}})");
    call.output = Json::parse(output);
    call.outputCleared = cleared;
    return call;
}

TEST(ChatRequestMessagesTest, ToolPartsCarryRefNameAndMedia) {
    const char *const withImage = R"({"title":"Home","imageData":"data:image/png;base64,QUJD"})";
    const genkit::Part response = toolResponsePart(callWithOutput(withImage));
    EXPECT_EQ(response.kind, genkit::Part::Kind::toolResponse);
    EXPECT_EQ(response.ref, QStringLiteral("r1"));
    EXPECT_EQ(response.name, QStringLiteral("screenshot"));
    // The image has left the output: only the title remains as JSON, and the data URL travels as a
    // media part instead of being sent twice.
    EXPECT_EQ(response.output.dump(), R"({"title":"Home"})");
    ASSERT_EQ(response.content.size(), 1u);
    EXPECT_EQ(response.content[0],
              genkit::Part::makeMedia(QStringLiteral("image/png"), QStringLiteral("data:image/png;base64,QUJD")));

    // A cleared output sends neither its text nor its media.
    const genkit::Part cleared = toolResponsePart(callWithOutput(withImage, true));
    // A fixed placeholder text takes the output's place, so the request still has a matching
    // response.
    EXPECT_EQ(cleared.output, Json(ToolCall::clearedOutputText));
    EXPECT_TRUE(cleared.content.empty());

    // Of the three entries only the data URL becomes media; the web link and the number 7 are
    // passed over without an error.
    const ToolCall mixed = callWithOutput(R"({"mediaData":["data:image/gif;base64,R0","https://x/y.png",7]})");
    EXPECT_EQ(toolResponsePart(mixed).content,
              std::vector<genkit::Part>{
                  genkit::Part::makeMedia(QStringLiteral("image/gif"), QStringLiteral("data:image/gif;base64,R0"))});
    EXPECT_EQ(toolRequestPart(mixed), genkit::Part::makeToolRequest(QStringLiteral("r1"), QStringLiteral("screenshot"),
                                                                    Json::parse(R"({"app":"x"})")));

    // A stored request that isn't a part object of its own is rebuilt from its name and input.
    ToolCall bare;
    // No name can be read from a plain string, so rebuilding ends in an exception rather than in a
    // request for a nameless tool.
    bare.request = Json::parse(R"({"toolRequest":"x","other":1})");
    EXPECT_THROW(toolRequestPart(bare), RecordFormatError);
    ToolCall nameless;
    // A name that is a number is as bad as none. replyMessages asks hasName() first, so such a
    // record doesn't make a whole chat throw.
    nameless.request = Json::parse(R"({"toolRequest":{"name":5}})");
    nameless.output = Json("done");
    EXPECT_THROW(toolResponsePart(nameless), RecordFormatError);
}

TEST(ChatRequestMessagesTest, AttachmentParts) {
    const Attachment png(QStringLiteral("a.png"), QStringLiteral("image/png"), QStringLiteral("QUJD"));
    EXPECT_EQ(attachmentPart(png),
              genkit::Part::makeMedia(QStringLiteral("image/png"), QStringLiteral("data:image/png;base64,QUJD")));
    const Attachment pdf(QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), QStringLiteral("QUJD"));
    EXPECT_EQ(attachmentPart(pdf), genkit::Part::makeMedia(QStringLiteral("application/pdf"),
                                                           QStringLiteral("data:application/pdf;base64,QUJD")));
    struct Case {
        const char *mimeType;
        const char *text;
    };
    // The MIME type alone picks the wrapper, since name and data are the same in each case. The
    // name "n" shows up only in the file wrapper, which is the fallback for other text.
    const Case cases[] = {
        {"text/x-command-output", "The user ran this in their terminal:\n<command-output>\nbody\n</command-output>"},
        {"text/x-process",
         "The user mentioned this process running on their computer, as it was then; `controlProcess` can look at it "
         "again and control it:\n<process>\nbody\n</process>"},
        {"text/plain", "<file name=\"n\">\nbody\n</file>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mimeType);
        const genkit::Part part =
            attachmentPart(Attachment(QStringLiteral("n"), QString::fromLatin1(c.mimeType), QStringLiteral("body")));
        EXPECT_EQ(part, genkit::Part::makeText(QString::fromUtf8(c.text)));
    }
}

TEST(ChatRequestMessagesTest, UserMessagePartsInOrder) {
    // Every kind of context is filled in at once, so each index checked below pins one place in
    // the order.
    ChatMessage m(ChatRole::user, QStringLiteral("Fix it"));
    m.contextSummary = ContextSummary{QStringLiteral("S"), std::nullopt, std::nullopt};
    m.gitContext = QStringLiteral("On branch main");
    m.hookContext = QStringLiteral("H");
    // One file has a hash and one has none, to get both the plain line and the "(deleted)" line.
    m.changedFiles = ChangedFiles{{QStringLiteral("a.c"), QStringLiteral("h")}, {QStringLiteral("b.c"), std::nullopt}};
    m.agentReports = {AgentReport{QStringLiteral("ag"), {}, {}, {}, QStringLiteral("Report")}};
    m.skillPrompt = QStringLiteral("Skill");
    m.attachments = {Attachment(QStringLiteral("a.png"), QStringLiteral("image/png"), QStringLiteral("QUJD"))};
    const auto messages = requestMessages(m, QStringLiteral("any"), true);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].role, genkit::Role::user);
    const auto &parts = messages[0].content;
    // This has to stop the test on failure, because the checks below index up to parts[7].
    ASSERT_EQ(parts.size(), 8u);
    EXPECT_EQ(parts[0].text, QStringLiteral("The conversation so far was summarized to save space. Continue from this "
                                            "summary:\n\n<conversation_summary>\nS\n</conversation_summary>"));
    EXPECT_EQ(parts[1].text, QStringLiteral("On branch main"));
    EXPECT_EQ(parts[2].text,
              QStringLiteral("<system-reminder>\nThe user's hooks added this context to the message:\n\nH\n"
                             "</system-reminder>"));
    EXPECT_EQ(
        parts[3].text,
        QStringLiteral("<system-reminder>\nSince you last read or changed them, these files were changed outside "
                       "this conversation, by the user or by a command like a formatter:\n- a.c\n- b.c (deleted)\n"
                       "The changes were meant, so take them into account and don't undo them. What you read of "
                       "these files before may be out of date: read them again before relying on it. Don't "
                       "mention this reminder to the user.\n</system-reminder>"));
    EXPECT_EQ(parts[4].text, QStringLiteral("Report"));
    EXPECT_EQ(parts[5].text, QStringLiteral("Skill"));
    EXPECT_EQ(parts[6].kind, genkit::Part::Kind::media);
    EXPECT_EQ(parts[7].text, QStringLiteral("Fix it"));
}

TEST(ChatRequestMessagesTest, UserMessageEdges) {
    // 21 files is the smallest list that goes over the limit of 20.
    ChangedFiles many;
    for (int i = 1; i <= 21; ++i)
        many.emplace_back(QStringLiteral("f%1").arg(i), QStringLiteral("h"));
    const QString prompt = changedFilesPrompt(many);
    // The line break before "The changes" shows that the count is the last entry of the list; f21
    // is counted but not named.
    EXPECT_TRUE(prompt.contains(QStringLiteral("\n- f20\n- … and 1 more\nThe changes")));
    EXPECT_FALSE(prompt.contains(QStringLiteral("f21")));

    struct Case {
        const char *name;
        ChatMessage message;
        const char *expected;
    };
    ChatMessage emptyChanges(ChatRole::user, QStringLiteral("x"));
    // The field is set but holds no files, which differs from a field that was never set and must
    // give the same result.
    emptyChanges.changedFiles = ChangedFiles{};
    // An empty text adds no part of its own when an attachment or a report already gives the
    // message content. With neither, as in the "nothing" case, one empty text part is sent.
    ChatMessage attachmentOnly(ChatRole::user, QString());
    attachmentOnly.attachments = {
        Attachment(QStringLiteral("n.txt"), QStringLiteral("text/plain"), QStringLiteral("hi"))};
    ChatMessage reportsOnly(ChatRole::user, QString());
    reportsOnly.agentReports = {AgentReport{QStringLiteral("a"), {}, {}, {}, QStringLiteral("R")}};
    const Case cases[] = {
        {"empty changed files", emptyChanges, R"({"role":"user","content":[{"text":"x"}]})"},
        {"attachment only", attachmentOnly,
         R"({"role":"user","content":[{"text":"<file name=\"n.txt\">\nhi\n</file>"}]})"},
        {"reports only", reportsOnly, R"({"role":"user","content":[{"text":"R"}]})"},
        {"nothing", ChatMessage(ChatRole::user, QString()), R"({"role":"user","content":[{"text":""}]})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The model id can be empty here because user messages never look at it.
        EXPECT_EQ(dump(requestMessages(c.message, QString(), true)), std::string(c.expected) + "\n");
    }
}

// The ref is reused as the path and inside the output, so "out-c1" in a dump can only come from
// call c1. Having an output is what makes the call count as answered.
ToolCall answered(const char *ref, qint64 offset, std::optional<qint64> round) {
    ToolCall call;
    call.request = Json{{"toolRequest", {{"ref", ref}, {"name", "readFile"}, {"input", {{"path", ref}}}}}};
    call.offset = offset;
    call.round = round;
    call.output = Json(std::string("out-") + ref);
    return call;
}

// The text is stored both as plain text and inside the JSON part. Requests are built from the JSON
// part, which is why the signature has to reappear in the dumps.
Reasoning thought(const char *text, qint64 round, const char *model = "m1") {
    return Reasoning{
        QString::fromUtf8(text),  0,           round, {Json{{"reasoning", text}, {"metadata", {{"signature", "s"}}}}},
        QString::fromUtf8(model), std::nullopt};
}

// "A " call 1 "B " call 2 " C"
ChatMessage threeSegmentReply(const QString &closing = QStringLiteral(" C")) {
    ChatMessage m(ChatRole::model, QStringLiteral("A B") + closing);
    // Offsets 1 and 3 cut "A B C" into "A", " B" and " C", so each space stays with the text after
    // it.
    m.toolCalls = {answered("c1", 1, 1), answered("c2", 3, 2)};
    // Round 1 has two blocks, of which "r1" must win as the later one. Round 3 has one block from
    // another model and "final", which comes after the last call's round, 2.
    m.reasoning = {thought("early", 1), thought("r1", 1), thought("r2", 2), thought("other", 3, "m2"),
                   thought("final", 3)};
    return m;
}

TEST(ChatRequestMessagesTest, ReplyWithToolMessages) {
    // Rounds 1 and 2 each open their own request message. Round 3 is later than both calls, so
    // "final" opens the closing message.
    EXPECT_EQ(dump(requestMessages(threeSegmentReply(), QStringLiteral("m1"), true)),
              R"({"role":"model","content":[{"reasoning":"r1","metadata":{"signature":"s"}},{"text":"A"},)"
              R"({"toolRequest":{"ref":"c1","name":"readFile","input":{"path":"c1"}}}]})"
              "\n"
              R"({"role":"tool","content":[{"toolResponse":{"ref":"c1","name":"readFile","output":"out-c1"}}]})"
              "\n"
              R"({"role":"model","content":[{"reasoning":"r2","metadata":{"signature":"s"}},{"text":" B"},)"
              R"({"toolRequest":{"ref":"c2","name":"readFile","input":{"path":"c2"}}}]})"
              "\n"
              R"({"role":"tool","content":[{"toolResponse":{"ref":"c2","name":"readFile","output":"out-c2"}}]})"
              "\n"
              R"({"role":"model","content":[{"reasoning":"final","metadata":{"signature":"s"}},{"text":" C"}]})"
              "\n");

    // Only white space after the last call: the request ends with the tool message.
    const auto trailing = requestMessages(threeSegmentReply(QStringLiteral(" \n ")), QStringLiteral("m1"), true);
    // Two pairs and no closing message, so the reasoning of round 3 isn't sent either.
    ASSERT_EQ(trailing.size(), 4u);
    EXPECT_EQ(trailing.back().role, genkit::Role::tool);

    // Reasoning of another model is never sent.
    const std::string otherModel = dump(requestMessages(threeSegmentReply(), QStringLiteral("m3"), true));
    // The id "m3" matches no stored block, so the check covers every message of the request, not
    // just the last.
    EXPECT_EQ(otherModel.find("reasoning"), std::string::npos);
}

TEST(ChatRequestMessagesTest, GroupsOfCallsAtOneOffset) {
    ChatMessage m(ChatRole::model, QStringLiteral("Two at once."));
    // The text is 12 units long, so both calls sit at its very end and nothing is left for a
    // closing message.
    m.toolCalls = {answered("a", 12, 1), answered("b", 12, 1)};
    auto messages = requestMessages(m, QStringLiteral("m1"), true);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].content.size(), 3u);  // the text and two requests
    EXPECT_EQ(messages[1].content.size(), 2u);
    EXPECT_EQ(messages[1].content[1].ref, QStringLiteral("b"));

    // Only the round changes, which shows that an equal offset alone doesn't keep calls together.
    m.toolCalls[1].round = 2;
    messages = requestMessages(m, QStringLiteral("m1"), true);
    ASSERT_EQ(messages.size(), 4u);
    // The first group already used the text up to offset 12, so the second message holds just its
    // request.
    EXPECT_EQ(messages[2].content.size(), 1u);  // no text left before the second call
}

TEST(ChatRequestMessagesTest, UnansweredCallsAndPlainText) {
    ChatMessage cut(ChatRole::model, QStringLiteral("Working on it"));
    ToolCall running = answered("x", 5, 4);
    // Without an output the call is still open. It is left out of the request and its round 4 is
    // ignored when looking for the latest call.
    running.output.reset();
    cut.toolCalls = {running};
    cut.reasoning = {thought("r2", 2), thought("r4", 4)};
    // No call is answered, so the highest round supplies the reasoning: "r4" is sent and "r2" is
    // not.
    EXPECT_EQ(dump(requestMessages(cut, QStringLiteral("m1"), true)),
              R"({"role":"model","content":[{"reasoning":"r4","metadata":{"signature":"s"}},{"text":"Working on it"}]})"
              "\n");

    ChatMessage reply(ChatRole::model, QStringLiteral("Look. Done."));
    // The answered call is from round 1, so "r2" counts as final reasoning and "r1" is dropped.
    // The running call adds nothing to the text.
    reply.toolCalls = {answered("c1", 5, 1), running};
    reply.reasoning = {thought("r1", 1), thought("r2", 2)};
    // The description is inserted at offset 5, between "Look." and " Done.", with a blank line on
    // both sides.
    EXPECT_EQ(dump(requestMessages(reply, QStringLiteral("m1"), false)),
              R"({"role":"model","content":[{"reasoning":"r2","metadata":{"signature":"s"}},)"
              R"({"text":"Look.\n\n[Called readFile with {\"path\":\"c1\"}; result: \"out-c1\"]\n\n Done."}]})"
              "\n");
}

TEST(ChatRequestMessagesTest, ToolResponseCarriesMedia) {
    ChatMessage m(ChatRole::model, QString());
    ToolCall shot = answered("s", 0, 1);
    // Mixes a normal field with an image, to follow the split between output and media through a
    // whole reply. The text is empty, so the request message holds only the call.
    shot.output = Json::parse(R"({"ok":1,"imageData":"data:image/png;base64,QUJD"})");
    m.toolCalls = {shot};
    const auto messages = requestMessages(m, QStringLiteral("m1"), true);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].content[0].toJson().dump(),
              R"({"toolResponse":{"ref":"s","name":"readFile","output":{"ok":1},"content":[{"media":)"
              R"({"contentType":"image/png","url":"data:image/png;base64,QUJD"}}]}})");
}

TEST(ChatRequestMessagesTest, OffsetsCountUtf16Units) {
    // "😀" is two UTF-16 units: a call made right after it has offset 2.
    ChatMessage m(ChatRole::model, QStringLiteral("😀 done"));
    // Offset 1 would fall between the two halves of the emoji and leave broken text on both sides
    // of the call.
    m.toolCalls = {answered("e", 2, 1)};
    const auto messages = requestMessages(m, QStringLiteral("m1"), true);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].content[0].text, QStringLiteral("😀"));
    EXPECT_EQ(messages[2].content[0].text, QStringLiteral(" done"));
    // The version written as sentences must cut at the same place, so both forms of a reply agree.
    EXPECT_TRUE(m.textWithCallsDescribed().startsWith(QStringLiteral("😀\n\n[Called readFile")));
}

TEST(ChatRequestMessagesTest, DamagedStoredRepliesStaySendable) {
    ChatMessage m(ChatRole::model, QStringLiteral("abc"));
    ToolCall unnamed = answered("u", 1, 1);
    // The call has an output but no name, so it is skipped entirely and its offset 1 doesn't split
    // "abc".
    unnamed.request = Json::parse(R"({"toolRequest":{"input":{}}})");
    ToolCall beyond = answered("b", 99, 2);    // past the end of the text
    ToolCall backwards = answered("k", 0, 3);  // before the previous call
    m.toolCalls = {unnamed, beyond, backwards};
    // Offset 99 is pulled back to 3, so all of "abc" precedes call b. Offset 0 is raised to 3, so
    // call k gets no text, and none remains for a closing message.
    EXPECT_EQ(
        dump(requestMessages(m, QStringLiteral("m1"), true)),
        R"({"role":"model","content":[{"text":"abc"},{"toolRequest":{"ref":"b","name":"readFile","input":{"path":"b"}}}]})"
        "\n"
        R"({"role":"tool","content":[{"toolResponse":{"ref":"b","name":"readFile","output":"out-b"}}]})"
        "\n"
        R"({"role":"model","content":[{"toolRequest":{"ref":"k","name":"readFile","input":{"path":"k"}}}]})"
        "\n"
        R"({"role":"tool","content":[{"toolResponse":{"ref":"k","name":"readFile","output":"out-k"}}]})"
        "\n");
    // The sentence form clamps the same way: both descriptions follow the full text in call order,
    // and the unnamed call is missing here too.
    EXPECT_EQ(m.textWithCallsDescribed(),
              QStringLiteral("abc\n\n[Called readFile with {\"path\":\"b\"}; result: \"out-b\"]\n\n"
                             "\n\n[Called readFile with {\"path\":\"k\"}; result: \"out-k\"]\n\n"));
}

}  // namespace
}  // namespace pelto::llm
