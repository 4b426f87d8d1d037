// How long a new chat takes from the user pressing send to the first byte of the request at the
// model server, in a 10,000-file repository, side by side with `git status` on the same repository
// in the same run. The span covers what the chat does first: the folder context with its git
// summary and the current branch, the reply's tools chosen, the agent loop prepared with the real
// file, search and terminal tools, and the loop started. It ends when a loopback server, running on
// a thread of its own so a busy UI thread cannot make the byte look late, reads the first byte;
// the server then answers with a short Messages stream so the reply ends cleanly.
//
// Each iteration of the send benchmark also runs `git status` once, untimed, so the ratio counters
// compare the two under the same load: `vs_git_status_short` against the short form the git
// summary runs, `vs_git_status` against plain `git status`. The repository and a home folder with
// the user's own agent files are generated once per run, from a fixed seed, in a temporary folder.
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <mutex>
#include <random>

#include "agent/llm/chat_http_client.h"
#include "agent/llm/orchestration/build_genkit.h"
#include "agent/llm/orchestration/model_config.h"
#include "agent/runtime/available_sandbox.h"
#include "agent/runtime/prepare_agent_loop.h"
#include "agent/tools/terminal_command.h"
#include "app/scope/file_tools_provider.h"
#include "features/project/folder_context.h"
#include "support/generated_tree.h"

namespace {

using namespace pelto;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;  // 10,000 files
constexpr int kEdited = 45;
constexpr int kStaged = 5;
constexpr int kUntracked = 12;

using namespace bench_support;

// The project: every file committed, then edits, staged edits and untracked files; instruction
// files, a rule, permission rules, a skill, a command, a subagent and an output style, so every
// loader of the folder context has real work. The home folder gets the user's own instructions
// and skill, since the loaders read it as well.
struct Project {
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/repo");
    QString home = dir.path() + QStringLiteral("/home");

    Project() {
        // Set before anything asks for the home folder; the user's real one would make the figures
        // depend on this machine's agent files.
        qputenv("HOME", home.toUtf8());
        std::mt19937 random(20261217);
        QDir().mkpath(root);
        git(root, {"init", "--quiet", "-b", "main"});
        git(root, {"config", "gc.auto", "0"});
        for (int folder = 0; folder < kFolders; ++folder)
            for (int file = 0; file < kFilesPerFolder; ++file)
                writeFile(root + QStringLiteral("/src/module%1/file%2.cpp").arg(folder).arg(file),
                          someLines(random, 5 + int(random() % 30)));
        writeFile(root + "/AGENTS.md", "Build with `make`, then run `make check` before every commit.\n");
        writeFile(root + "/CLAUDE.md", "Keep functions short. Never edit generated files under gen/.\n");
        writeFile(root + "/.cursor/rules/style.mdc",
                  "---\ndescription: C++ style\nglobs: src/**/*.cpp\n---\nFour spaces, no tabs.\n");
        writeFile(root + "/.claude/settings.json",
                  R"~({"permissions": {"allow": ["Bash(make:*)"], "deny": ["Bash(rm:*)"]}})~");
        writeFile(root + "/.claude/skills/release/SKILL.md",
                  "---\nname: release\ndescription: Cuts a release\n---\nTag, then push. See @AGENTS.md.\n");
        writeFile(root + "/.claude/commands/fix.md", "Fix what @src/module1/file1.cpp gets wrong.\n");
        writeFile(root + "/.claude/agents/reviewer.md",
                  "---\nname: reviewer\ndescription: Reviews a change\n---\nReview the diff.\n");
        git(root, {"add", "--all"});
        git(root, {"-c", "user.name=Bench", "-c", "user.email=bench@example.com", "commit", "--quiet", "-m", "all"});
        for (int i = 0; i < 4; ++i) {
            writeFile(root + QStringLiteral("/src/module0/file%1.cpp").arg(i), someLines(random, 6));
            git(root, {"-c", "user.name=Bench", "-c", "user.email=bench@example.com", "commit", "--quiet", "-am",
                       QStringLiteral("Change %1").arg(i)});
        }

        std::uniform_int_distribution<int> pickFolder(1, kFolders - 1), pickFile(0, kFilesPerFolder - 1);
        for (int i = 0; i < kEdited + kStaged; ++i) {
            const QString path =
                QStringLiteral("src/module%1/file%2.cpp").arg(pickFolder(random)).arg(pickFile(random));
            writeFile(root + u'/' + path, someLines(random, 8));
            if (i >= kEdited)
                git(root, {"add", path});
        }
        for (int i = 0; i < kUntracked; ++i)
            writeFile(root + QStringLiteral("/src/new/draft%1.cpp").arg(i), someLines(random, 10));

        writeFile(home + "/.claude/CLAUDE.md", "Answer briefly.\n");
        writeFile(home + "/.claude/skills/notes/SKILL.md",
                  "---\nname: notes\ndescription: Writes release notes\n---\nList the changes.\n");
        writeFile(home + "/.claude/output-styles/terse.md",
                  "---\nname: Terse\ndescription: Few words\n---\nAnswer in one sentence.\n");
    }
};

Project &project() {
    static Project generated;
    return generated;
}

// A Messages stream with one short text answer.
QByteArray anthropicAnswer() {
    const auto event = [](const char *type, const char *data) {
        return QByteArray("event: ") + type + "\ndata: " + data + "\n\n";
    };
    return QByteArray("HTTP/1.1 200 OK\r\ncontent-type: text/event-stream\r\nconnection: close\r\n\r\n") +
           event("message_start",
                 R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant",)"
                 R"("content":[],"usage":{"input_tokens":10,"output_tokens":1}}})") +
           event("content_block_start",
                 R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})") +
           event("content_block_delta",
                 R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Done."}})") +
           event("content_block_stop", R"({"type":"content_block_stop","index":0})") +
           event("message_delta",
                 R"({"type":"message_delta","delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":2}})") +
           event("message_stop", R"({"type":"message_stop"})");
}

