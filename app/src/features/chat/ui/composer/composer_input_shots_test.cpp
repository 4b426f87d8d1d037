// Pictures of what typing, dropping and searching show around the message box, in both languages
// and both themes: the command and file lists, the process list, the "!" and "#" tokens, the drop
// overlay, the history search and the expanded editor. Runs only with PELTO_KEYS_SHOTS set to a
// folder (under xvfb-run, to look at them); the window is grabbed as drawn, and the screen as the
// X server shows it.
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include "features/chat/ui/composer/composer_input_test_support.h"
#include "features/chat/ui/composer/history_search_dialog.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icon_button.h"

using namespace pelto;
using namespace pelto::composer_testing;
using testing_support::waitUntil;

namespace {

// One combination of language and theme; its suffix keeps the pictures of different looks apart,
// for example "zh-dark" for {true, true}.
struct Look {
    bool chinese;
    bool dark;
    QString suffix() const {
        return QStringLiteral("%1-%2").arg(chinese ? QStringLiteral("zh") : QStringLiteral("en"),
                                           dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }
};

const Look kLooks[] = {{false, false}, {false, true}, {true, false}, {true, true}};

QString shotsFolder() { return qEnvironmentVariable("PELTO_KEYS_SHOTS"); }

// Language and theme are global to the process. They are set before the box is built, because
// widgets may read them in their constructors.
void use(const Look &look) {
    AppLocalizations::setLanguage(look.chinese ? AppLocalizations::Language::chinese
                                               : AppLocalizations::Language::english);
    AppTheme::install(look.dark ? AppTheme::dark() : AppTheme::light());
}

// Fills the window with the theme's surface colour, since the grabbed picture would otherwise show
// the default palette behind the composer.
void paintWindow(InputBox &box) {
    QPalette palette = box.window.palette();
    palette.setColor(QPalette::Window, AppTheme::current().scheme().surface);
    box.window.setPalette(palette);
    box.window.setAutoFillBackground(true);
}

// Saves two pictures: "commands" in the first look becomes commands-en-light.png and
// commands-en-light-screen.png. The first renders the window and its child widgets; the second
// takes the whole screen, and so also catches separate top-level windows such as popups.
void shoot(InputBox &box, const QString &name, const Look &look) {
    box.settle(8);
    const QString folder = shotsFolder();
    box.window.grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name, look.suffix()));
    if (QScreen *screen = box.window.screen())
        screen->grabWindow(0).save(QStringLiteral("%1/%2-%3-screen.png").arg(folder, name, look.suffix()));
}

// Guards the pictures behind the environment variable and puts the global look back afterwards.
class ComposerInputShots : public testing::Test {
protected:
    void SetUp() override {
        // Skipping also returns from SetUp, so no folder is made from an empty path, and the test
        // body does not run.
        if (shotsFolder().isEmpty())
            GTEST_SKIP() << "set PELTO_KEYS_SHOTS to a folder to take the pictures";
        QDir().mkpath(shotsFolder());
    }
    // Runs after a failed assertion too, so tests later in the same process start in English and
    // light again.
    void TearDown() override { use({false, false}); }
};

