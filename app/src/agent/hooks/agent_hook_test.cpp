/*
 * Checks two things derived from a hook's fields: which targets its matcher accepts, and the exact
 * text of its fingerprint. The matcher test walks a table of event, matcher and target, while the
 * fingerprint test changes one field at a time and compares the result. Stored approvals are
 * looked up by that text, so if an expected string here has to change, answers saved under the old
 * one are no longer found.
 */
#include "agent/hooks/agent_hook.h"

#include <gtest/gtest.h>

using namespace pelto::hooks;

namespace {

AgentHook commandHook(HookEvent event, const QString &matcher, const QString &command) {
    AgentHook hook;
    hook.event = event;
    hook.matcher = matcher;
    hook.command = command;
    return hook;
}

}  // namespace

TEST(AgentHook, MatchesToolNamesBothWays) {
    struct Case {
        HookEvent event;
        const char *matcher;
        const char *target;
        bool matches;
    };
    // A tool matcher may use either agent's name for the tool, is case-sensitive and must cover
    // the whole name, so "Bas" fails. A pattern that doesn't compile, such as "(Bash", matches
    // nothing. The last row shows that the other agent's names count for tool events only.
    const Case cases[] = {
        {HookEvent::preToolUse, "Edit|Write", "editFile", true},
        {HookEvent::preToolUse, "Bash", "runTerminalCommand", true},
        {HookEvent::preToolUse, "bash", "runTerminalCommand", false},
        {HookEvent::preToolUse, "runTerminalCommand", "runTerminalCommand", true},
        {HookEvent::preToolUse, " * ", "readFile", true},
        {HookEvent::preToolUse, "", "readFile", true},
        {HookEvent::preToolUse, "Re.*", "readFile", true},
        {HookEvent::preToolUse, "Re.", "readFile", false},
        {HookEvent::preToolUse, "(Bash", "runTerminalCommand", false},
        {HookEvent::preToolUse, "Bas", "runTerminalCommand", false},
        {HookEvent::stop, "anything", "x", true},
        {HookEvent::sessionEnd, "clear", "clear", true},
        {HookEvent::sessionEnd, "clear", "other", false},
        {HookEvent::sessionEnd, "Bash", "runTerminalCommand", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(commandHook(c.event, c.matcher, "x").matches(c.target), c.matches)
            << c.matcher << " against " << c.target;
}

TEST(AgentHook, FingerprintHoldsEveryValue) {
    AgentHook plain = commandHook(HookEvent::preToolUse, "Bash", "check.sh");
    EXPECT_EQ(plain.fingerprint(), R"(["PreToolUse","Bash","check.sh",60])");
    plain.blockOnFailure = true;
    EXPECT_EQ(plain.fingerprint(), R"(["PreToolUse","Bash","check.sh",60,"block"])");
    plain.blockOnFailure = false;
    plain.async = true;
    // Setting async switches to the long form, which names the type and keeps a place for unset
    // values. An unset time-out is null here, where the short form writes the default of 60.
    EXPECT_EQ(plain.fingerprint(), R"(["PreToolUse","Bash","command","check.sh","async","",{},[],"",null,null])");

    AgentHook http;
    http.event = HookEvent::stop;
    http.type = HookType::http;
    http.url = "https://example.test/h";
    http.headers = {{"Authorization", "Bearer $TOKEN"}};
    http.allowedEnvVars = {"TOKEN"};
    http.timeout = 5;
    const QString before = http.fingerprint();
    EXPECT_EQ(
        before,
        R"(["Stop","","http","","https://example.test/h",{"Authorization":"Bearer $TOKEN"},["TOKEN"],"",null,5])");
    // An approval given for TOKEN must not carry over to HOME, so a longer list has to change the
    // fingerprint.
    http.allowedEnvVars.append("HOME");
    EXPECT_NE(http.fingerprint(), before);
    EXPECT_EQ(http.summary(), "POST https://example.test/h");
}
