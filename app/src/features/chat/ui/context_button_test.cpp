// The context ring against the real chat controller and settings: the limit it measures against
// (the summarizing threshold, the model's window, an outside agent's recorded window), its colours
// at the edges of the bands, its tooltip lines, and that a click summarizes only when it can.
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/context_button.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_setup_texts.h"
#include "shared/theme/app_theme.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

namespace {

// A question and a reply that reported `tokens` of context (and a window, for outside agents).
MessageList reported(qint64 tokens, std::optional<qint64> window = std::nullopt) {
    // The reply's text stays empty because text would count on top of the reported figure, and the
    // tests compare exact token numbers.
    ChatMessage question(ChatRole::user, QStringLiteral("Q"));
    ChatMessage reply(ChatRole::model, QString());
    reply.contextTokens = tokens;
    reply.contextWindow = window;
    return MessageList({question, reply});
}

// Two exchanges, so the first can be summarized.
MessageList summarizable(qint64 tokens) {
    MessageList messages = reported(tokens);
    // The extra exchange goes in front, so the reply carrying the reported figure remains the last
    // message.
    MessageList two({ChatMessage(ChatRole::user, QStringLiteral("Before")), ChatMessage(ChatRole::model, QString())});
    for (const ChatMessage &message : messages)
        two.push_back(message);
    return two;
}

AiSettings withThreshold(qint64 tokens, AiProvider provider = AiProvider::anthropic, QString model = {}) {
    AiSettings settings;
    settings.provider = provider;
    settings.autoCompactTokens = tokens;
    // An empty model leaves the provider without an entry in the settings, which the cases use for
    // a model with no known window.
    if (!model.isEmpty())
        settings.models[provider] = model;
    return settings;
}

// A fixed locale keeps the formatted token counts independent of the machine the tests run on.
QLocale english() { return QLocale(QLocale::English, QLocale::UnitedStates); }

}  // namespace