// Walks one box per look through all the states. The steps build on each other, and a failed
// ASSERT ends the whole test, leaving out the remaining looks.
TEST_F(ComposerInputShots, ListsTokensOverlayAndDialogs) {
    for (const Look &look : kLooks) {
        use(look);
        InputBox box([](ComposerInputs &inputs) {
            for (const char *name : {"compact", "explain", "fix", "init", "review", "security-review", "test"})
                inputs.commands.push_back(Skill{QString::fromUtf8(name)});
            inputs.commands.push_back(Skill{QStringLiteral("deploy"), QStringLiteral("Ship the site to staging")});
            inputs.commands.back().folder = QStringLiteral("/skills/deploy");
            inputs.commands.back().argumentHint = QStringLiteral("[target]");
            // Both handlers finish at once, with no attachment and with false, so nothing is run
            // or stored even if they are called.
            inputs.onShellCommand = [](QString) -> QCoro::Task<std::optional<Attachment>> { co_return std::nullopt; };
            inputs.onAddNote = [](QString) -> QCoro::Task<bool> { co_return false; };
            inputs.shortcutsKeyLabel = QStringLiteral("Ctrl+/");
        });
        // Twelve similar names, row_view_0.cc to row_view_11.cc, give the file list plenty of rows
        // for one query; the deep docs path below is there for a folder too long for its row.
        for (int i = 0; i < 12; ++i)
            box.repo.write(QStringLiteral("src/views/row_view_%1.cc").arg(i).toUtf8(), "x\n");
        box.repo.write("src/views/suggestion_list_view.cc", "x\n");
        box.repo.write("docs/very/long/folder/name/that/runs/past/the/width/of/the/list/row/notes.md", "x\n");
        paintWindow(box);

        box.type(QStringLiteral("/"));
        box.press(Qt::Key_Down);
        shoot(box, QStringLiteral("commands"), look);
        box.setText(QStringLiteral("/re"));
        shoot(box, QStringLiteral("commands-matched"), look);

        box.setText(QStringLiteral("Look at @"));
        // Both entries have to be in the list before the picture, or it could show a list that is
        // still filling.
        ASSERT_TRUE(box.suggestionsShow(QStringLiteral("@diff")));
        ASSERT_TRUE(box.suggestionsShow(QStringLiteral("README.md")));
        shoot(box, QStringLiteral("mentions"), look);
        // No path contains "svrow" as it stands, but its letters occur in order in
        // src/views/row_view_0.cc. The wait for more than five titles is met by the twelve row
        // files.
        box.setText(QStringLiteral("Look at @svrow"));
        ASSERT_TRUE(waitUntil([&] { return box.titles().size() > 5; }));
        box.press(Qt::Key_Down);
        box.press(Qt::Key_Down);
        shoot(box, QStringLiteral("files-matched"), look);
        box.setText(QStringLiteral("Look at @notes"));
        shoot(box, QStringLiteral("files-long-folder"), look);
        box.setText(QStringLiteral("@process:"));
        // Holds the picture until at least one process is listed.
        ASSERT_TRUE(waitUntil([&] { return !box.titles().isEmpty(); }, 15000));
        shoot(box, QStringLiteral("processes"), look);

        box.setText(QStringLiteral("!git status --short"));
        shoot(box, QStringLiteral("shell-token"), look);
        box.setText(QStringLiteral("# Use tabs in the Makefile"));
        shoot(box, QStringLiteral("note-token"), look);

        // Empties the field so that the note token is gone from the overlay's picture.
        box.setText(QString());
        // The drag event keeps just a pointer to this data, so it must live until the event has
        // been handled.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(box.repo.path() + QStringLiteral("/README.md"))});
        QWidget *viewport = box.field()->viewport();
        QDragEnterEvent enter(viewport->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Goes to the viewport, as real drags do; the scroll area passes it on to the field's
        // dragEnterEvent.
        QApplication::sendEvent(viewport, &enter);
        shoot(box, QStringLiteral("drop-overlay"), look);
        // Ends the drag after the picture. Without it the field would still count files as being
        // dragged over it.
        QDragLeaveEvent leave;
        QApplication::sendEvent(viewport, &leave);

        // Sends five messages so that the history search has something to list, one of them with
        // two lines.
        for (const char *sent : {"Fix the login page so the error shows under the field",
                                 "Why does the build fail on the CI runner but not here?",
                                 "Summarise the changes on this branch\nand list what is left to do",
                                 "Rename the row view to suggestion row", "Add a test for the empty query"}) {
            box.setText(QString::fromUtf8(sent));
            box.press(Qt::Key_Return);
            // The next text is set once the field has been emptied, so that it is not cleared
            // along with the message before it.
            ASSERT_TRUE(waitUntil([&] { return box.field()->toPlainText().isEmpty(); }));
        }
        box.press(Qt::Key_R, Qt::ControlModifier);
        // Each look has its own window, so the dialog found here belongs to this round.
        auto *dialog = box.window.findChild<HistorySearchDialog *>();
        ASSERT_TRUE(dialog);
        QTest::keyClick(dialog->field(), Qt::Key_Down);
        shoot(box, QStringLiteral("history-search"), look);
        // Matches none of the five messages, which gives the picture of a search without results.
        QTest::keyClicks(dialog->field(), QStringLiteral("nothing like it"));
        shoot(box, QStringLiteral("history-search-empty"), look);
        // Closes the dialog before the expanded editor is opened, so it is not in that picture.
        QTest::keyClick(dialog->field(), Qt::Key_Escape);
        box.settle();

        box.setText(QStringLiteral("Plan:\n- read the failing test\n- fix the parser\n- run the suite"));
        QTest::mouseClick(box.composer->expandButton(), Qt::LeftButton);
        shoot(box, QStringLiteral("expanded-editor"), look);
        // Sent to whichever widget has the focus, since the test holds no pointer to the expanded
        // editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        box.settle();
    }
}

}  // namespace
