/*
 * Drives the settings controller against a real preferences file in a test directory and a catalog
 * server on the local machine. The tests cover what the setters store, how unreadable settings are
 * handled, when the catalog is read, and what a failed read leaves behind. A fixture supplies the
 * store, the server and the controller, and a capture object collects log lines. The controller
 * loads lazily, so the first call on it in a test is also the moment of loading.
 */
#include "agent/llm/settings/ai_settings_controller.h"
#include "agent/llm/http/network_http_client.h"
#include "shared/core/app_log.h"

#include "testing/loopback_http_server.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::llm;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;
using testing_support::TestEnvironment;

namespace {

// Members are destroyed in reverse order, so the controller closes its client before the store,
// the server and the directory go away. Keep the controller last.
struct Fixture {
    TestEnvironment env;
    LoopbackHttpServer server;
    std::shared_ptr<Preferences> preferences;
    std::unique_ptr<AiSettingsController> controller;

    explicit Fixture(const QByteArray &preferencesText = "{}") {
        // Written before the store is given the path, so the store finds this text whenever it
        // first reads.
        env.writeFile("data/preferences.json", preferencesText);
        preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
        controller = makeController();
    }
    // A further controller shares the same store, which lets a test read back what an earlier one
    // saved.
    std::unique_ptr<AiSettingsController> makeController() {
        // The limit of 1500 ms keeps the cases with a silent server short, and its number appears
        // in the messages they expect.
        ModelCatalogSource source{QUrl(server.baseUrl() + "/api.json"), std::chrono::milliseconds(1500)};
        return std::make_unique<AiSettingsController>(preferences, std::make_shared<NetworkHttpClient>(), source);
    }
    const AiSettings &settings() { return controller->settings(); }
};

// Catches what goes to the app log and the debug output while it lives.
class Captured {
public:
    Captured() {
        // The list is shared by all captures, so lines from an earlier one are dropped first.
        lines().clear();
        savedLog_ = replaceAppLog([](const QString &line) { lines().append(line); });
        savedHandler_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { lines().append(m); });
    }
    // Puts both earlier handlers back; otherwise later tests would go on writing to the list.
    ~Captured() {
        qInstallMessageHandler(savedHandler_);
        replaceAppLog(savedLog_);
    }
    // Static because a Qt message handler is a plain function pointer, so the lambda given to it
    // can't capture an object.
    static QStringList &lines() {
        static QStringList captured;
        return captured;
    }

private:
    AppLogFunction savedLog_;
    QtMessageHandler savedHandler_;
};

using Calls = std::function<void(AiSettingsController &)>;

