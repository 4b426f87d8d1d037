#pragma once
// A session panel over the app's real controllers, for tests: the chat controller of ChatScope on a
// real git repository, real terminal tabs whose background commands run in bash, the git status
// read by the real client, and the folded cards kept in the scope's preferences file. Included by
// tests only.

#include <QApplication>
#include <QFile>
#include <QTest>
#include <memory>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/session/session_panel.h"
#include "features/chat/ui/session/session_row.h"
#include "features/chat/ui/session/session_section_view.h"
#include "features/chat/ui/session/span_line.h"
#include "testing/git_test_repository.h"

namespace pelto::session_testing {

using chat_testing::ChatScope;

// An `updateTodos` call that set the list, each item as (text, wire status).
inline ToolCall todosCall(const std::vector<std::pair<QString, QString>> &items) {
    Json list = Json::array();
    for (const auto &[content, status] : items)
        list.push_back(Json{{"content", content}, {"status", status}});
    ToolCall call;
    call.request =
        Json{{"toolRequest", {{"ref", "todos-1"}, {"name", "updateTodos"}, {"input", Json{{"todos", list}}}}}};
    call.output = Json{{"ok", true}};
    return call;
}

inline ChatMessage userMessage(const QString &text) { return ChatMessage(ChatRole::user, text); }

inline ChatMessage replyWith(const QString &text, std::vector<ToolCall> calls = {},
                             std::optional<TokenUsage> usage = std::nullopt,
                             std::optional<QString> model = std::nullopt) {
    ChatMessage reply(ChatRole::model, text);
    reply.toolCalls = std::move(calls);
    reply.usage = usage;
    reply.model = model;
    return reply;
}

// A background agent's work that runs until it is stopped.
inline QCoro::Task<Json> runsUntilStopped(runtime::BackgroundAgentRun run) {
    while (run.isActive()) {
        QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(20));
        co_await pause;
    }
    co_return Json{{"summary", "stopped"}};
}

// Turns the scope's project into a repository 2 commits ahead of and 1 behind a local bare origin,
// with seven uncommitted changes: two modified files, a rename in a subfolder, a deletion, a new
// binary file, a new staged file and an untracked one.
inline void makeBusyRepository(ChatScope &scope) {
    testing_support::GitTestRepository &repo = *scope.repository;
    const QString origin = scope.env.root() + QStringLiteral("/origin.git");
    testing_support::GitTestRepository bare(origin, QStringLiteral("main"), true);
    repo.write("src/parser/old_name.cpp", "int lex();\nint parse();\n");
    repo.write("src/main.cpp", "int main() {\n    return 0;\n}\n");
    repo.write("docs/design.md", "# Design\n\nOne parser.\n");
    repo.write("scripts/watch.sh", "#!/bin/bash\necho watching\nsleep 600\n");
    repo.write("scripts/check.sh", "#!/bin/bash\necho '3 checks failed'\nexit 1\n");
    for (const char *script : {"/scripts/watch.sh", "/scripts/check.sh"})
        QFile::setPermissions(repo.path() + QString::fromUtf8(script),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    repo.commitAll(QStringLiteral("The parser"));
    repo.git({"remote", "add", "origin", origin});
    repo.git({"push", "--quiet", "-u", "origin", "main"});
    // Someone else pushed one commit; this clone has two of its own.
    const QString other = scope.env.root() + QStringLiteral("/other");
    testing_support::runGit(scope.env.root(), {"clone", "--quiet", origin, other});
    testing_support::GitTestRepository elsewhere(other);
    elsewhere.write("README.md", "Pelto demo\n");
    elsewhere.commitAll(QStringLiteral("A readme"));
    elsewhere.git({"push", "--quiet", "origin", "main"});
    repo.write("src/main.cpp", "int main() {\n    return run();\n}\n");
    repo.commitAll(QStringLiteral("Run the parser"));
    repo.write("docs/design.md", "# Design\n\nOne parser, one lexer.\n");
    repo.commitAll(QStringLiteral("Say what the lexer does"));
    repo.git({"fetch", "--quiet", "origin"});

    repo.write("notes.txt", "one\ntwo\nthree\nfour\n");
    repo.write("src/main.cpp", "#include \"lexer.h\"\n\nint main() {\n    return run(lex());\n}\n");
    repo.git({"mv", "src/parser/old_name.cpp", "src/parser/lexer.cpp"});
    QFile::remove(repo.path() + QStringLiteral("/docs/design.md"));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(QByteArray(64, '\0'));
    repo.write("assets/logo.png", png);
    repo.write("src/parser/lexer.h", "int lex();\n");
    repo.git({"add", "assets/logo.png", "src/parser/lexer.h"});
    repo.write("TODO.md", "- tests\n- docs\n- release\n");
}

struct PanelScope {
    ChatScope chat;
    ChatController *chats = nullptr;
    TerminalTabsController tabs;
    GitProviders git{std::make_shared<const GitClient>()};
    std::unique_ptr<SessionSectionsController> sections;
    std::unique_ptr<SessionPanel> panel;

    using Seed = std::function<std::vector<Conversation>(const ChatScope &)>;

    // The chats `seed` makes are on disk before the controller starts; `change` adjusts the AI
    // settings.
    explicit PanelScope(const Seed &seed = {}, const std::function<void(AiSettings &)> &change = {}) : chat(change) {
        if (seed)
            chat.seed(seed(chat));
        chats = &chat.start();
        sections = std::make_unique<SessionSectionsController>(chat.preferences);
    }

    ~PanelScope() {
        panel.reset();
        testing_support::runTask(tabs.closeAll());
    }

    // Selects a chat and waits for its messages.
    void select(const QString &id) {
        chats->select(id);
        EXPECT_TRUE(testing_support::waitUntil([&] { return !chats->state().isLoadingMessages(); }));
    }

    SessionPanel &open(SessionPanelCallbacks callbacks = {}, int width = 360, int height = 900) {
        panel = std::make_unique<SessionPanel>(*chats, *chat.settings, git, tabs, *sections, std::move(callbacks));
        panel->resize(width, height);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return *panel;
    }

    SessionSectionView *card(SessionSection section) const { return panel->card(section); }

    // The rows of a card with this object name, top to bottom.
    std::vector<SessionRow *> rows(SessionSection section, const QString &name = {}) const {
        std::vector<SessionRow *> found;
        for (QWidget *part : card(section)->body())
            if (auto *row = qobject_cast<SessionRow *>(part); row && (name.isEmpty() || row->objectName() == name))
                found.push_back(row);
        return found;
    }

    static QString titleOf(const SessionRow *row) {
        const auto *line = qobject_cast<const SpanLine *>(row->title());
        return line ? line->text() : QString();
    }
    static QString lineText(QWidget *widget) {
        if (!widget)
            return {};
        QStringList pieces;
        if (auto *line = qobject_cast<SpanLine *>(widget))
            pieces << line->text();
        for (SpanLine *line : widget->findChildren<SpanLine *>())
            pieces << line->text();
        return pieces.join(u' ');
    }
    QString summaryOf(SessionSection section) const { return lineText(card(section)->header()->trailing()); }
};

}  // namespace pelto::session_testing
