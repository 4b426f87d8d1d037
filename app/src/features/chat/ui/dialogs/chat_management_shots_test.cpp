// Pictures for a person to look at, not checks: the sidebar with three chats selected, the quit
// dialog with six running chats, and the list of chats that need the user, in both languages and
// both themes. Runs only when PELTO_MANAGE_SHOTS names a folder to write them to.
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/ui/dialogs/attention_dialog.h"
#include "features/chat/ui/dialogs/quit_dialog.h"
#include "features/chat/ui/sidebar/conversation_sidebar.h"
#include "features/chat/ui/sidebar/sidebar_chat_list.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

namespace pelto {
namespace {

using namespace chat_testing;
using testing_support::runTask;

// One title for each of the seven seeded chats. The last is much longer than the others, to show
// how a title that doesn't fit is drawn.
const char *kTitles[] = {"Fix login redirect loop",
                         "Add dark mode toggle",
                         "Profile page is slow",
                         "Migrate tests to CI",
                         "Explain the cache layer",
                         "Write release notes 2.4",
                         "Refactor payment client so the retries and the idempotency keys live in one place"};

TEST(ChatManagementShots, WritesTheScreens) {
    const QString folder = qEnvironmentVariable("PELTO_MANAGE_SHOTS");
    // GTEST_SKIP leaves the test here, so an ordinary run writes nothing.
    if (folder.isEmpty())
        GTEST_SKIP() << "set PELTO_MANAGE_SHOTS to a folder to write the pictures";
    QDir().mkpath(folder);
    ChatScope scope;
    std::vector<Conversation> seeded;
    // Passes 0, 5, 10 and so on up to 30 hours, one step for each chat. The bound must match the
    // length of kTitles, which is indexed without a check.
    for (int i = 0; i < 7; ++i) {
        Conversation chat = scope.chatOf(QStringLiteral("c%1").arg(i), std::chrono::hours(i * 5));
        chat.title = QString::fromUtf8(kTitles[i]);
        seeded.push_back(chat);
    }
    scope.seed(seeded);
    ChatController &chats = scope.start();
    SidebarGroupingController grouping(scope.preferences);
    SidebarSortController sort(scope.preferences);
    // This is the first of the three selected chats; the Ctrl clicks on "c2" and "c3" below add
    // the other two.
    chats.select(QStringLiteral("c1"));

    // Counts down from index 6 to 1, so the long title comes first and is among the five the quit
    // dialog names. The sixth, index 1, is left to the line that counts the rest.
    QStringList running;
    for (int i = 0; i < 6; ++i)
        running << QString::fromUtf8(kTitles[6 - i]);
    // The entries are put together by hand, one for each kind, so that one picture shows all four
    // marks whatever state the seeded chats are in.
    std::vector<AttentionEntry> entries;
    const AttentionKind kinds[] = {AttentionKind::awaitingApproval, AttentionKind::failed, AttentionKind::finished,
                                   AttentionKind::running};
    for (int i = 0; i < 4; ++i)
        entries.push_back({chats.state().conversations[size_t(i)], kinds[i]});

    // Two themes times two languages make four rounds of three pictures, twelve files in all.
    // Theme and language are set before any widget is built, because the dialogs read both in
    // their constructors and would otherwise show the previous round's.
    for (const bool dark : {false, true}) {
        AppTheme::install(dark ? AppTheme::dark() : AppTheme::light());
        for (const bool chinese : {false, true}) {
            AppLocalizations::setLanguage(chinese ? AppLocalizations::Language::chinese
                                                  : AppLocalizations::Language::english);
            // Gives names such as "zh-dark", which keep the rounds from overwriting each other's
            // files.
            const QString suffix = QStringLiteral("%1-%2").arg(chinese ? "zh" : "en", dark ? "dark" : "light");

            ConversationSidebar sidebar(chats, grouping, sort, ConversationSidebar::Form::docked);
            // A new sidebar for each round, so the selection made by the clicks doesn't carry over
            // to the next one.
            sidebar.setNow(scope.clock->now());
            sidebar.resize(272, 640);
            sidebar.show();
            for (const char *id : {"c2", "c3"}) {
                const QRect row = sidebar.chatList()->rowRect(sidebar.chatList()->rowOfChat(QString::fromLatin1(id)));
                // Ctrl adds a row to the selection; a plain click would replace it.
                QTest::mouseClick(sidebar.chatList()->viewport(), Qt::LeftButton, Qt::ControlModifier, row.center());
            }
            // Runs the event loop so that pending layout and painting are done before the grab.
            QTest::qWait(50);
            sidebar.grab().save(folder + "/selection-bar-" + suffix + ".png");
            sidebar.hide();

            QWidget window;
            // The bare window fills itself from its palette, so the theme's surface colour is put
            // there; otherwise the dialogs would stand on the default window colour.
            window.setAutoFillBackground(true);
            QPalette palette = window.palette();
            palette.setColor(QPalette::Window, AppTheme::current().scheme().surface);
            window.setPalette(palette);
            window.resize(900, 640);
            window.show();
            // The call returns once the dialog is open and waiting, so the picture can be taken
            // before it is answered.
            QCoro::Task<std::optional<QuitChoice>> quitting = QuitDialog::ask(&window, running);
            QTest::qWait(100);
            window.grab().save(folder + "/quit-dialog-" + suffix + ".png");
            // The dialog is answered and its task run to the end before the next one opens over
            // the same window, so the following picture shows just one dialog.
            window.findChild<QuitDialog *>()->cancelButton()->click();
            runTask(std::move(quitting));

            QCoro::Task<std::optional<QString>> attending = AttentionDialog::ask(&window, entries);
            QTest::qWait(100);
            window.grab().save(folder + "/attention-dialog-" + suffix + ".png");
            window.findChild<AttentionDialog *>()->closeButton()->click();
            runTask(std::move(attending));
            QTest::qWait(20);
        }
    }
    // Theme and language are shared by the whole process and the last round leaves them dark and
    // Chinese, so they are set back for tests that run after this one.
    AppTheme::install(AppTheme::light());
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
}

}  // namespace
}  // namespace pelto
