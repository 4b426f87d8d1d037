// The message box's menu chips driven as a user would: pressed, their menus' rows clicked and the
// folder dialog answered, with real folders and a real repository cloned from a local bare origin.

#include "features/chat/ui/composer/composer_menus.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include "features/git/branch_menu.h"
#include "features/git/git_client.h"
#include "features/project/folder_check_test_support.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/menu_rows.h"
#include "shared/widgets/toast.h"
#include "testing/folder_dialog_clicks.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::waitUntil;

struct Window {
    testing_support::TestEnvironment env;
    QWidget window;
    Window() {
        AppTheme::install(AppTheme::light());
        window.resize(900, 600);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QString folder(const QString &name) const {
        const QString path = env.root() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }
    // The chip's open menu, once it shows.
    static QMenu *openMenuOf(ComposerMenuChip &chip) {
        EXPECT_TRUE(waitUntil([&] { return chip.menu() && chip.menu()->isVisible(); }));
        return chip.menu();
    }
    static QStringList rowTitles(QMenu &menu) {
        QStringList titles;
        for (QAction *action : menu.actions())
            if (auto *widget = qobject_cast<QWidgetAction *>(action))
                if (auto *row = qobject_cast<MenuRow *>(widget->defaultWidget());
                    row && !qobject_cast<RemoteBranchGroupHeader *>(row))
                    titles << row->look().title;
        return titles;
    }
    static MenuRow *row(QMenu &menu, const QString &name) { return menu.findChild<MenuRow *>(name); }
    static void click(QWidget *widget, QPoint at = {}) {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
    }
    static QString toast(QWidget *context) {
        QWidget *shown = currentToast(context);
        QLabel *label = shown ? shown->findChild<QLabel *>() : nullptr;
        return label ? label->text() : QString();
    }
    // The open folder dialog, once it shows.
    static QFileDialog *folderDialog(QWidget &window) {
        QFileDialog *dialog = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (QFileDialog *shown : window.findChildren<QFileDialog *>("projectFolderDialog"))
                if (shown->isVisible())
                    dialog = shown;
            return dialog != nullptr;
        }));
        return dialog;
    }
    // Selects `name` in the dialog's folder (none: selects nothing) and chooses.
    static void choose(QWidget &window, const std::optional<QString> &name) {
        QFileDialog *dialog = folderDialog(window);
        ASSERT_TRUE(dialog);
        if (name)
            ASSERT_TRUE(waitUntil([&] { return testing_support::clickFolder(*dialog, *name, false); }));
        ASSERT_TRUE(testing_support::clickChoose(*dialog));
    }
};

TEST(ComposerFolders, TheFolderDialogRefusesTheHomeFolderAndWhatHoldsIt) {
    Window w;
    const QString home = w.folder("home/u");
    w.env.setVariable("HOME", home.toUtf8());
    const QString project = w.folder("home/u/project");
    struct Case {
        QString start;
        std::optional<QString> picked;
        std::optional<QString> chosen;
        QString toast;
    };
    const QString refused = "Choose a project folder, not your home folder or one that holds it.";
    const std::vector<Case> cases = {
        {home, std::nullopt, std::nullopt, refused},
        {w.env.root() + "/home", std::nullopt, std::nullopt, refused},
        {w.env.root() + "/home", "u", std::nullopt, refused},
        {home, "project", project, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.start + " " + c.picked.value_or("-")).toStdString());
        std::optional<QString> chosen;
        ChooseFolderChip chip({c.start, [&](const std::optional<QString> &f) { chosen = f; }, {}, {}}, &w.window);
        chip.show();
        Window::click(chip.chip());
        ASSERT_FALSE(chip.menu()) << "with no recent folder the dialog opens at once";
        Window::choose(w.window, c.picked);
        if (c.chosen) {
            ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
            EXPECT_EQ(chosen, c.chosen);
        } else {
            ASSERT_TRUE(waitUntil([&] { return Window::toast(&w.window) == c.toast; }))
                << Window::toast(&w.window).toStdString();
            EXPECT_FALSE(chosen);
        }
    }
}

