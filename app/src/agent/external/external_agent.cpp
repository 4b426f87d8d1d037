/*
 * Answers questions about the supported agents from one constant table and rewrites sign-in
 * failures into advice. The small accessors each read one column of the agent's row, and the
 * lookup by id compares that column agent by agent. withSignInHint first asks isNotSignedIn
 * whether the failure is about signing in, then builds its text from the agent's label and
 * command. It words the advice less firmly when only the error code, and not the message, points
 * to signing in.
 */
#include "agent/external/external_agent.h"

#include <QRegularExpression>

namespace pelto {

namespace {

struct AgentFacts {
    const char *id;
    const char *label;
    const char *signIn;
    const char *asking;  // nullptr: none
    const char *work;
    const char *plan;
};

const AgentFacts &factsOf(ExternalAgent agent) {
    // Rows are found by the enum's numeric value, so they must stand in the order in which
    // ExternalAgent declares its members. A swapped pair would still compile and give one agent
    // the other's id and command.
    static const std::array<AgentFacts, 9> table = {{
        {"claude-code", "Claude Code", "claude", "default", "default", "plan"},
        {"codex", "Codex", "codex login", "read-only", "read-only", nullptr},
        {"opencode", "OpenCode", "opencode auth login", nullptr, "build", "plan"},
        {"antigravity", "Antigravity CLI", "agy", "default", "default", "plan"},
        {"cursor", "Cursor CLI", "agent login", "agent", "agent", "plan"},
        {"grok", "Grok Build", "grok login", nullptr, nullptr, nullptr},
        {"kiro", "Kiro CLI", "kiro-cli login", nullptr, nullptr, nullptr},
        {"copilot", "GitHub Copilot CLI", "copilot", nullptr, nullptr, nullptr},
        {"fx", "fx", "fx login", "ask", "ask", nullptr},
    }};
    return table[static_cast<std::size_t>(agent)];
}

std::optional<QString> optionalText(const char *text) {
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

// The protocol's code for a request that needs the user to sign in first.
constexpr qint64 authRequiredCode = -32000;

// Compiled once and shared by later calls. It searches anywhere in the message, so "Error: not
// logged in" matches as well.
const QRegularExpression &notSignedInPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("auth(entication|orization)? required|not (logged|signed) in|log ?in required|please (log|sign) "
                       "?in|unauthori[sz]ed|invalid api key|no api key|missing api key|credentials? (not "
                       "found|expired|missing)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

}  // namespace

const std::array<ExternalAgent, 9> &allExternalAgents() {
    static const std::array<ExternalAgent, 9> all = {
        ExternalAgent::claudeCode,  ExternalAgent::codex,   ExternalAgent::opencode,
        ExternalAgent::antigravity, ExternalAgent::cursor,  ExternalAgent::grok,
        ExternalAgent::kiro,        ExternalAgent::copilot, ExternalAgent::fx};
    return all;
}

std::optional<ExternalAgent> externalAgentFromId(const std::optional<QString> &id) {
    if (!id)
        return std::nullopt;
    for (const ExternalAgent agent : allExternalAgents())
        if (*id == QLatin1StringView(factsOf(agent).id))
            return agent;
    return std::nullopt;
}

QString externalAgentId(ExternalAgent agent) { return QString::fromUtf8(factsOf(agent).id); }
QString externalAgentLabel(ExternalAgent agent) { return QString::fromUtf8(factsOf(agent).label); }
QString signInCommand(ExternalAgent agent) { return QString::fromUtf8(factsOf(agent).signIn); }
std::optional<QString> askingMode(ExternalAgent agent) { return optionalText(factsOf(agent).asking); }
std::optional<QString> workMode(ExternalAgent agent) { return optionalText(factsOf(agent).work); }
std::optional<QString> planMode(ExternalAgent agent) { return optionalText(factsOf(agent).plan); }

bool isNotSignedIn(const AcpError &error) {
    // An error without a code compares unequal here, so it is judged by its message alone.
    return error.code() == authRequiredCode || notSignedInPattern().match(error.message()).hasMatch();
}

AcpError withSignInHint(ExternalAgent agent, const AcpError &error) {
    if (!isNotSignedIn(error))
        return error;
    const QString command = signInCommand(agent);
    const QString &message = error.message();
    // A message that already names the command is left alone, which also keeps a second call from
    // adding the hint twice.
    if (message.contains(command))
        return error;
    const QString label = externalAgentLabel(agent);
    const QString quoted = u'`' + command + u'`';
    // Only the code points to a sign-in problem here, so the original message stays in front and
    // the advice starts with "If". An empty message has nothing to keep and takes the definite
    // wording below.
    if (!notSignedInPattern().match(message).hasMatch() && !message.trimmed().isEmpty())
        return AcpError(message + QStringLiteral("\n\nIf ") + label +
                            QStringLiteral(" isn't signed in, sign in with ") + quoted +
                            QStringLiteral(" in a terminal, then try again."),
                        error.code());
    QString text = label + QStringLiteral(" is not signed in");
    const Json &data = error.data();
    if (data.is_object())
        if (const auto provider = data.find("providerId"); provider != data.end() && provider->is_string()) {
            // Trimmed so that " github " reads as "to github"; a blank id adds nothing.
            const QString id = provider->get<QString>().trimmed();
            if (!id.isEmpty())
                text += QStringLiteral(" to ") + id;
        }
    text += QStringLiteral(": ") + message + QStringLiteral("\n\nSign in with ") + quoted +
            QStringLiteral(" in a terminal, then try again.");
    // The code is carried over but the extra data is not, so a caller that needs the data must
    // read it from the original error.
    return AcpError(text, error.code());
}

}  // namespace pelto
