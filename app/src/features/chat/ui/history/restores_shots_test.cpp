// Pictures for a person to look at, not checks: the history panel of restore points (in the
// inspector, as a side panel with its header, and empty), the changed-files card (closed with its
// footer, open on a diff, and restored), the restore-files dialog with every mark and warning, and
// the stashed-prompts dialog, in both languages and both themes. Runs only when PELTO_RESTORE_SHOTS
// names a folder to write them to.
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/prompt_stash_controller.h"
#include "features/chat/restore_test_support.h"
#include "features/chat/ui/composer/prompt_stash_dialog.h"
#include "features/chat/ui/dialogs/restore_files_dialog.h"
#include "features/chat/ui/history/history_list.h"
#include "features/chat/ui/history/history_panel.h"
#include "features/chat/ui/transcript/changed_files_view.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/painted_element_view.h"

namespace pelto {
namespace {

using namespace chat_testing;
using namespace restore_testing;
using testing_support::runTask;

// A window filled with the theme's surface, as the app's are.
struct Surface : QWidget {
    // The colour is read once, here, so a Surface has to be made after AppTheme::install() has set
    // the theme of the picture; one kept from an earlier pass would still have the old background.
    explicit Surface(QSize size) {
        setAutoFillBackground(true);
        QPalette shade = palette();
        shade.setColor(QPalette::Window, AppTheme::current().scheme().surface);
        setPalette(shade);
        resize(size);
    }
};

// Shows the widget, lets the event loop run for 120 ms so that layout and pending paints are done,
// then grabs it. The grab draws the widget with its children, which is how a dialog parented to
// the window gets into the picture. Callers that must click first have already shown the window;
// showing it again changes nothing.
void save(QWidget &widget, const QString &folder, const QString &name) {
    widget.show();
    QTest::qWait(120);
    widget.grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

Conversation historyChat(const ChatScope &scope) {
    const QString p = scope.project;
    Conversation chat = scope.chatOf(QStringLiteral("1"));
    chat.title = QStringLiteral("Fix the clean build");
    // Three user messages, each with a reply that changes files. The middle reply touches five,
    // one of them under a long path, against one file in each of the others. notes.txt is in two
    // replies with different texts, and the last one's text equals what the test writes to disk.
    chat.messages = {
        ChatMessage(ChatRole::user, QStringLiteral("Why does the build fail on a clean checkout?")),
        replyWith({fileChange(p + QStringLiteral("/CMakeLists.txt"), QStringLiteral("x"), 0, 2, 1)}),
        ChatMessage(ChatRole::user, QStringLiteral("Move the rule before the library and keep the old name working")),
        replyWith({fileChange(p + QStringLiteral("/CMakeLists.txt"), QStringLiteral("x"), 0, 4, 2),
                   fileChange(p + QStringLiteral("/cmake/version.cmake"), std::nullopt, 0, 18, 0),
                   fileChange(p + QStringLiteral("/src/generated/include/app/version_header.h"), QStringLiteral("x"), 2,
                              6, 3),
                   fileChange(p + QStringLiteral("/docs/build.md"), QStringLiteral("x"), 2, 9, 0),
                   fileChange(p + QStringLiteral("/notes.txt"), QStringLiteral("one\ntwo\n"), 4, 1, 1)}),
        ChatMessage(ChatRole::user, QStringLiteral("修正中文說明文件的標點")),
        replyWith({fileChange(p + QStringLiteral("/notes.txt"), QStringLiteral("changed"), 0, 1, 1)}),
    };
    return chat;
}

std::vector<ChangedFile> cardFiles(const QString &p) {
    std::vector<ToolCall> calls;
    const char *names[] = {"CMakeLists.txt", "cmake/version.cmake", "src/core.cpp",  "src/core.h",
                           "src/main.cpp",   "tests/core_test.cpp", "docs/build.md", "README.md"};
    // The counts come from the index, so that the rows differ: file 4, src/main.cpp, gets 2 + 4 =
    // 6 and 4 % 3 = 1. Only index 1 gets nullopt where the others hold a text. The bound of 8 has
    // to follow the length of names.
    for (int i = 0; i < 8; ++i)
        calls.push_back(fileChange(p + u'/' + QString::fromLatin1(names[i]),
                                   i == 1 ? std::nullopt : std::optional<QString>(QStringLiteral("x")), 0, 2 + i,
                                   i % 3));
    // Only the first file has a diff to show, and it is row 0 that the test clicks open. The hunk
    // header has to agree with the lines under it: two context lines and one removed make 3 old
    // lines, two context lines and two added make 4 new ones.
    calls[0].diff = QStringLiteral(
        "--- a/CMakeLists.txt\n+++ b/CMakeLists.txt\n@@ -3,3 +3,4 @@\n project(app)\n"
        "-add_library(core src/core.cpp)\n+add_library(core src/core.cpp)\n"
        "+add_dependencies(core generate_version)\n install(TARGETS core)\n");
    return ChangedFile::inCalls(calls);
}

// Sets up the chats and the stash once, then takes ten pictures for each of the four pairs of
// theme and language, forty in all. Each picture gets a new window, so nothing built under one
// theme or language is carried into the next pass.
TEST(RestoresShots, WritesTheScreens) {
    const QString folder = qEnvironmentVariable("PELTO_RESTORE_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set PELTO_RESTORE_SHOTS to a folder to write the pictures";
    QDir().mkpath(folder);
    ChatScope scope;
    // notes.txt holds what the oldest point's reply found, so that point reads as restored.
    scope.repository->write("notes.txt", "changed");
    const Conversation chat = historyChat(scope);
    Conversation empty = scope.chatOf(QStringLiteral("2"));
    empty.messages = {ChatMessage(ChatRole::user, QStringLiteral("Hello")),
                      ChatMessage(ChatRole::model, QStringLiteral("Hi."))};
    // Both chats are stored before the controller starts, and the messages of both are loaded up
    // front, because every pass below switches between the two.
    scope.seed({chat, empty});
    ChatController &chats = scope.start();
    runTask(chats.loadMessages(chat.id));
    runTask(chats.loadMessages(empty.id));
    PromptStashController stash(FilePromptStashStore(scope.env.dataDir() + QStringLiteral("/prompt_stash.json")),
                                scope.clock);
    // The three prompts differ in what the dialog has to show: this one has an attachment and the
    // test's project, the next has no attachment and another folder, and the last has two
    // attachments and no folder.
    runTask(
        stash.add(QStringLiteral("Refactor the retry policy so every provider reads the same fields"),
                  {Attachment(QStringLiteral("retry_policy.cpp"), QStringLiteral("text/plain"), QStringLiteral("x"))},
                  scope.project));
    // The test clock moves between the additions and then stands still, so in the pictures the
    // prompts were stashed 23, 20 and 0 hours ago.
    scope.clock->advance(std::chrono::hours(3));
    runTask(stash.add(QStringLiteral("把錯誤訊息翻成繁體中文，並檢查標點"), {}, QStringLiteral("/work/pelto")));
    scope.clock->advance(std::chrono::hours(20));
    // This text begins with an empty line and an indent and runs over two lines, a case for how
    // the list shortens a prompt.
    runTask(stash.add(QStringLiteral("\n  Write the release notes for 2.4\nwith the new restore points"),
                      {Attachment(QStringLiteral("CHANGELOG.md"), QStringLiteral("text/plain"), QStringLiteral("x")),
                       Attachment(QStringLiteral("shot.png"), QStringLiteral("image/png"), QString())},
                      std::nullopt));

    for (const bool dark : {false, true}) {
        // Theme and language are set before any widget of the pass is built, since widgets may
        // read both as they are constructed.
        AppTheme::install(dark ? AppTheme::dark() : AppTheme::light());
        for (const bool chinese : {false, true}) {
            AppLocalizations::setLanguage(chinese ? AppLocalizations::Language::chinese
                                                  : AppLocalizations::Language::english);
            // Ends each file name, as in history-side-zh-dark.png, so that no pass writes over the
            // pictures of another.
            const QString suffix = QStringLiteral("-%1-%2").arg(chinese ? "zh" : "en", dark ? "dark" : "light");

            // Needed in each pass: the empty panel further down leaves the other chat selected.
            chats.select(chat.id);
            for (const auto placement : {HistoryPanel::Placement::inspector, HistoryPanel::Placement::sidePanel}) {
                const bool side = placement == HistoryPanel::Placement::sidePanel;
                Surface window(QSize(side ? 420 : 360, 560));
                auto *column = new QVBoxLayout(&window);
                column->setContentsMargins(0, 0, 0, 0);
                HistoryPanelActions actions;
                // The handlers do nothing, as no picture needs a restore, a jump or a close to be
                // carried out.
                actions.onRestore = [](const QString &, qsizetype, qint64) {};
                actions.onShow = [](const QString &, qsizetype, qint64) {};
                actions.onClose = [] {};
                actions.shortcutLabel = QStringLiteral("Alt+4");
                auto *panel = new HistoryPanel(chats, actions, placement, &window);
                column->addWidget(panel);
                window.show();
                QTest::qWait(50);
                // Only the inspector picture has a row opened; the side panel stays as it first
                // appears. The waits before the click let the list settle, because toggleRect(1)
                // gives the toggle's place in the layout of that moment. The click goes to the
                // viewport, which is where a scrolling view gets its mouse input.
                if (!side) {
                    HistoryList &list = *panel->list();
                    list.checkShownRows();
                    QTest::qWait(100);
                    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.toggleRect(1).center());
                }
                save(window, folder, (side ? QStringLiteral("history-side") : QStringLiteral("history")) + suffix);
            }
            {
                // This chat has a question and an answer but no file change, so there is nothing
                // to restore in it.
                chats.select(empty.id);
                Surface window(QSize(360, 420));
                auto *column = new QVBoxLayout(&window);
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(new HistoryPanel(chats, {}, HistoryPanel::Placement::inspector, &window));
                save(window, folder, QStringLiteral("history-empty") + suffix);
            }

            // State 0 is the closed card with its restore footer, 1 the card open on a diff
            // without a restore action, and 2 the restored card.
            for (const int state : {0, 1, 2}) {
                // The height of 10 is only a start. Once the card is laid out, the window is
                // fitted to it.
                Surface window(QSize(760, 10));
                auto *column = new QVBoxLayout(&window);
                column->setContentsMargins(20, 12, 20, 12);
                ChangedFilesViewInputs inputs;
                inputs.files = cardFiles(scope.project);
                inputs.workingFolder = scope.project;
                inputs.setDiffLayout = [](DiffLayout) {};
                if (state != 1) {
                    inputs.onRestoreFiles = [] {};
                    // notes.txt holds "changed" on disk, so the snapshot of state 2 matches it and
                    // the card reads as restored, while "other" in state 0 does not.
                    inputs.snapshots = {{scope.project + QStringLiteral("/notes.txt"),
                                         state == 2 ? QStringLiteral("changed") : QStringLiteral("other")}};
                }
                auto card = std::make_unique<ChangedFilesView>(inputs);
                // The card moves into the PaintedElementView below; this pointer stays good only
                // as long as that view lives, and is kept to ask where row 0 lies.
                ChangedFilesView *view = card.get();
                auto *shown = new PaintedElementView(std::move(card), &window);
                column->addWidget(shown);
                window.show();
                QTest::qWait(150);
                if (state == 1)
                    QTest::mouseClick(shown, Qt::LeftButton, {}, view->rowRect(0).center());
                QTest::qWait(50);
                // Measured after the click, because an open row makes the card taller. The width
                // is 760 less the side margins of 20 each, 720, and the 24 are the margins of 12
                // above and below.
                window.resize(760, shown->heightForWidth(720) + 24);
                static const char *names[] = {"changed-files", "changed-files-open", "changed-files-restored"};
                save(window, folder, QString::fromLatin1(names[state]) + suffix);
            }

            {
                Surface window(QSize(760, 620));
                RestoreFilesDialogFields fields;
                fields.folder = scope.project;
                fields.files = {{scope.project + QStringLiteral("/cmake/version.cmake"), std::nullopt},
                                {scope.project + QStringLiteral("/CMakeLists.txt"), QStringLiteral("x")},
                                {scope.project + QStringLiteral("/notes.txt"), QStringLiteral("x")},
                                {scope.project + QStringLiteral("/src/generated/include/app/version_header.h"),
                                 QStringLiteral("x")}};
                // Spreads the marks over the files: CMakeLists.txt is both edited outside and
                // taken from the git history, notes.txt is only edited outside, and the other two
                // have no mark.
                fields.editedOutside = {scope.project + QStringLiteral("/notes.txt"),
                                        scope.project + QStringLiteral("/CMakeLists.txt")};
                fields.fromGitHistory = {scope.project + QStringLiteral("/CMakeLists.txt")};
                fields.blockedBy = {QStringLiteral("Release notes for 2.4")};
                auto *dialog = new RestoreFilesDialog(&window, fields);
                window.show();
                dialog->open();
                save(window, folder, QStringLiteral("restore-dialog") + suffix);
                // The same dialog loses its blocker while open, so the second picture shows it
                // ready to confirm.
                dialog->setBlockedBy({});
                save(window, folder, QStringLiteral("restore-dialog-ready") + suffix);
                dialog->done(false);
            }

            {
                Surface window(QSize(760, 560));
                auto *dialog = new PromptStashDialog(&window, stash);
                window.show();
                dialog->open();
                // Keys are sent to the dialog's field, not to its list.
                QTest::keyClick(dialog->field(), Qt::Key_Down);
                save(window, folder, QStringLiteral("stash-dialog") + suffix);
                // No stashed prompt contains "zzz", which leaves the list with nothing to show.
                QTest::keyClicks(dialog->field(), QStringLiteral("zzz"));
                save(window, folder, QStringLiteral("stash-dialog-nothing") + suffix);
                dialog->done(false);
            }
        }
    }
    // Theme and language belong to the whole process. Without this, tests that run later would
    // start in the dark theme and in Chinese, as the last pass left them.
    AppTheme::install(AppTheme::light());
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
}

}  // namespace
}  // namespace pelto