TEST(ComposerFolders, AVanishedRecentFolderIsDroppedWithItsToastAndTheCurrentOneIsNeverOffered) {
    Window w;
    const QString home = w.folder("home/u");
    w.env.setVariable("HOME", home.toUtf8());
    const QString a = w.folder("work/a");
    const QString b = w.folder("work/b");
    const QString gone = w.env.root() + "/work/gone";
    QStringList recent = {a, gone, b, home};
    std::optional<QString> chosen;
    const FolderAction remove = [&](const QString &f) { recent.removeAll(f); };
    const FolderChoice choose = [&](const std::optional<QString> &f) { chosen = f; };

    WorkingDirectoryChip working({a, choose, recent, remove}, &w.window);
    working.show();
    Window::click(working.chip());
    QMenu *menu = Window::openMenuOf(working);
    ASSERT_TRUE(menu);
    EXPECT_EQ(Window::rowTitles(*menu), QStringList({"Choose folder…", "Don't use a folder", "gone", "b"}))
        << "neither the chat's own folder nor the home folder is offered";
    Window::click(Window::row(*menu, "recent:" + gone));
    ASSERT_TRUE(waitUntil([&] { return !recent.contains(gone); }));
    EXPECT_EQ(Window::toast(&w.window), gone + " is no longer there, so it was removed from recent folders.");
    EXPECT_FALSE(chosen);

    // The add menu offers the same list, and the trailing button takes a folder off it.
    AddMenu add({{}, {}, {}, a, home, choose, recent, remove}, &w.window);
    add.show();
    Window::click(add.chip());
    menu = Window::openMenuOf(add);
    ASSERT_TRUE(menu);
    EXPECT_EQ(Window::rowTitles(*menu),
              QStringList({"Attach images or text files", "Choose folder…", "Don't use a folder", "b"}));
    MenuRow *rowB = Window::row(*menu, "recent:" + b);
    ASSERT_TRUE(rowB);
    Window::click(rowB, rowB->trailingButtonRect().center());
    EXPECT_EQ(recent, QStringList({a, home}));
    EXPECT_FALSE(menu && menu->isVisible());

    // A folder still there is chosen.
    ChooseFolderChip choice({home, choose, {b}, remove}, &w.window);
    choice.show();
    Window::click(choice.chip());
    menu = Window::openMenuOf(choice);
    ASSERT_TRUE(menu);
    Window::click(Window::row(*menu, "recent:" + b));
    ASSERT_TRUE(waitUntil([&] { return chosen == b; }));
}

TEST(ComposerFolders, ARecentFolderTheDiskDoesNotAnswerForStaysAndNothingRunsOnceTheBoxHasGone) {
    Window w;
    const QString a = w.folder("work/a");
    const QString b = w.folder("work/b");
    const QString gone = w.env.root() + "/work/gone";
    QStringList recent = {a, b, gone};
    std::optional<QString> chosen;
    const FolderAction remove = [&](const QString &f) { recent.removeAll(f); };
    const FolderChoice choose = [&](const std::optional<QString> &f) { chosen = f; };
    {
        folder_check_testing::HeldFolderChecks hung;
        WorkingDirectoryChip working({a, choose, recent, remove}, &w.window);
        working.show();
        Window::click(working.chip());
        QMenu *menu = Window::openMenuOf(working);
        ASSERT_TRUE(menu);
        Window::click(Window::row(*menu, "recent:" + gone));
        ASSERT_TRUE(waitUntil([&] { return !Window::toast(&w.window).isEmpty(); }, 10000));
        EXPECT_EQ(Window::toast(&w.window),
                  "Couldn't check whether " + gone + " is still there. Try again in a moment.");
        EXPECT_EQ(recent, QStringList({a, b, gone})) << "an unanswered check removes nothing";
        EXPECT_FALSE(chosen);
    }
    delete currentToast(&w.window);
    for (const QString &picked : {b, gone}) {
        SCOPED_TRACE(picked.toStdString());
        folder_check_testing::HeldFolderChecks hung;
        auto *working = new WorkingDirectoryChip({a, choose, recent, remove}, &w.window);
        working->show();
        Window::click(working->chip());
        QMenu *menu = Window::openMenuOf(*working);
        ASSERT_TRUE(menu);
        Window::click(Window::row(*menu, "recent:" + picked));
        delete working;
        hung.letGo();
        QTest::qWait(200);
        EXPECT_FALSE(chosen) << "the box went during the check";
        EXPECT_EQ(recent, QStringList({a, b, gone}));
    }
}

