/*
 * Drives HookSessions with real shell commands that append their input to a file, then reads the
 * file to see what ran. Appending is what makes the counts meaningful: a hook that ran twice would
 * leave its input there twice. Each test has its own TestEnvironment, whose root is the folder
 * handed to the hooks.
 */
#include "agent/hooks/hook_sessions.h"
#include "agent/hooks/hook_settings.h"

#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace pelto::hooks;
using testing_support::runTask;
using testing_support::TestEnvironment;
using testing_support::waitUntil;

namespace {

// Goes through the real parser, so the settings in the tests may leave out `type`, which then
// counts as a command. The path is only recorded as the hook's source; nothing is read from it.
ReplyHooks replyWith(const QByteArray &settings, const QString &folder) {
    ReplyHooks reply;
    reply.hooks = parseClaudeHooks(settings, HookScope::user, "/home/u/.claude/settings.json");
    reply.cwd = folder;
    reply.sessionId = "chat-1";
    return reply;
}

// Empty when the file can't be opened, so a test can poll it before the hook has created it.
QByteArray fileText(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(HookSessions, SessionEndHooksRunWithTheReasonOnce) {
    TestEnvironment environment;
    HookSessions sessions;
    sessions.started("chat-1", replyWith(R"({"hooks":{"SessionEnd":[{"matcher":"clear","hooks":[
        {"command":"cat >> ended.json"}]}]}})",
                                         environment.root()));
    runTask(sessions.end("chat-1", "clear"));
    EXPECT_TRUE(fileText(environment.root() + "/ended.json").contains("\"reason\":\"clear\""));
    // Compared as a whole below, so any further append by endAll would show.
    const QByteArray once = fileText(environment.root() + "/ended.json");
    runTask(sessions.endAll("other"));  // the chat was forgotten when it ended
    EXPECT_EQ(fileText(environment.root() + "/ended.json"), once);
}

TEST(HookSessions, IdleNoticeFollowsAWaitUnlessANewReplyStarts) {
    TestEnvironment environment;
    HookSessions sessions(std::chrono::milliseconds(50));
    const ReplyHooks hooks = replyWith(R"({"hooks":{"Notification":[{"matcher":"idle_prompt","hooks":[
        {"command":"cat >> idle.json"}]}]}})",
                                       environment.root());
    sessions.started("chat-1", hooks);
    sessions.waiting("chat-1");
    // This cancels the first 50 ms timer, and the second waiting() starts a new one, so two waits
    // must lead to one notice.
    sessions.started("chat-1", hooks);  // the next reply began before the notice
    sessions.waiting("chat-1");
    ASSERT_TRUE(waitUntil([&] { return fileText(environment.root() + "/idle.json").contains("idle_prompt"); }));
    const QByteArray text = fileText(environment.root() + "/idle.json");
    EXPECT_EQ(text.count("hook_event_name"), 1);
    EXPECT_TRUE(text.contains("\"message\":\"Claude is waiting for your input\""));
}
