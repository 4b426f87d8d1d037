// Pictures of the session panel for a person to look at, not checks: a chat with a seven-item task
// list, a priced reply with cache tokens, a background agent and two background commands run by
// bash, over a repository two commits ahead of and one behind its origin with seven changes. The
// panel on a page of its own with its header, under the inspector's tabs with the stored folds, and
// at the inspector's least width with a row hovered; both languages, both themes. Runs only when
// PELTO_SESSION_SHOTS names a folder to write them to (under xvfb-run, for real fonts).
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "features/chat/ui/session/session_panel_test_support.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

namespace pelto {
namespace {

using namespace session_testing;
using testing_support::runTask;
using testing_support::waitUntil;

const QString kChat = QStringLiteral("1767225000000000");

QCoro::Task<Json> exploresUntilStopped(runtime::BackgroundAgentRun run) {
    run.update([](const ToolCall &call) {
        ToolCall busier = call;
        busier.toolUses = 14;
        return busier;
    });
    QCoro::Task<Json> running = runsUntilStopped(run);
    co_return co_await running;
}

std::vector<Conversation> shotChat(const ChatScope &scope, bool chinese) {
    Conversation chat = scope.chatOf(kChat);
    chat.title = chinese ? QStringLiteral("修正剖析器") : QStringLiteral("Fix the parser");
    const auto item = [chinese](const char *en, const char *zh, const char *status) {
        return std::make_pair(QString::fromUtf8(chinese ? zh : en), QString::fromUtf8(status));
    };
    chat.messages.push_back(
        userMessage(chinese ? QStringLiteral("修正剖析器並補上測試") : QStringLiteral("Fix the parser and add tests")));
    ChatMessage first = replyWith(
        QString(),
        {todosCall({item("Read the parser and its tests", "讀過剖析器與它的測試", "completed"),
                    item("Find the case that fails on nested brackets", "找出巢狀括號失敗的情況", "completed"),
                    item("Write a test for it", "為它寫一個測試", "completed"),
                    item("Move the tokenizer into a lexer of its own, so the parser reads tokens only",
                         "把分詞器移到獨立的詞法分析器，讓剖析器只讀取記號", "in_progress"),
                    item("Run the whole suite", "執行全部測試", "pending"),
                    item("Update the changelog", "更新變更紀錄", "pending"),
                    item("Open a pull request", "開啟合併請求", "pending")})},
        TokenUsage{548'600, 6'350, 412'000, 38'400}, QStringLiteral("claude-sonnet-5-5"));
    first.contextTokens = 98'000;
    chat.messages.push_back(first);
    chat.messages.push_back(userMessage(chinese ? QStringLiteral("繼續") : QStringLiteral("Carry on")));
    ChatMessage second =
        replyWith(chinese ? QStringLiteral("分詞器已移出。") : QStringLiteral("The tokenizer moved out."), {},
                  TokenUsage{108'400, 2'100, 96'000, 0}, QStringLiteral("claude-sonnet-5-5"));
    second.contextTokens = 104'500;
    chat.messages.push_back(second);
    return {chat};
}

// The panel on the surface the inspector and the page give it.
class Surface : public QWidget {
public:
    explicit Surface(QWidget *child) {
        // The focus rests here, as it rests on the chat beside the panel in the app.
        setFocusPolicy(Qt::StrongFocus);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), AppTheme::current().scheme().surface); }
};

TEST(SessionPanelShots, WritesTheScreens) {
    const QString folder = qEnvironmentVariable("PELTO_SESSION_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set PELTO_SESSION_SHOTS to a folder to write the pictures";
    QDir().mkpath(folder);
    for (const bool chinese : {false, true}) {
        AppLocalizations::setLanguage(chinese ? AppLocalizations::Language::chinese
                                              : AppLocalizations::Language::english);
        PanelScope scope(
            [chinese](const ChatScope &chat) { return shotChat(chat, chinese); },
            [](AiSettings &settings) { settings.models[AiProvider::anthropic] = QStringLiteral("claude-sonnet-5-5"); });
        makeBusyRepository(scope.chat);
        scope.select(kChat);
        const std::shared_ptr<tools::BackgroundProcess> watching =
            scope.tabs.runInBackground(QStringLiteral("./scripts/watch.sh"), scope.chat.project, std::nullopt);
        const std::shared_ptr<tools::BackgroundProcess> checking =
            scope.tabs.runInBackground(QStringLiteral("./scripts/check.sh --all"), scope.chat.project, std::nullopt);
        ToolCall explore;
        explore.request =
            Json{{"toolRequest", {{"ref", "x1"}, {"name", "explore"}, {"input", Json{{"task", "survey"}}}}}};
        scope.chats->backgroundAgents(kChat)->start(
            explore,
            chinese ? QStringLiteral("調查分詞器的邊界情況") : QStringLiteral("Survey the tokenizer's edge cases"),
            QStringLiteral("explore"), exploresUntilStopped);
        ASSERT_TRUE(waitUntil([&] { return checking->exitCode().has_value(); }, 15000));

        for (const bool dark : {false, true}) {
            AppTheme::install(dark ? AppTheme::dark() : AppTheme::light());
            const QString tag = QStringLiteral("%1-%2").arg(chinese ? "zh" : "en", dark ? "dark" : "light");
            runTask(scope.sections->setAll(false));
            auto *panel = new SessionPanel(*scope.chats, *scope.chat.settings, scope.git, scope.tabs, *scope.sections,
                                           {[] {}, [] {}, [] {}, [](const QString &) {}, [] {}, [](int) {}});
            panel->setCloseShortcutHint(QStringLiteral("Alt+1"));
            Surface page(panel);
            page.resize(360, 1480);
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
            page.setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(waitUntil([&] { return panel->card(SessionSection::changes)->isVisible(); }));
            ASSERT_TRUE(waitUntil([&] { return panel->card(SessionSection::agents)->isVisible(); }));
            for (QWidget *part : panel->card(SessionSection::tasks)->body())
                if (part->objectName() == QStringLiteral("finishedToggle"))
                    QTest::mouseClick(part, Qt::LeftButton);
            QTest::qWait(300);
            page.grab().save(folder + QStringLiteral("/session-page-%1.png").arg(tag));

            // Under the inspector's tabs, with the folds a new user starts with.
            runTask(scope.sections->setAll(false));
            runTask(scope.sections->toggle(SessionSection::context));
            runTask(scope.sections->toggle(SessionSection::usage));
            panel->setInsideInspector([](const QWidget *) { return true; });
            page.resize(480, 1000);
            QTest::qWait(400);
            page.grab().save(folder + QStringLiteral("/session-inspector-%1.png").arg(tag));

            // The least width, the pointer on the folder row.
            page.resize(340, 1000);
            QTest::qWait(100);
            SessionRow *folderRow =
                panel->card(SessionSection::environment)->findChild<SessionRow *>(QStringLiteral("folderRow"));
            QTest::mouseMove(folderRow, folderRow->rect().center());
            QTest::qWait(300);
            page.grab().save(folder + QStringLiteral("/session-narrow-hover-%1.png").arg(tag));

            // Tooltips are windows of their own: the screen is grabbed around the page.
            const auto screenShot = [&](const QString &name) {
                const QRect area(page.mapToGlobal(QPoint(0, 0)), page.size());
                QGuiApplication::primaryScreen()
                    ->grabWindow(0, area.x(), area.y(), area.width() + 200, area.height())
                    .save(folder + QStringLiteral("/session-tip-%1-%2.png").arg(name, tag));
            };
            SessionRow *branchRow =
                panel->card(SessionSection::environment)->findChild<SessionRow *>(QStringLiteral("branchRow"));
            QTest::mouseMove(branchRow, QPoint(60, branchRow->height() / 2));
            QTest::qWait(1300);
            screenShot(QStringLiteral("branch"));
            QWidget *header = panel->card(SessionSection::changes)->header();
            QTest::mouseMove(header, QPoint(40, header->height() / 2));
            QTest::qWait(1300);
            screenShot(QStringLiteral("header"));
            page.hide();
        }
        AppTheme::install(AppTheme::light());
    }
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
}

}  // namespace
}  // namespace pelto