TEST(ComposerModes, TheModeMenuShowsEachModeAndTheCompactChipStillNamesIt) {
    Window w;
    std::optional<ComposerMode> picked;
    ModeMenu modes({ComposerMode::plan,
                    {ComposerMode::ask, ComposerMode::acceptEdits, ComposerMode::autoRun, ComposerMode::plan},
                    [&](ComposerMode m) { picked = m; },
                    true,
                    "Shift+Tab"},
                   &w.window);
    modes.show();
    EXPECT_FALSE(modes.chip()->look().label) << "compact: the icon alone";
    EXPECT_EQ(modes.chip()->accessibleName(), "Plan mode");
    EXPECT_EQ(modes.chip()->toolTip(),
              "Look into the task without changing anything, then propose a plan to approve (Shift+Tab)");
    Window::click(modes.chip());
    QMenu *menu = Window::openMenuOf(modes);
    ASSERT_TRUE(menu);
    EXPECT_EQ(Window::rowTitles(*menu), QStringList({"Ask first", "Accept edits", "Auto-run", "Plan mode"}));
    const QList<MenuRow *> rows = menu->findChildren<MenuRow *>();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[3]->look().checked);
    Window::click(rows[1]);
    EXPECT_EQ(picked, ComposerMode::acceptEdits);
    // Pressing the chip while its menu shows closes it.
    Window::click(modes.chip());
    menu = Window::openMenuOf(modes);
    Window::click(modes.chip());
    EXPECT_TRUE(waitUntil([&] { return !modes.menu() || !modes.menu()->isVisible(); }));
}

struct Repository {
    testing_support::TestEnvironment env;
    testing_support::GitTestRepository origin{env.root() + "/origin.git", "main", true};
    testing_support::GitTestRepository repo{env.root() + "/repo"};

    // main has the newest commit, feature/login the one before, Feat-2 and remote-only the first.
    Repository() {
        env.setVariable("GIT_COMMITTER_DATE", "2024-01-01T10:00:00");
        repo.write("a.txt", "a\n");
        repo.commitAll("first");
        repo.git({"remote", "add", "origin", origin.path()});
        repo.git({"branch", "Feat-2"});
        repo.git({"branch", "remote-only"});
        env.setVariable("GIT_COMMITTER_DATE", "2024-01-01T11:00:00");
        repo.git({"checkout", "-q", "-b", "feature/login"});
        repo.write("b.txt", "b\n");
        repo.commitAll("second");
        repo.git({"checkout", "-q", "main"});
        env.setVariable("GIT_COMMITTER_DATE", "2024-01-01T12:00:00");
        repo.write("c.txt", "c\n");
        repo.commitAll("third");
        repo.git({"push", "-q", "origin", "main", "feature/login", "remote-only"});
        repo.git({"branch", "-D", "remote-only"});
        repo.git({"fetch", "-q", "origin"});
    }
};

struct BaseChip {
    Window w;
    std::optional<std::optional<QString>> changed;
    bool noWorktree = false;
    std::unique_ptr<WorktreeBaseChip> chip;

    BaseChip(const QString &folder, std::optional<QString> base) {
        WorktreeBaseChip::Inputs inputs;
        inputs.folder = folder;
        inputs.base = std::move(base);
        inputs.onBaseChanged = [this](std::optional<QString> b) { changed = b; };
        inputs.onNoWorktree = [this] { noWorktree = true; };
        inputs.git = std::make_shared<const GitClient>();
        chip = std::make_unique<WorktreeBaseChip>(std::move(inputs), &w.window);
        chip->show();
    }
    QMenu *open() {
        Window::click(chip->chip());
        QMenu *menu = Window::openMenuOf(*chip);
        EXPECT_TRUE(waitUntil([&] { return !chip->loading(); }, 15000));
        return menu;
    }
    void filter(const QString &text) {
        ASSERT_TRUE(chip->filterField());
        QTest::keyClicks(chip->filterField()->lineEdit(), text);
    }
};