// The model server's side, living on the server thread: notes when the first byte of a request
// arrives, reads the request to its end and answers.
class Listener : public QObject {
public:
    std::atomic<Clock::rep> firstByte{0};  // 0 until a byte arrived

    QByteArray lastRequest() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return lastRequest_;
    }

    quint16 listen() {
        server_ = new QTcpServer(this);
        if (!server_->listen(QHostAddress::LocalHost, 0))
            qFatal("cannot listen");
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_->nextPendingConnection())
                serve(socket);
        });
        return server_->serverPort();
    }

private:
    void serve(QTcpSocket *socket) {
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            if (received->isEmpty()) {
                Clock::rep expected = 0;
                firstByte.compare_exchange_strong(expected, Clock::now().time_since_epoch().count());
            }
            *received += socket->readAll();
            const qsizetype headerEnd = received->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : received->left(headerEnd).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (received->size() < headerEnd + 4 + length)
                return;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                lastRequest_ = *received;
            }
            socket->write(anthropicAnswer());
            socket->disconnectFromHost();
        });
    }

    QTcpServer *server_ = nullptr;
    mutable std::mutex mutex_;
    QByteArray lastRequest_;
};

class FirstByteServer {
public:
    FirstByteServer() {
        thread_.start();
        listener_.moveToThread(&thread_);
        quint16 port = 0;
        QMetaObject::invokeMethod(
            &listener_, [this] { return listener_.listen(); }, Qt::BlockingQueuedConnection, &port);
        baseUrl_ = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    QString baseUrl() const { return baseUrl_; }
    void reset() { listener_.firstByte = 0; }
    std::optional<Clock::time_point> firstByte() const {
        const Clock::rep at = listener_.firstByte;
        if (at == 0)
            return std::nullopt;
        return Clock::time_point(Clock::duration(at));
    }
    QByteArray lastRequest() const { return listener_.lastRequest(); }

private:
    QThread thread_;
    Listener listener_;
    QString baseUrl_;
};

// What stays between sends in the app: the orchestration instance with its HTTP chain and the
// defined tool sets, the git client and the settings.
struct App {
    FirstByteServer server;
    AiSettings settings;
    std::shared_ptr<genkit::Genkit> genkit;
    std::shared_ptr<const GitClient> git = std::make_shared<const GitClient>();
    llm::Tools fileTools;
    std::shared_ptr<const genkit::Tool> terminal;