// Each case reports 1000 tokens and varies one source of the limit. For the app's own agent the
// smaller of the threshold and four fifths of the model's window wins: 256,000 * 4 / 5 = 204,800
// beats a threshold of 400,000 but loses to one of 100,000. An outside agent ignores the threshold
// even though the settings carry one.
TEST(ContextButton, TheLimitComesFromTheThresholdTheModelsWindowOrTheAgentsReply) {
    struct Case {
        const char *name;
        std::optional<AiSettings> settings;
        std::optional<ChatModel> chatModel;
        std::optional<QString> agent;
        MessageList messages;
        qint64 limit;
    };
    const Case cases[] = {
        // No model of these providers has a window of 200,000; grok-4 reads 256,000.
        {"four fifths of the window under the threshold",
         withThreshold(400000, AiProvider::xAI, "grok-4"),
         {},
         {},
         reported(1000),
         204800},
        {"the threshold under four fifths",
         withThreshold(100000, AiProvider::xAI, "grok-4"),
         {},
         {},
         reported(1000),
         100000},
        {"a model without a known window", withThreshold(400000), {}, {}, reported(1000), 400000},
        {"the chat's own model decides",
         withThreshold(400000),
         ChatModel{AiProvider::deepSeek, "deepseek-chat"},
         {},
         reported(1000),
         104857},
        {"summarizing off", withThreshold(0), {}, {}, reported(1000), 0},
        {"settings loading", std::nullopt, {}, {}, reported(1000), 0},
        {"an outside agent's recorded window",
         withThreshold(400000),
         {},
         QStringLiteral("codex"),
         reported(1000, 272000),
         272000},
        {"an outside agent that recorded none", withThreshold(400000), {}, QStringLiteral("codex"), reported(1000), 0},
        {"an unknown agent id is the own agent",
         withThreshold(400000),
         {},
         QStringLiteral("nobody"),
         reported(1000),
         400000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ContextMeter meter = contextMeterOf(c.messages, c.chatModel, c.agent, c.settings);
        EXPECT_EQ(meter.limit, c.limit);
        EXPECT_EQ(meter.tokens, 1000);
        // Limit 0 must give an empty ring rather than a division by zero; otherwise the fill is
        // the plain ratio, such as 1000 / 100000 = 0.01.
        EXPECT_DOUBLE_EQ(meter.fill, c.limit ? std::min(1.0, 1000.0 / double(c.limit)) : 0.0);
    }
}

TEST(ContextButton, TheRingTurnsOrangeAtFourFifthsAndRedAtNineteenTwentieths) {
    // With a limit of 100000, tokens divided by 1000 read as percent, so the cases below sit one
    // token under and exactly on each edge.
    const AiSettings settings = withThreshold(100000);
    // The reply's own text counts on top of the reported figure; it has none here.
    ASSERT_EQ(contextMeterOf(reported(0), {}, {}, settings).tokens, 0);
    // Both themes are tried because the warning orange is a different colour in light and dark.
    for (const ThemeData *theme : {&AppTheme::light(), &AppTheme::dark()}) {
        const AppColorScheme &scheme = theme->scheme();
        const QColor orange = scheme.dark ? QColor("#F0883E") : QColor("#B24C00");
        // 80000 / 100000 yields the same double as the literal 0.8, so the edge case is exact and
        // belongs to the upper band. The last case lies far past the limit and checks the clamp as
        // well.
        const std::pair<qint64, QColor> cases[] = {
            {79999, scheme.primary}, {80000, orange}, {94999, orange}, {95000, scheme.error}, {250000, scheme.error}};
        for (const auto &[tokens, colour] : cases) {
            SCOPED_TRACE(tokens);
            const ContextMeter meter = contextMeterOf(reported(tokens), {}, {}, settings);
            EXPECT_EQ(contextRingColour(scheme, meter.fill), colour);
            EXPECT_LE(meter.fill, 1.0);
        }
    }
}

// The meters are filled in by hand, so this covers wording and line order apart from how the
// figures are derived.
TEST(ContextButton, TheTooltipExplainsTheFiguresForEachAgent) {
    const ChatSetupTexts texts(false);
    struct Case {
        const char *name;
        ContextMeter meter;
        std::optional<QString> usage;
        bool compacting;
        QStringList lines;
    };
    // Fill stays at 0 here, since the tooltip lines do not read it. The 12345 tokens appear as
    // "12K".
    const auto own = [](qint64 limit, bool summarizable) {
        ContextMeter meter;
        meter.tokens = 12345;
        meter.limit = limit;
        meter.summarizable = summarizable;
        return meter;
    };
    ContextMeter agentWithWindow;
    agentWithWindow.agent = ExternalAgent::claudeCode;
    agentWithWindow.tokens = 12345;
    agentWithWindow.limit = 200000;
    // Copied from the agent with a window, so the two cases differ in the limit alone and the
    // window line has to vanish with it.
    ContextMeter agentWithout = agentWithWindow;
    agentWithout.limit = 0;
    // The usage line appears in the first case alone, to show that it leads when given and leaves
    // no gap when absent. The case with limit 0 stays summarizable: switching off the automatic
    // threshold does not withdraw the manual click.
    const Case cases[] = {
        {"own agent, summarizable",
         own(160000, true),
         QStringLiteral("12K tokens · $0.42"),
         false,
         {"12K tokens · $0.42", "Context: about 12K tokens", "Earlier messages are summarized at 160K.",
          "Click to summarize earlier messages now."}},
        {"summarizing off, still summarizable on a click",
         own(0, true),
         {},
         false,
         {"Context: about 12K tokens", "Automatic summarizing is off.", "Click to summarize earlier messages now."}},
        {"nothing new since the last summary",
         own(160000, false),
         {},
         false,
         {"Context: about 12K tokens", "Earlier messages are summarized at 160K."}},
        {"while summarizing",
         own(160000, true),
         {},
         true,
         {"Context: about 12K tokens", "Earlier messages are summarized at 160K.", "Summarizing earlier messages…"}},
        {"outside agent with a window",
         agentWithWindow,
         {},
         false,
         {"Context: about 12K tokens", "Its model reads up to 200K tokens.",
          "Claude Code summarizes its own context as it fills."}},
        {"outside agent without one",
         agentWithout,
         {},
         false,
         {"Context: about 12K tokens", "Claude Code summarizes its own context as it fills."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contextMeterLines(texts, english(), c.meter, c.usage, c.compacting), c.lines);
    }
    // Same figures in the other language: the words follow the texts object while the number
    // format still follows the English locale passed in.
    EXPECT_EQ(contextMeterLines(ChatSetupTexts(true), english(), own(160000, true), {}, false),
              QStringList(
                  {"上下文：約 12K 個 token", "達到 160K 時會自動摘要較早的訊息。", "點一下即可立即摘要較早的訊息。"}));
}

TEST(ContextButton, AClickSummarizesOnlyWhenThereIsSomethingToSummarizeAndTheBarOffersIt) {
    // A threshold of 0 turns automatic summarizing off, which lets the test show that an empty
    // ring can still be clicked.
    ChatScope scope([](AiSettings &settings) { settings.autoCompactTokens = 0; });
    ChatController &chats = scope.start();
    ContextButton button(chats, scope.settings.get());
    button.show();
    int compacted = 0;
    const auto offered = [&compacted] { ++compacted; };

    button.setInputs({});
    EXPECT_EQ(button.sizeHint(), QSize(0, 0)) << "no messages, no ring";

    button.setInputs({summarizable(5000), false, offered});
    // No layout sizes this button, so the test does. It must come after the inputs with messages:
    // an empty chat caps the maximum size at 0 by 0, and a resize would be held to that.
    button.resize(button.sizeHint());
    EXPECT_EQ(button.sizeHint(), QSize(28, 28));
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.meter().fill, 0.0) << "summarizing is off";
    EXPECT_TRUE(button.tooltipText().contains(QStringLiteral("Automatic summarizing is off.")));
    // The counter shows that the click reached the callback handed over in the inputs, exactly
    // once.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(compacted, 1);

    // The messages are still summarizable here; the missing callback alone disables the button.
    button.setInputs({summarizable(5000), false, {}});
    EXPECT_FALSE(button.isEnabled()) << "the bar gives no action while the chat is busy";
    // The reverse case: the callback is offered, but the messages hold a single exchange.
    button.setInputs({reported(5000), false, offered});
    EXPECT_FALSE(button.isEnabled()) << "a single exchange has nothing before its question";
    // A disabled button emits no click, so the counter has to stay at 1 from the earlier one.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(compacted, 1);

    // While compacting, the messages would still qualify, yet the button is disabled and the last
    // tooltip line reports progress instead of inviting a click.
    button.setInputs({summarizable(5000), true, {}});
    EXPECT_TRUE(button.spinning());
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(button.tooltipText().endsWith(QStringLiteral("Summarizing earlier messages…")));
}

TEST(ContextButton, AnOutsideAgentsChatMeasuresAgainstItsWindowAndIsNeverSummarizedHere) {
    ChatScope scope;
    Conversation chat = scope.chatOf(QStringLiteral("1767225600000000"));
    chat.agent = QStringLiteral("codex");
    // Two exchanges and an offered callback would enable the button for the app's own agent, so
    // the agent is what disables it here.
    chat.messages = summarizable(50000);
    scope.seed({chat});
    ChatController &chats = scope.start();
    // The chat is selected and its messages loaded before the button is built, because the
    // constructor takes model and agent from the selected chat and the inputs below take the
    // loaded messages.
    chats.select(chat.id);
    runTask(chats.loadMessages(chat.id));
    ContextButton button(chats, scope.settings.get());
    int compacted = 0;
    button.setInputs({chats.state().messages(), false, [&compacted] { ++compacted; }});

    EXPECT_EQ(button.meter().agent, ExternalAgent::codex);
    // The reply recorded no window, so there is no limit, and the tooltip must leave out the line
    // about how much the model reads.
    EXPECT_EQ(button.meter().limit, 0);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_FALSE(button.tooltipText().contains(QStringLiteral("Its model reads up to")));
    EXPECT_TRUE(button.tooltipText().endsWith(QStringLiteral("Codex summarizes its own context as it fills.")));

    // Back to the app's own agent: the chat state's change reaches the ring without new inputs.
    chats.setSelectedAgent(std::nullopt);
    // These checks depend on chatChanged() noticing the new agent and rebuilding from the messages
    // already held. The limit now comes from the scope's settings, giving a fill of 50000 / 400000
    // = 0.125.
    EXPECT_FALSE(button.meter().agent);
    EXPECT_EQ(button.meter().limit, 400000);
    EXPECT_TRUE(button.isEnabled());
}

TEST(ContextButton, TheTooltipLeadsWithTheChatsUsageAndTheNameWithItsContext) {
    ChatScope scope;
    ChatController &chats = scope.start();
    ContextButton button(chats, scope.settings.get());
    MessageList messages = reported(5000);
    // The reply is copied out, given usage and cost, and put back with set(), so the list holds
    // the changed message.
    ChatMessage reply = messages[1];
    reply.usage = TokenUsage{4000, 1000, 0, 0};
    reply.cost = 0.42;
    messages.set(1, reply);
    button.setInputs({messages, false, {}});
    const QStringList lines = button.tooltipText().split(u'\n');
    // Stops the test before lines[1] is read if the usage line is missing and the tooltip has a
    // single line.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("$0.42"))) << lines[0].toStdString();
    // With a usage line in front, the accessible name has to skip to the second line, so that it
    // announces the context and not the price.
    EXPECT_EQ(button.accessibleName(), lines[1]);

    button.setInputs({reported(5000), false, {}});
    EXPECT_FALSE(button.tooltipText().contains(u'$')) << "a chat without usage has no such line";
    // Without usage the context line moves up to the front, and the name must follow it there.
    // Reusing the same button also shows that the earlier cost does not linger in the running
    // figures.
    EXPECT_EQ(button.accessibleName(), button.tooltipText().split(u'\n').front());
}