TEST(WorktreeBaseChip, ListsTheBranchesFiltersThemAndPicksTheStartOfTheWorktree) {
    Repository r;
    BaseChip b(r.repo.path(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return b.chip->chip()->look().label == QStringLiteral("main"); }))
        << "the current branch, read for the label";
    QMenu *menu = b.open();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(b.chip->filterField()->lineEdit()->hasFocus()) << "the filter takes the keys once the lists are in";
    QStringList locals = Window::rowTitles(*menu);
    EXPECT_EQ(locals.mid(0, 1), QStringList({"main"})) << "the current branch first";
    EXPECT_TRUE(locals.contains("feature/login"));
    EXPECT_FALSE(locals.contains("origin/remote-only")) << "remote groups start folded";
    ASSERT_TRUE(menu->findChild<RemoteBranchGroupHeader *>("remote-group:origin"));
    EXPECT_EQ(menu->findChild<RemoteBranchGroupHeader *>("remote-group:origin")->count(), 3);

    // Case and blanks do not matter, and the remote's part of a name matches too.
    b.filter("  FEAT ");
    EXPECT_EQ(Window::rowTitles(*menu).mid(0, 3), QStringList({"feature/login", "Feat-2", "origin/feature/login"}));
    QTest::keyClick(b.chip->filterField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(b.changed);
    EXPECT_EQ(*b.changed, "feature/login") << "Enter takes the first local match";

    // Only a remote branch matches: Enter takes it.
    b.changed.reset();
    menu = b.open();
    EXPECT_TRUE(b.chip->filterField()->text().isEmpty()) << "each opening starts without a filter";
    b.filter("only");
    EXPECT_EQ(Window::rowTitles(*menu).mid(0, 1), QStringList({"origin/remote-only"}));
    QTest::keyClick(b.chip->filterField()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(b.changed, std::optional<std::optional<QString>>(QString("origin/remote-only")));

    // Nothing matches: the note, and Enter does nothing.
    b.changed.reset();
    menu = b.open();
    b.filter("zzz");
    QStringList notes;
    for (const QLabel *label : menu->findChildren<QLabel *>())
        notes << label->text();
    EXPECT_TRUE(notes.contains("No matching branches")) << notes.join(", ").toStdString();
    EXPECT_TRUE(Window::rowTitles(*menu) == QStringList({"Don't use a worktree"}));
    QTest::keyClick(b.chip->filterField()->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(b.changed);
    menu->close();

    // The current branch clears a chosen base; another one is chosen.
    BaseChip chosen(r.repo.path(), QString("Feat-2"));
    EXPECT_EQ(chosen.chip->chip()->look().label, QStringLiteral("Feat-2"));
    menu = chosen.open();
    ASSERT_TRUE(Window::row(*menu, "branch:Feat-2"));
    EXPECT_EQ(Window::row(*menu, "branch:Feat-2")->look().icon, AppIcons::check);
    EXPECT_EQ(Window::row(*menu, "branch:main")->look().tag, QStringLiteral("current"));
    Window::click(Window::row(*menu, "branch:main"));
    ASSERT_TRUE(chosen.changed);
    EXPECT_EQ(*chosen.changed, std::nullopt);
    menu = chosen.open();
    Window::click(Window::row(*menu, "branch:feature/login"));
    EXPECT_EQ(*chosen.changed, "feature/login");
}

TEST(WorktreeBaseChip, AFolderThatIsNoRepositoryOffersOnlyToGoWithoutAWorktree) {
    testing_support::TestEnvironment env;
    const QString plain = env.root() + "/plain";
    QDir().mkpath(plain);
    BaseChip b(plain, std::nullopt);
    QMenu *menu = b.open();
    ASSERT_TRUE(menu);
    EXPECT_EQ(b.chip->chip()->look().label, QStringLiteral("Worktree"));
    EXPECT_EQ(Window::rowTitles(*menu), QStringList({"Don't use a worktree"}));
    Window::click(menu->findChildren<MenuRow *>().back());
    EXPECT_TRUE(b.noWorktree);
}

}  // namespace
}  // namespace pelto