    App() {
        settings.provider = AiProvider::anthropic;
        settings.models[AiProvider::anthropic] = QStringLiteral("claude-bench");
        llm::ApiKeys keys;
        keys.set(AiProvider::anthropic, QStringLiteral("sk-bench"));
        genkit = llm::buildGenkit(keys, {{AiProvider::anthropic, server.baseUrl()}},
                                  llm::chatHttpClient([] { return false; }));
        fileTools = fileToolsDefiner(git)(*genkit);
        terminal = tools::defineRunTerminalCommandTool(*genkit, {});
    }
};

// When the send's steps ended, for the breakdown counters.
struct SendMarks {
    Clock::time_point contextLoaded;
    Clock::time_point loopStarted;
};

// The chat's send for a new conversation in `folder`, up to the end of the reply.
QCoro::Task<runtime::AgentStop> send(App &app, QString folder, SendMarks &marks) {
    const QString question = QStringLiteral("Find where the parser drops the last line and fix it.");
    // The folder context and the branch do not depend on each other; both start at once.
    QCoro::Task<runtime::FolderContext> loadingContext = loadFolderContext(
        folder, *app.git, [](const Skill &) { return true; }, true);
    QCoro::Task<std::optional<QString>> askingBranch = app.git->currentBranch(folder);
    QCoro::Task<std::optional<SandboxKind>> probingSandbox = availableSandbox();
    runtime::FolderContext context = co_await loadingContext;
    const std::optional<QString> branch = co_await askingBranch;
    const std::optional<SandboxKind> sandbox = co_await probingSandbox;
    marks.contextLoaded = Clock::now();

    permissions::AvailableTools available;
    available.fileTools = [&app] { return app.fileTools; };
    available.terminal = [&app] { return app.terminal; };
    const permissions::ReplyTools chosen = permissions::ReplyTools::choose(app.settings, available, false, false);

    ChatMessage user(ChatRole::user, question);
    user.gitContext = context.gitContext;
    Conversation chat;
    chat.id = QStringLiteral("1765900000000000");
    chat.workingDirectory = folder;
    chat.messages = {user};

    runtime::AgentLoopInputs in;
    in.folder = folder;
    in.tools = chosen;
    in.settings = app.settings;
    in.sandboxKind = app.settings.sandbox ? sandbox : std::nullopt;
    in.model = llm::modelRefFor(app.settings.provider, app.settings.model());
    in.orchestrator = app.genkit;
    in.messages = chat.messages;
    in.draft = std::make_shared<runtime::ReplyDraft>(
        ChatMessage(ChatRole::model, QString()), [] { return true; }, app.settings.model(),
        [](runtime::ReplyDraft &) {});
    in.folderContext = std::move(context);
    in.gitBranch = branch;
    in.hooks = std::make_shared<hooks::ReplyHooks>();
    in.cancel = std::make_shared<llm::CancelToken>();
    in.isActive = [] { return true; };
    in.isInterrupted = [] { return false; };
    in.onEvent = [](const runtime::AgentEvent &) {};
    in.retryDelay = [](int) { return std::chrono::milliseconds(1000); };
    in.conversation = [chat] { return std::optional<Conversation>(chat); };
    in.askUser = [](ToolCall) -> QCoro::Task<bool> { co_return false; };
    in.sessionRules = [] { return permissions::AgentCommandRules{}; };
    in.appAllowed = [](const QString &) { return false; };
    runtime::PreparedAgentLoop prepared = runtime::prepareAgentLoop(std::move(in));
    marks.loopStarted = Clock::now();
    QCoro::Task<runtime::AgentStop> running = prepared.loop->run(prepared.requestMessages);
    const runtime::AgentStop stop = co_await running;
    co_return stop;
}

// Runs the task to its end on the bench's thread; none when it failed.
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> &running, std::optional<T> &result, QEventLoop &done) {
    try {
        result.emplace(co_await running);
    } catch (const std::exception &error) {
        qWarning("%s", error.what());
    }
    done.quit();
}