// Runs setter calls on a fresh controller and compares the whole record with a default one that
// has just the expected differences. An unwanted side effect on any other setting therefore fails
// the row too.
TEST(AiSettingsController, SettersChangeOnlyTheirValueAndBringItIntoRange) {
    const ModelPrice sonnetList = listPrices().at("claude-sonnet-5-5");
    struct Case {
        const char *name;
        Calls calls;
        std::function<void(AiSettings &)> expected;  // applied to the default record
    };
    const Case cases[] = {
        {"a new model is trimmed and appended to the custom models once",
         [](auto &c) {
             // The first call adds the trimmed id; the second finds it in the list and must not
             // add it again.
             runTask(c.setModel(AiProvider::anthropic, "  my-model "));
             runTask(c.setModel(AiProvider::anthropic, "my-model"));
         },
         [](AiSettings &s) {
             s.models[AiProvider::anthropic] = "my-model";
             s.customModels[AiProvider::anthropic] = {"my-model"};
         }},
        {"choosing the default model removes the provider's entry",
         [](auto &c) {
             // This id isn't built in for the provider, so it becomes a custom model. Choosing the
             // default afterwards removes the choice but leaves the custom entry.
             runTask(c.setModel(AiProvider::anthropic, "gpt-6.2-astra"));
             runTask(c.setModel(AiProvider::anthropic, "claude-sonnet-5-5"));
         },
         [](AiSettings &s) { s.customModels[AiProvider::anthropic] = {"gpt-6.2-astra"}; }},
        {"a built-in option is chosen without becoming a custom model",
         [](auto &c) { runTask(c.setModel(AiProvider::openAI, "gpt-6.2-astra")); },
         [](AiSettings &s) { s.models[AiProvider::openAI] = "gpt-6.2-astra"; }},
        {"removing the chosen custom model takes its name, price and hidden mark along",
         [](auto &c) {
             // Sets everything that can hang on a model, so the untouched default expected below
             // proves that removal leaves nothing behind.
             runTask(c.setModel(AiProvider::openAI, "mine"));
             runTask(c.setModelName("mine", "Mine"));
             runTask(c.setModelPrice("mine", ModelPrice{1, 2, std::nullopt}));
             runTask(c.setModelHidden("mine", true));
             runTask(c.removeModel(AiProvider::openAI, "mine"));
         },
         [](AiSettings &) {}},
        {"base URLs lose trailing slashes; the default one is no entry",
         [](auto &c) {
             runTask(c.setBaseUrl(AiProvider::openAI, " http://proxy.test/v1// "));
             // Stores an address first, so the next call has to remove an entry and not merely
             // avoid adding one.
             runTask(c.setBaseUrl(AiProvider::deepSeek, "http://d.test"));
             runTask(c.setBaseUrl(AiProvider::deepSeek, "https://api.deepseek.com/"));
             // Nothing is left once spaces and slashes are gone, so no entry is made.
             runTask(c.setBaseUrl(AiProvider::xAI, "  / "));
         },
         [](AiSettings &s) { s.baseUrls[AiProvider::openAI] = "http://proxy.test/v1"; }},
        {"a name equal to the id, and a price equal to the list price, are no entries",
         [sonnetList](auto &c) {
             runTask(c.setModelName("m1", " Fast one "));
             // A real name first, so that the name equal to the id has something to remove.
             runTask(c.setModelName("m2", "x"));
             runTask(c.setModelName("m2", " m2 "));
             // A price of its own first; setting the list price must then take it away again.
             runTask(c.setModelPrice("claude-sonnet-5-5", ModelPrice{9, 9, std::nullopt}));
             runTask(c.setModelPrice("claude-sonnet-5-5", sonnetList));
         },
         [](AiSettings &s) { s.modelNames["m1"] = "Fast one"; }},
        {"numbers are clamped and blank texts get their defaults",
         [](auto &c) {
             // The expected record doesn't mention the spend limit or the output style, so this
             // row also relies on 0 and "default" being their default values.
             runTask(c.setMaxToolTurns(0));
             runTask(c.setAutoCompactTokens(-1));
             runTask(c.setSpendLimit(-2.5));
             runTask(c.setOutputStyle("   "));
             runTask(c.setInstructions("  Be brief.\n"));
             runTask(c.setThinking(ThinkingLevel::max));
         },
         [](AiSettings &s) {
             s.maxToolTurns = 1;
             s.autoCompactTokens = 0;
             s.instructions = "Be brief.";
             s.thinking = ThinkingLevel::max;
         }},
        {"too many tool turns stop at 100", [](auto &c) { runTask(c.setMaxToolTurns(500)); },
         [](AiSettings &s) { s.maxToolTurns = 100; }},
        {"an agent that is not enabled can't be the default", [](auto &c) { runTask(c.setAgent(QString("helper"))); },
         [](AiSettings &) {}},
        {"turning the default agent off clears it; a standard setup leaves the map",
         [](auto &c) {
             // The agent must be enabled before it can become the default. Setting and removing
             // the option, then turning the agent off, brings its setup back to the standard one,
             // so it leaves the list and stops being the default.
             runTask(c.setExternalAgentEnabled("helper", true));
             runTask(c.setAgent(QString("helper")));
             runTask(c.setExternalAgentOption("helper", "mode", QString("fast")));
             runTask(c.setExternalAgentOption("helper", "mode", std::nullopt));
             runTask(c.setExternalAgentEnabled("helper", false));
             // Never enabled, but its own path makes the setup differ from the standard one, so it
             // stays in the list.
             runTask(c.setExternalAgentExecutable("other", "  /opt/other/bin/agent "));
         },
         [](AiSettings &s) {
             s.externalAgents = {{"other", ExternalAgentSetup(false, "/opt/other/bin/agent")}};
         }},
        {"computer-use apps are added and removed",
         [](auto &c) {
             runTask(c.setComputerUseApp("Files"));
             runTask(c.setComputerUseApp("Mail"));
             runTask(c.setComputerUseApp("Files", false));
             runTask(c.setSandbox(false));
             runTask(c.setComputerUse(true));
         },
         [](AiSettings &s) {
             s.computerUseApps = {"Mail"};
             s.sandbox = false;
             s.computerUse = true;
         }},
        {"two setters one right after the other both take effect",
         [](auto &c) {
             // Both tasks are started before either is awaited, and they are awaited in reverse
             // order. The second change must build on the first, and the record saved last must
             // hold both.
             auto first = c.setProvider(AiProvider::openAI);
             auto second = c.setModel(AiProvider::openAI, "gpt-6.2-astra");
             runTask(std::move(second));
             runTask(std::move(first));
         },
         [](AiSettings &s) {
             s.provider = AiProvider::openAI;
             s.models[AiProvider::openAI] = "gpt-6.2-astra";
         }},
    };
    for (const Case &c : cases) {
        // A new fixture for each row, so no row sees what another one stored.
        Fixture f;
        c.calls(*f.controller);
        AiSettings expected;
        c.expected(expected);
        EXPECT_EQ(f.settings(), expected) << c.name;
        // What was published is what was saved: a new controller reads the same record.
        f.controller = f.makeController();
        EXPECT_EQ(f.settings(), expected) << c.name << " (read back)";
    }
}

