/*
 * Checks how versions of a conversation are added and switched, which rounds of a reply count as
 * checkpoints, and how file snapshots and diffs are gathered from tool calls. The branch tests
 * compare a compact text outline, so order, nesting and the stored index show in one string. The
 * file tests build their calls with one helper whose defaults describe a successful edit, and each
 * case then alters the one property it is about.
 */
#include <gtest/gtest.h>

#include "shared/models/changed_file.h"
#include "shared/models/chat_message.h"

namespace pelto {
namespace {

ChatMessage user(const char *text) { return {ChatRole::user, QString::fromUtf8(text)}; }
ChatMessage reply(const char *text) { return {ChatRole::model, QString::fromUtf8(text)}; }

// The texts of a list of messages, with each message's versions in brackets: "a[b|c] d".
QString outline(const std::vector<ChatMessage> &messages) {
    QStringList parts;
    // Versions are outlined by recursion, so a branching message inside a stored version shows its
    // own brackets.
    for (const ChatMessage &m : messages) {
        QString part = m.text;
        if (!m.otherBranches.empty()) {
            QStringList versions;
            for (const auto &version : m.otherBranches)
                versions << outline(version);
            part += QStringLiteral("[%1@%2]").arg(versions.join(u'|')).arg(m.branchIndex);
        }
        parts << part;
    }
    return parts.join(u' ');
}

TEST(ChatMessageBranchesTest, BranchWithKeepsEveryVersion) {
    // v1 is current at index 1, between v0 and v2, so the full order is v0, v1, v2 and the added
    // v3 lands at index 3.
    ChatMessage point = user("v1").withBranches({{user("v0"), reply("r0")}, {user("v2"), reply("r2")}}, 1);
    const std::vector<ChatMessage> tail{point, reply("r1")};
    EXPECT_EQ(point.branchCount(), 3);
    const auto replaced = point.branchWith(tail, user("v3"));
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(outline(replaced), QStringLiteral("v3[v0 r0|v1 r1|v2 r2@3]"));
    EXPECT_EQ(replaced[0].branchCount(), 4);
    QStringList versions;
    // The current version is passed in stripped; otherwise v3 would print its own bracketed
    // versions again.
    for (const auto &version : replaced[0].branches({replaced[0].withoutBranches()}))
        versions << outline(version);
    EXPECT_EQ(versions.join(u'|'), QStringLiteral("v0 r0|v1 r1|v2 r2|v3"));
}

TEST(ChatMessageBranchesTest, SwitchAndSwitchBack) {
    // A branching message deep inside another version: its versions must travel with it untouched.
    const ChatMessage nested = user("n1").withBranches({{user("n0")}}, 1);
    const ChatMessage point = user("a").withBranches({{user("b"), reply("rb"), nested}}, 1);
    const std::vector<ChatMessage> tail{point, reply("ra")};
    EXPECT_EQ(point.switchBranch(tail, 1), tail);  // already current
    EXPECT_EQ(point.switchBranch(tail, 2), tail);  // out of range
    EXPECT_EQ(point.switchBranch(tail, -1), tail);

    const auto switched = point.switchBranch(tail, 0);
    EXPECT_EQ(outline(switched), QStringLiteral("b[a ra@0] rb n1[n0@1]"));  // the nested point moves along
    EXPECT_EQ(switched.front().branchIndex, 0);
    // After the switch, b is the head at index 0 and the version starting with a is at index 1.
    // Going back must restore the very same list, index and nested versions included.
    const auto back = switched.front().switchBranch(switched, 1);
    EXPECT_EQ(back, tail);
}

// By default a finished edit of a file that held "old". An empty `before` stands for a file that
// had no earlier text.
ToolCall change(const char *path, std::optional<qint64> round, const char *output = R"({"ok":true})",
                const char *diff = "@@", std::optional<QString> before = QStringLiteral("old")) {
    ToolCall call;
    call.request = Json::parse(R"({"toolRequest":{"name":"editFile"}})");
    call.round = round;
    call.output = Json::parse(output);
    call.diff = QString::fromUtf8(diff);
    call.snapshot = FileSnapshot{QString::fromUtf8(path), std::move(before)};
    return call;
}

TEST(ChatMessageBranchesTest, CheckpointRounds) {
    ChatMessage m = reply("");
    // Rounds 1, 3, 3 and 2 changed files; the failed, the declined and the roundless call don't
    // count. Sorted without repeats that is 1, 2, 3, and the lowest is dropped.
    m.toolCalls = {change("a", 1),
                   change("b", 3),
                   change("c", 3),
                   change("d", 2),
                   change("e", 5, R"({"error":"no"})"),
                   change("f", 6, R"({"declined":true,"error":"x"})"),
                   change("g", std::nullopt)};
    EXPECT_EQ(m.checkpointRounds(), (std::vector<qint64>{2, 3}));
    // Two changes in a single round leave nothing once that round is dropped.
    m.toolCalls = {change("a", 4), change("b", 4)};
    EXPECT_TRUE(m.checkpointRounds().empty());
}

TEST(FileSnapshotTest, SinceAndBefore) {
    ChatMessage first = reply("");
    ToolCall viaSubagent = change("sub.txt", 2);
    viaSubagent.subagentChanges = {change("deeper-owner.txt", 2)};
    ToolCall agent = change("agent.txt", 2);
    agent.subagentChanges = {viaSubagent};  // one level counts; its own subagent changes do not
    first.toolCalls = {change("early.txt", 1), change("none.txt", std::nullopt),
                       change("a.txt", 2, "{}", "@@", QStringLiteral("v1")), agent};
    ChatMessage second = reply("");
    // a.txt is changed again here, so the tests can tell whether the earliest text, v1, wins over
    // v2.
    second.toolCalls = {change("a.txt", 1, "{}", "@@", QStringLiteral("v2")),
                        change("new.txt", 1, "{}", "@@", std::nullopt)};
    const std::vector<ChatMessage> messages{user("go"), first, second};

    const auto paths = [](const std::vector<FileSnapshot> &snapshots) {
        QStringList list;
        for (const FileSnapshot &s : snapshots)
            list << s.path + QStringLiteral("=") + s.text.value_or(QStringLiteral("∅"));
        return list.join(u',');
    };
    // The round limit applies to the starting message alone: early.txt in round 1 is left out, yet
    // new.txt in round 1 of the following message is in. A call without a round is left out too.
    EXPECT_EQ(paths(FileSnapshot::since(messages, 1, 2)),
              QStringLiteral("a.txt=v1,agent.txt=old,sub.txt=old,new.txt=∅"));
    // From round 0 the whole starting message counts, including the call without a round.
    EXPECT_EQ(paths(FileSnapshot::since(messages, 1, 0)),
              QStringLiteral("early.txt=old,none.txt=old,a.txt=v1,agent.txt=old,sub.txt=old,new.txt=∅"));
    EXPECT_EQ(paths(FileSnapshot::since(messages, 2, 5)), QString());
    // A start past the last message or below zero gives an empty list.
    EXPECT_TRUE(FileSnapshot::since(messages, 3, 0).empty());
    EXPECT_TRUE(FileSnapshot::since(messages, -1, 0).empty());
    // The given order decides which snapshot is first: with `second` in front, a.txt keeps v2.
    EXPECT_EQ(paths(FileSnapshot::before({second, first})),
              QStringLiteral("a.txt=v2,new.txt=∅,early.txt=old,none.txt=old,agent.txt=old,sub.txt=old"));
}

TEST(ChangedFileTest, InCalls) {
    ToolCall created = change("new.txt", 1, "{}", "+a", std::nullopt);
    created.subagentChanges = {change("sub.txt", 1, "{}", "+s")};
    ToolCall noSnapshot = change("x", 1);
    noSnapshot.snapshot.reset();
    ToolCall unfinished = change("y", 1);
    unfinished.output.reset();
    const std::vector<ToolCall> calls{
        created,
        change("new.txt", 2, R"({"error":null})", "+b"),  // a null error is no failure
        change("skip1", 1, "{}", ""),
        change("skip2", 1, R"({"error":"boom"})"),
        change("skip3", 1, R"({"declined":true})"),
        noSnapshot,
        unfinished,
        change("old.txt", 3, R"("done")", "-x"),
    };
    // Both calls on new.txt merge into one entry with their diffs in call order, and it stays
    // marked as created although the later call found text there. The subagent's file follows its
    // owner, and a plain text output counts as success.
    EXPECT_EQ(ChangedFile::inCalls(calls),
              (std::vector<ChangedFile>{{QStringLiteral("new.txt"), true, {QStringLiteral("+a"), QStringLiteral("+b")}},
                                        {QStringLiteral("sub.txt"), false, {QStringLiteral("+s")}},
                                        {QStringLiteral("old.txt"), false, {QStringLiteral("-x")}}}));
}

}  // namespace
}  // namespace pelto
