// A new user's first chat, end to end, on the real program: from an empty window a project folder
// is picked, a prompt is sent, the key dialog asks for the key and the provider's address, the reply
// reads, searches and asks to edit a file, the edit is approved and lands on disk; the app is closed
// and started again, and the chat is there with its reply and its calls. The program runs on an X
// server of its own with the desktop's keyring (gnome-keyring on a private session bus), a HOME of
// its own, and this test's loopback server answering as the Anthropic Messages API does. What the
// program does is driven from inside it by key presses and clicks (the walk driver).
//
// PELTO_WALK_LOOKS lists the looks to walk in ("en-light,zh-dark", default "en-light"); with
// PELTO_WALK_SHOTS every step's screen is saved in that folder.

#include "testing/runner_process.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include "agent/llm/settings/ai_settings_controller.h"
#include "shared/core/json.h"
#include "shared/models/ai_settings.h"
#include "testing/git_test_repository.h"
#include "testing/loopback_http_server.h"
#include "testing/model_streams.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

using namespace testing_support;

const QByteArray kKey = "sk-ant-walk-5517";
const char kKeyringPassword[] = "walk-keyring-word";
constexpr int kWalkMs = 180000;

bool toolsPresent() {
    for (const char *program : {"Xvfb", "dbus-run-session", "gnome-keyring-daemon"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return false;
    return true;
}

// The reply the provider streams for the request: the first three rounds ask for a tool each, the
// fourth answers; a request without tools is the chat's title.
ScriptedResponse answer(const RecordedRequest &request) {
    const std::optional<Json> body = pelto::parseJson(request.body);
    if (!body || !body->is_object() || !body->contains("tools"))
        return anthropicAnswer(QStringLiteral("Greeting the world"));
    int calls = 0;
    for (const Json &message : (*body)["messages"])
        if (message.contains("content") && message["content"].is_array())
            for (const Json &block : message["content"])
                calls += block.value("type", std::string()) == "tool_use" ? 1 : 0;
    switch (calls) {
    case 0:
        return anthropicToolUse(1, "readFile", Json{{"path", "hello.txt"}});
    case 1:
        return anthropicToolUse(2, "grep", Json{{"pattern", "team"}});
    case 2:
        return anthropicToolUse(3, "editFile",
                                Json{{"path", "hello.txt"}, {"oldString", "team"}, {"newString", "world"}});
    default:
        return anthropicAnswer(QStringLiteral("hello.txt now greets the whole world."));
    }
}

struct Walk {
    TestEnvironment env;
    LoopbackHttpServer server;
    runner_testing::XServer display;
    QString home = env.root() + QStringLiteral("/walker");
    QString dataHome = home + QStringLiteral("/.local/share");
    QString project = home + QStringLiteral("/projects/greeter");
    std::optional<GitTestRepository> repository;

    explicit Walk(const QString &look) {
        repository.emplace(project);
        repository->write("hello.txt", "Hello, team!\n");
        repository->write("README.md", "A greeter for the team.\n");
        repository->commitAll(QStringLiteral("Greeter"));
        server.setHandler(answer);
        // The AI settings name Anthropic: no screen picks a provider before the first chat yet.
        pelto::AiSettings settings;
        settings.provider = pelto::AiProvider::anthropic;
        settings.sandbox = false;
        Json preferences = Json::object();
        preferences[pelto::llm::kAiSettingsKey] = settings.toJson();
        preferences["language.v1"] = look.startsWith(QLatin1String("zh")) ? "traditionalChinese" : "english";
        preferences["theme_mode.v1"] = look.endsWith(QLatin1String("dark")) ? "dark" : "light";
        env.writeFile(QStringLiteral("walker/.local/share/com.velmarka.pelto/preferences.json"),
                      pelto::toJsonBytes(preferences));
    }

    // Runs the program once with the walk named, inside a session bus with the keyring unlocked;
    // the loopback server answers while it runs. Returns the driver's line of JSON.
    QJsonObject run(const QString &walk, const QString &look) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("HOME"), home);
        variables.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        variables.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        variables.insert(QStringLiteral("XDG_CACHE_HOME"), env.root() + QStringLiteral("/cache"));
        variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), env.root());
        variables.remove(QStringLiteral("PELTO_DATA_DIR"));
        variables.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        variables.remove(QStringLiteral("WAYLAND_DISPLAY"));
        variables.insert(QStringLiteral("DISPLAY"), display.display());
        variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        variables.insert(QStringLiteral("PELTO_APP_LIBRARY"),
                         runner_testing::binary(QStringLiteral("libpelto_walk_driver.so")));
        variables.insert(QStringLiteral("PELTO"), runner_testing::binary(QStringLiteral("pelto")));
        variables.insert(QStringLiteral("PELTO_WALK"), walk);
        variables.insert(QStringLiteral("PELTO_WALK_LOOK"), look);
        variables.insert(QStringLiteral("PELTO_WALK_FOLDER"), QStringLiteral("projects/greeter"));
        variables.insert(QStringLiteral("PELTO_WALK_KEY"), QString::fromLatin1(kKey));
        variables.insert(QStringLiteral("PELTO_WALK_SERVER"), server.baseUrl());
        QProcess process;
        process.setProcessEnvironment(variables);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        const QString script = QStringLiteral(
                                   "printf '%1\\n' | gnome-keyring-daemon --unlock --components=secrets "
                                   ">/dev/null 2>&1\nexec \"$PELTO\"")
                                   .arg(QString::fromLatin1(kKeyringPassword));
        process.start(QStringLiteral("dbus-run-session"),
                      {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script});
        // The server answers on this thread: wait with the event loop running.
        const bool ended = waitUntil([&] { return process.state() == QProcess::NotRunning; }, kWalkMs);
        if (!ended) {
            process.kill();
            process.waitForFinished(5000);
        }
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        EXPECT_TRUE(ended) << "the walk did not end in time\n" << err.right(4000).toStdString();
        if (qEnvironmentVariableIsSet("PELTO_WALK_VERBOSE"))
            std::fprintf(stderr, "%s\n%s\n", out.constData(), err.constData());
        QJsonObject seen;
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith('{'))
                seen = QJsonDocument::fromJson(line).object();
        EXPECT_FALSE(seen.contains("failed")) << seen["failed"].toString().toStdString() << "\n"
                                              << err.right(4000).toStdString();
        return seen;
    }

    // Every file under HOME, the keyring's own file included, read for the key.
    QStringList filesHoldingTheKey() const {
        QStringList holding;
        QDirIterator files(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(kKey))
                holding << file.fileName();
        }
        return holding;
    }
};