TEST(AiSettingsController, UnreadableStoredSettingsLoadAsTheDefaultAndStayUntilTheNextChange) {
    // Three ways to be unreadable: a string that isn't JSON, a value that isn't an object, and an
    // object with a field of the wrong type. The preferences file itself is valid JSON in all
    // three.
    const char *stored[] = {R"({"ai_settings.v1":"{not json"})", R"({"ai_settings.v1":[1,2]})",
                            R"({"ai_settings.v1":{"maxToolTurns":"many"}})"};
    for (const char *text : stored) {
        // In place before the first settings() call, since that call loads the record and writes
        // the message.
        Captured captured;
        Fixture f(text);
        EXPECT_EQ(f.settings(), AiSettings()) << text;
        EXPECT_EQ(captured.lines().filter("Discarding unreadable AI settings: ").size(), 1) << text;
        EXPECT_TRUE(f.preferences->value(kAiSettingsKey)) << "kept until the next change";
        // Any change saves the whole record, so the unreadable value is replaced by one equal to
        // the settings in memory.
        runTask(f.controller->setSandbox(false));
        EXPECT_EQ(f.preferences->value(kAiSettingsKey), f.settings().toJson());
    }

    Fixture empty;
    // Attached before the first load, so it would also count a signal sent by loading.
    QSignalSpy changed(empty.controller.get(), &AiSettingsController::changed);
    EXPECT_EQ(empty.settings(), AiSettings());
    EXPECT_FALSE(empty.preferences->value(kAiSettingsKey)) << "reading writes nothing";
    // Returns before the update, so there is neither a save nor a signal.
    runTask(empty.controller->setModel(AiProvider::gemini, "   "));
    EXPECT_FALSE(empty.preferences->value(kAiSettingsKey)) << "a blank model id saves nothing";
    EXPECT_EQ(changed.count(), 0);
}

// A catalog with one model whose input price is the argument; a different price for each response
// shows which read the stored value came from.
QByteArray catalog(double sonnetInput) {
    return QStringLiteral(R"({"anthropic":{"models":{"claude-sonnet-5-5":{"cost":{"input":%1,"output":10}}}}})")
        .arg(sonnetInput)
        .toUtf8();
}

// Follows one controller through a first read, calls that aren't due, a forced read, a read that
// is due and the setting turned off, counting the server's requests on the way.
TEST(AiSettingsController, CatalogPricesAreReadWhenADayOldOrForced) {
    Fixture f;
    const QDateTime start = QDateTime::currentDateTime();
    // Queued before the setter runs, because the setter waits for the read it starts.
    f.server.enqueue(ScriptedResponse::json(catalog(2.5)));
    runTask(f.controller->setUpdateModelPrices(true));
    ASSERT_EQ(f.server.requests().size(), 1);
    EXPECT_EQ(f.server.requests()[0].path, "/api.json");
    EXPECT_EQ(f.settings().catalogPrices.at("claude-sonnet-5-5").input, 2.5);
    ASSERT_TRUE(f.settings().catalogFetchedAt);
    EXPECT_GE(*f.settings().catalogFetchedAt, start);

    // Later times are counted from the stored one, so the test doesn't depend on how long the
    // first read took.
    const QDateTime fetched = *f.settings().catalogFetchedAt;
    runTask(f.controller->refreshModelPrices(false, fetched.addSecs(2 * 3600)));
    runTask(f.controller->refreshModelPrices(false, fetched.addSecs(-60)));
    EXPECT_EQ(f.server.requests().size(), 1) << "two hours old, or a clock set back: not due";

    f.server.enqueue(ScriptedResponse::json(catalog(3)));
    // Only an hour old, so this read happens because it is forced. The stored time must be the one
    // passed in.
    runTask(f.controller->refreshModelPrices(true, fetched.addSecs(3600)));
    EXPECT_EQ(f.server.requests().size(), 2);
    EXPECT_EQ(f.settings().catalogPrices.at("claude-sonnet-5-5").input, 3);
    EXPECT_EQ(f.settings().catalogFetchedAt, fetched.addSecs(3600));

    f.server.enqueue(ScriptedResponse::json(catalog(4)));
    // The last read is stored as one hour after `fetched`, so this is 47 hours later and due
    // without force.
    runTask(f.controller->refreshModelPrices(false, fetched.addDays(2)));
    EXPECT_EQ(f.settings().catalogPrices.at("claude-sonnet-5-5").input, 4);

    runTask(f.controller->setUpdateModelPrices(false));
    EXPECT_TRUE(f.settings().catalogPrices.empty());
    EXPECT_FALSE(f.settings().catalogFetchedAt);
    // Force doesn't get past the setting, so the count stays at the three reads made above.
    runTask(f.controller->refreshModelPrices(true));
    EXPECT_EQ(f.server.requests().size(), 3) << "nothing is read while catalog prices are off";
}

TEST(AiSettingsController, LoadingWithCatalogPricesOnReadsThemInTheBackground) {
    // The stored record has prices turned on and no time of a last read, so the read is due as
    // soon as the record loads.
    Fixture f(R"({"ai_settings.v1":{"updateModelPrices":true}})");
    f.server.enqueue(ScriptedResponse::json(catalog(1.5)));
    // This call loads the record and starts the request, but the answer can't be handled until the
    // event loop runs, which happens in the wait below.
    EXPECT_TRUE(f.settings().catalogPrices.empty()) << "loading doesn't wait for the network";
    EXPECT_TRUE(testing_support::waitUntil([&f] { return !f.settings().catalogPrices.empty(); }));
    EXPECT_EQ(f.settings().catalogPrices.at("claude-sonnet-5-5").input, 1.5);
}

// Whatever goes wrong with the read, the stored prices must stay as they were and exactly one line
// must give the reason.
TEST(AiSettingsController, AFailedCatalogReadKeepsThePricesAndSaysWhyInTheLog) {
    struct Case {
        const char *name;
        ScriptedResponse response;
        QString logged;
    };
    // Accepts the request but sends no headers, so the time limit has to end the read.
    ScriptedResponse stalled = ScriptedResponse::json("{}");
    stalled.hangBeforeHeaders = true;
    // Sends the start of a JSON object and then stalls: the time limit must cover the body as well
    // as the wait for headers.
    ScriptedResponse halfBody = ScriptedResponse::json("");
    halfBody.streamed = true;
    halfBody.chunks = {{"{\"anthropic\":", 0}};
    halfBody.hangAfterChunks = true;
    // The row without prices gives one as the text "1" instead of a number, and that doesn't count
    // as a price. The two stalled rows check just the part of the message that names the limit.
    const Case cases[] = {
        {"error status", ScriptedResponse::json("{}", 503), "Couldn't read the model catalog: HTTP 503"},
        {"not an object", ScriptedResponse::json("[1]"),
         "Couldn't read the model catalog: The model catalog isn't a JSON object."},
        {"not JSON", ScriptedResponse::text("<html>"),
         "Couldn't read the model catalog: The model catalog isn't valid JSON."},
        {"no prices", ScriptedResponse::json(R"({"openai":{"models":{"m":{"cost":{"input":"1","output":2}}}}})"),
         "Couldn't read the model catalog: The model catalog lists no prices."},
        {"a server that never answers", stalled, "within 1500 ms"},
        {"a body that stops halfway", halfBody, "within 1500 ms"},
    };
    for (const Case &c : cases) {
        // Starts with a stored price, so the test can tell prices that were kept from prices that
        // were cleared. The time far ahead keeps loading from making a request of its own, which
        // could take the queued response and log a second line.
        Fixture f(R"({"ai_settings.v1":{"updateModelPrices":true,"catalogPrices":{"x":{"input":1,"output":2}},)"
                  R"("catalogFetchedAt":"2999-01-01T00:00:00.000"}})");  // the read at loading is not due
        f.server.enqueue(c.response);
        const std::map<QString, ModelPrice> before = {{"x", ModelPrice{1, 2, std::nullopt}}};
        Captured captured;
        // Also loads the record, as nothing has asked for it before. Forced, because the stored
        // time would make an ordinary read not due.
        runTask(f.controller->refreshModelPrices(true));
        EXPECT_EQ(f.settings().catalogPrices, before) << c.name;
        const QStringList lines = captured.lines().filter("Couldn't read the model catalog: ");
        // Must stop the test on a mismatch, since the next line reads the first element.
        ASSERT_EQ(lines.size(), 1) << c.name;
        EXPECT_TRUE(lines[0].contains(c.logged)) << c.name << ": " << lines[0].toStdString();
    }
}

}  // namespace
