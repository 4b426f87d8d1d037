/*
 * Checks the agent table and the sign-in advice. The first test tries the lookup by id with odd
 * input and samples a few columns; the second runs a list of failures through withSignInHint and
 * compares the whole resulting message.
 */
#include "agent/external/external_agent.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

TEST(ExternalAgentTest, IdsAreExact) {
    EXPECT_EQ(externalAgentFromId(QStringLiteral("claude-code")), ExternalAgent::claudeCode);
    EXPECT_EQ(externalAgentFromId(QStringLiteral("Claude-Code")), std::nullopt);
    EXPECT_EQ(externalAgentFromId(QString()), std::nullopt);
    EXPECT_EQ(externalAgentFromId(std::nullopt), std::nullopt);
    // Going to the id and back must end at the same agent. This fails when two rows share an id,
    // as the lookup stops at the first.
    for (const ExternalAgent agent : allExternalAgents())
        EXPECT_EQ(externalAgentFromId(externalAgentId(agent)), agent);
    EXPECT_EQ(externalAgentLabel(ExternalAgent::copilot), "GitHub Copilot CLI");
    EXPECT_EQ(askingMode(ExternalAgent::opencode), std::nullopt);
    EXPECT_EQ(workMode(ExternalAgent::opencode), "build");
    EXPECT_EQ(planMode(ExternalAgent::codex), std::nullopt);
    EXPECT_EQ(askingMode(ExternalAgent::codex), "read-only");
}

TEST(ExternalAgentTest, SignInHints) {
    struct Case {
        const char *name;
        ExternalAgent agent;
        AcpError error;
        QString expected;
    };
    // Together the cases cover each way out of withSignInHint: no sign-in failure, command already
    // named, hedged advice for a bare code, and the definite text with or without a provider.
    const std::vector<Case> cases = {
        {"code alone", ExternalAgent::codex, AcpError("Request failed", -32000),
         "Request failed\n\nIf Codex isn't signed in, sign in with `codex login` in a terminal, then try again."},
        {"message with provider", ExternalAgent::kiro,
         AcpError("Authentication required", std::nullopt, Json{{"providerId", " github "}}),
         "Kiro CLI is not signed in to github: Authentication required\n\nSign in with `kiro-cli login` in a terminal, "
         "then try again."},
        {"already names the command", ExternalAgent::opencode,
         AcpError("Not logged in; run opencode auth login", -32000), "Not logged in; run opencode auth login"},
        {"names claude", ExternalAgent::claudeCode, AcpError("Please log in to claude first"),
         "Please log in to claude first"},
        {"code and no message", ExternalAgent::grok, AcpError("", -32000),
         "Grok Build is not signed in: \n\nSign in with `grok login` in a terminal, then try again."},
        {"other failure", ExternalAgent::fx, AcpError("Disk full", -32603), "Disk full"},
        {"pattern ignores case", ExternalAgent::cursor, AcpError("UNAUTHORIZED"),
         "Cursor CLI is not signed in: UNAUTHORIZED\n\nSign in with `agent login` in a terminal, then try again."},
    };
    for (const Case &c : cases) {
        // Puts the case's name into a failure report, since the cases share the two checks below.
        SCOPED_TRACE(c.name);
        const AcpError hinted = withSignInHint(c.agent, c.error);
        EXPECT_EQ(hinted.message(), c.expected);
        // The hint may change the text but must keep the code, also when there is none.
        EXPECT_EQ(hinted.code(), c.error.code());
    }
}

}  // namespace
}  // namespace pelto