QStringList looks() {
    const QString listed = qEnvironmentVariable("PELTO_WALK_LOOKS", QStringLiteral("en-light"));
    return listed.split(u',', Qt::SkipEmptyParts);
}

TEST(FirstChatWalk, FromAnEmptyWindowToAnApprovedEditThatOutlivesARestart) {
    if (!toolsPresent())
        GTEST_SKIP() << "Xvfb, dbus-run-session and gnome-keyring are installed by scripts/setup";
    for (const QString &look : looks()) {
        SCOPED_TRACE(look.toStdString());
        Walk walk(look);
        ASSERT_FALSE(walk.display.display().isEmpty()) << "no X server";
        const QJsonArray tools = {"readFile", "grep", "editFile"};

        const QJsonObject first = walk.run(QStringLiteral("first"), look);
        EXPECT_TRUE(first["approvalDetail"].toString().contains("hello.txt"))
            << first["approvalDetail"].toString().toStdString();
        EXPECT_EQ(first["toolsWaiting"].toArray(), tools);
        EXPECT_TRUE(first["diffShown"].toBool()) << "the waiting edit's card shows its diff";
        EXPECT_EQ(first["tools"].toArray(), tools);
        EXPECT_EQ(first["answer"].toString(), "hello.txt now greets the whole world.");
        EXPECT_EQ(walk.repository->read("hello.txt"), "Hello, world!\n") << "the approved edit is on disk";
        const QList<RecordedRequest> requests = walk.server.requests();
        ASSERT_FALSE(requests.isEmpty());
        for (const RecordedRequest &request : requests)
            EXPECT_EQ(request.headers.value("x-api-key"), kKey) << "the key given in the dialog went with each request";

        const QJsonObject again = walk.run(QStringLiteral("again"), look);
        EXPECT_GE(again["messages"].toInt(), 2);
        EXPECT_EQ(again["tools"].toArray(), tools) << "the reply's cards are back";
        EXPECT_EQ(again["answer"].toString(), first["answer"].toString());
        EXPECT_GE(again["rows"].toInt(), 2);

        EXPECT_EQ(walk.filesHoldingTheKey(), QStringList()) << "the key lives only in the keyring, encrypted";
    }
}

}  // namespace