template <typename T>
std::optional<T> finish(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> result;
    QCoro::Task<void> driving = drive(task, result, loop);
    if (!driving.isReady())
        loop.exec();
    return result;
}

const QStringList kGitStatusShort = {"status", "--short", "--untracked-files=normal"};
const QStringList kGitStatusPlain = {"status"};

double secondsOfGit(const QStringList &arguments, const QString &folder) {
    QElapsedTimer timer;
    timer.start();
    runToEnd(QStringLiteral("git"), arguments, folder);
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_SendToFirstRequestByte(benchmark::State &state) {
    const Project &repository = project();
    // Left to the end of the process on purpose: the server thread and the network objects would
    // otherwise be torn down after the application object is gone.
    static App &app = *new App;
    // The first send pays for what the app does once per run (the sandbox probe, the first
    // connection's set-up); it is not what a user waits for on every new chat.
    SendMarks marks;
    finish(send(app, repository.root, marks));

    double sendSeconds = 0, shortSeconds = 0, plainSeconds = 0;
    double contextSeconds = 0, prepareSeconds = 0, wireSeconds = 0;
    const auto seconds = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    for (auto _ : state) {
        app.server.reset();
        const Clock::time_point pressed = Clock::now();
        const std::optional<runtime::AgentStop> stop = finish(send(app, repository.root, marks));
        const std::optional<Clock::time_point> firstByte = app.server.firstByte();
        if (!stop || !firstByte) {
            state.SkipWithError("the request never reached the server");
            break;
        }
        const double spent = seconds(pressed, *firstByte);
        state.SetIterationTime(spent);
        sendSeconds += spent;
        contextSeconds += seconds(pressed, marks.contextLoaded);
        prepareSeconds += seconds(marks.contextLoaded, marks.loopStarted);
        wireSeconds += seconds(marks.loopStarted, *firstByte);
        shortSeconds += secondsOfGit(kGitStatusShort, repository.root);
        plainSeconds += secondsOfGit(kGitStatusPlain, repository.root);
    }
    const QByteArray request = app.server.lastRequest();
    if (!request.contains("<git-status>") || !request.contains("\"runTerminalCommand\"") ||
        !request.contains("use_skill") || !request.contains("make check"))
        state.SkipWithError("the request lacks a piece of the folder context or a tool");
    const double n = double(state.iterations());
    state.counters["git_status_short_ms"] = shortSeconds / n * 1e3;
    state.counters["git_status_ms"] = plainSeconds / n * 1e3;
    state.counters["vs_git_status_short"] = sendSeconds / shortSeconds;
    state.counters["vs_git_status"] = sendSeconds / plainSeconds;
    state.counters["context_ms"] = contextSeconds / n * 1e3;
    state.counters["prepare_ms"] = prepareSeconds / n * 1e3;
    state.counters["to_wire_ms"] = wireSeconds / n * 1e3;
    state.counters["request_kb"] = double(request.size()) / 1024;
}
BENCHMARK(BM_SendToFirstRequestByte)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

void BM_GitStatusShort(benchmark::State &state) {
    const Project &repository = project();
    for (auto _ : state)
        runToEnd(QStringLiteral("git"), kGitStatusShort, repository.root);
}
BENCHMARK(BM_GitStatusShort)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_GitStatus(benchmark::State &state) {
    const Project &repository = project();
    for (auto _ : state)
        runToEnd(QStringLiteral("git"), kGitStatusPlain, repository.root);
}
BENCHMARK(BM_GitStatus)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The two parts of the send's wait, alone: the git summary's snapshot, and the rest of the folder
// context (skills, subagents, instructions, rules and styles) without it.
void BM_GitSnapshot(benchmark::State &state) {
    const Project &repository = project();
    const GitClient git;
    for (auto _ : state)
        finish(git.snapshot(repository.root));
}
BENCHMARK(BM_GitSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_FolderContextWithoutGitSummary(benchmark::State &state) {
    const Project &repository = project();
    const GitClient git;
    for (auto _ : state)
        finish(loadFolderContext(
            repository.root, git, [](const Skill &) { return true; }, false));
}
BENCHMARK(BM_FolderContextWithoutGitSummary)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
