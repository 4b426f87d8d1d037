/*
 * Checks the status derivation with a table of calls, each paired with the activity around it and
 * the expected kind and error. A final step answers the shared question and derives the status
 * again, to show that it no longer holds the call back.
 */
#include "features/chat/tool_call_status.h"

#include <gtest/gtest.h>

using namespace pelto;
using Kind = ToolCallStatus::Kind;

namespace {

// The ref is built from the name, so two calls made with the same name count as the same call and
// different names as different ones. Cases that pass no round get round 1.
ToolCall callOf(const char *name, std::optional<Json> output, qint64 round = 1) {
    ToolCall call;
    call.request =
        Json{{"toolRequest", {{"ref", std::string("ref_") + name}, {"name", name}, {"input", Json::object()}}}};
    call.round = round;
    call.output = std::move(output);
    return call;
}

TEST(ToolCallStatus, EachCallHasOneStatusFromItsOutputAndItsReply) {
    const auto approval = std::make_shared<ToolApproval>(callOf("editFile", std::nullopt));
    struct Case {
        const char *what;
        ToolCall call;
        CallActivity activity;
        Kind kind;
        std::optional<QString> error;
    };
    // The last two cases share one activity, with round 1 running and a question about `editFile`.
    // The `editFile` call matches by ref and waits; `readFile` has another ref, so it falls
    // through to the round check, where 1 equals 1, and is running.
    const std::vector<Case> cases = {
        {"finished", callOf("readFile", Json{{"content", "x"}}), {}, Kind::done, std::nullopt},
        {"an error", callOf("readFile", Json{{"error", "No such file."}}), {}, Kind::failed, "No such file."},
        {"declined",
         callOf("editFile", Json{{"error", "The user declined this change."}, {"declined", true}}),
         {},
         Kind::rejected,
         "The user declined this change."},
        {"a failing command",
         callOf("runTerminalCommand", Json{{"exitCode", 2}, {"stderr", "boom"}}),
         {},
         Kind::failed,
         "Exit code 2\nboom"},
        {"unfinished in an ended reply", callOf("readFile", std::nullopt), {}, Kind::cancelled, std::nullopt},
        {"still being written",
         callOf("readFile", std::nullopt),
         {true, std::nullopt, nullptr},
         Kind::pending,
         std::nullopt},
        {"in the running round", callOf("readFile", std::nullopt, 2), {true, 2, nullptr}, Kind::running, std::nullopt},
        {"waiting for the user",
         callOf("editFile", std::nullopt),
         {true, 1, approval},
         Kind::waitingForConfirmation,
         std::nullopt},
        {"beside the call asked about",
         callOf("readFile", std::nullopt),
         {true, 1, approval},
         Kind::running,
         std::nullopt},
    };
    for (const Case &c : cases) {
        const ToolCallStatus status = toolCallStatusOf(c.call, c.activity);
        EXPECT_EQ(status.kind, c.kind) << c.what;
        EXPECT_EQ(status.error, c.error) << c.what;
        // The approval must be handed out in the waiting case and in no other, even when the
        // activity carries one, as in the last case.
        EXPECT_EQ(status.approval != nullptr, c.kind == Kind::waitingForConfirmation) << c.what;
    }
    // Comes after the loop because the cases share this object, and an answer can't be taken back.
    approval->answer(true);
    EXPECT_EQ(toolCallStatusOf(callOf("editFile", std::nullopt), {true, 1, approval}).kind, Kind::running)
        << "an answered question waits no more";
}

}  // namespace
