// The app's root as the user meets it: the theme and language choices, which the sidebar's Settings
// row opens, change the open window at once, and a choice that cannot be kept says so once.

#include "app/ui/main_app.h"

#include "app/home/appearance_card.h"
#include "app/home/appearance_choices.h"
#include "app/scope/app_scope.h"
#include "features/chat/ui/sidebar/sidebar_item.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/toast.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QAbstractButton>
#include <QFocusFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace pelto {
namespace {

using testing_support::waitUntil;

// Runs the real MainApp inside a plain outer window, with settings kept in a file the test names.
// A test calls start() first and then openSettings(), since the choices are not on screen before
// that; both use the members that start() fills.
class MainAppTest : public testing::Test {
protected:
    void start(const QString &preferencesFile) {
        scope_ = std::make_unique<AppScope>(std::make_shared<Preferences>(preferencesFile), nullptr);
        window_ = std::make_unique<QWidget>();
        window_->resize(1000, 720);
        // The outer window owns the app, so app_ is a plain pointer that ends with window_.
        app_ = new MainApp(*scope_, window_.get());
        // No layout joins the two, so a test that resizes the window has to resize the app as
        // well.
        app_->resize(window_->size());
        window_->show();
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    // A click on the sidebar's Settings row, which holds the choices until the settings window does.
    void openSettings() {
        // A narrow window keeps the sidebar in a drawer.
        if (auto *chats = window_->findChild<QAbstractButton *>(QStringLiteral("chatsButton"));
            chats && chats->isVisible())
            QTest::mouseClick(chats, Qt::LeftButton);
        for (SidebarFixedRow *row : window_->findChildren<SidebarFixedRow *>())
            if (row->isVisible() && row->item().title == AppLocalizations::current().sidebarSettings()) {
                // The click may change the widgets that the loop's list points to, so the loop
                // ends right after it.
                QTest::mouseClick(row, Qt::LeftButton);
                break;
            }
        // segment() finds visible buttons only, so a result means the choices are on screen and
        // can be clicked.
        ASSERT_TRUE(waitUntil([this] { return segment(AppLocalizations::current().appearanceDark()) != nullptr; }));
    }
    void TearDown() override {
        // The toast is looked up through the window, so it has to go while the window still
        // exists.
        if (QWidget *toast = currentToast(window_.get()))
            delete toast;
        // MainApp keeps a reference to the scope, so the window that owns it is destroyed first.
        window_.reset();
        scope_.reset();
        // Language and theme belong to the whole process; without this the next test could start
        // in Chinese or in the dark theme.
        AppLocalizations::setLanguage(AppLocalizations::Language::english);
        AppTheme::install(AppTheme::light());
    }

    // Returns the first visible button with this text. "System" stands in both the theme row and
    // the language row, and the tests rely on getting the theme's.
    QPushButton *segment(const QString &text) const {
        for (QPushButton *button : window_->findChildren<QPushButton *>())
            if (button->text() == text && button->isVisible())
                return button;
        return nullptr;
    }
    // The label's whole text has to match; part of a longer line does not count.
    bool shows(const QString &text) const {
        for (QLabel *label : window_->findChildren<QLabel *>())
            if (label->text() == text && label->isVisible())
                return true;
        return false;
    }
    QWidget *ringed() const {
        for (QFocusFrame *frame : window_->findChildren<QFocusFrame *>())
            if (frame->isVisible() && frame->widget())
                return frame->widget();
        return nullptr;
    }
    QString file() const { return environment_.dataDir() + QStringLiteral("/preferences.json"); }

    // Declared first and so destroyed last, after the scope whose settings file lies in its
    // folder.
    testing_support::TestEnvironment environment_;
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<QWidget> window_;
    MainApp *app_ = nullptr;
};

TEST_F(MainAppTest, ThemeAndLanguageChangeTheOpenWindowAtOnceAndAreKept) {
    start(file());
    openSettings();
    // light() and dark() return references to lasting themes, so comparing addresses tells which
    // one is installed.
    EXPECT_EQ(&AppTheme::current(), &AppTheme::light());
    ASSERT_NE(segment(QStringLiteral("Dark")), nullptr);
    EXPECT_TRUE(segment(QStringLiteral("System"))->isChecked());

    QTest::mouseClick(segment(QStringLiteral("Dark")), Qt::LeftButton);
    EXPECT_EQ(&AppTheme::current(), &AppTheme::dark());
    EXPECT_TRUE(segment(QStringLiteral("Dark"))->isChecked());
    // The palette shows that the open window itself took the new colours, not just that the
    // current theme changed.
    const QColor ground = window_->palette().color(QPalette::Window);
    EXPECT_EQ(ground, AppTheme::dark().scheme().surface);

    QTest::mouseClick(segment(QStringLiteral("繁體中文")), Qt::LeftButton);
    // Qt passes the language change on to the windows as posted events, so the labels follow a
    // little later. The theme above is in place as soon as the click returns.
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("主題")); }));
    EXPECT_TRUE(AppLocalizations::current().isChinese());
    EXPECT_TRUE(shows(QStringLiteral("選擇 App 的主題與語言，或跟隨系統設定。")));
    EXPECT_NE(segment(QStringLiteral("深色")), nullptr);
    EXPECT_TRUE(segment(QStringLiteral("深色"))->isChecked()) << "the theme survives the new language";

    // The languages are listed under their own names, so "English" is found while the app is in
    // Chinese.
    QTest::mouseClick(segment(QStringLiteral("English")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("Theme")); }));
    EXPECT_FALSE(AppLocalizations::current().isChinese());

    // Each try opens the file afresh, so it sees what has been stored and not what the running app
    // remembers; the save may land after the click.
    ASSERT_TRUE(waitUntil([this] {
        Preferences stored(file());
        return stored.value(QStringLiteral("language.v1")) == Json("english") &&
               stored.value(QStringLiteral("theme_mode.v1")) == Json("dark");
    }));
}

TEST_F(MainAppTest, AChoiceThatCannotBeSavedSaysSoOnceAndStaysForThisRun) {
    // The store's folder is a file, so no write can succeed.
    environment_.writeFile(QStringLiteral("blocked"), "a file");
    start(environment_.root() + QStringLiteral("/blocked/preferences.json"));
    openSettings();
    QTest::mouseClick(segment(QStringLiteral("Dark")), Qt::LeftButton);
    EXPECT_EQ(&AppTheme::current(), &AppTheme::dark());

    ASSERT_TRUE(waitUntil([this] { return currentToast(window_.get()) != nullptr; }));
    // A QPointer turns null if the toast is deleted, so the comparison after the wait cannot match
    // a new toast that happens to get the same address.
    const QPointer<QWidget> toast = currentToast(window_.get());
    const QString message = toast->findChild<QLabel *>()->text();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Couldn't save this setting, so it goes back when Pelto restarts: ")))
        << message.toStdString();
    // The fixed opening is 65 characters long, so more than 70 means at least six characters of
    // error text come after it.
    EXPECT_GT(message.size(), 70) << "the error follows";
    // Leaves time for a second toast to appear, if the one failed write were reported twice.
    QTest::qWait(300);
    EXPECT_EQ(currentToast(window_.get()), toast.data()) << "one toast for one failed write";
    EXPECT_EQ(&AppTheme::current(), &AppTheme::dark());
}

// Each row of choices is one Tab stop; the arrow keys move the choice, and the ring goes with it.
TEST_F(MainAppTest, TheKeyboardMovesTheChoiceAndTheRingFollows) {
    start(file());
    openSettings();
    // The click gives the row the focus without a ring, so the ring seen after Tab comes from the
    // keyboard alone.
    QTest::mouseClick(segment(QStringLiteral("Light")), Qt::LeftButton);
    EXPECT_EQ(ringed(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The language row's checked choice, the second "System".
    auto *language = qobject_cast<QPushButton *>(ringed());
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->text(), "System");
    // segment() returns the theme row's "System". A ring on the other one proves that Tab left the
    // row instead of stepping through its choices.
    EXPECT_NE(language, segment(QStringLiteral("System")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(ringed(), segment(QStringLiteral("Light")));
    // One arrow press moves the focus from Light to Dark and also makes the choice: the theme
    // changes without Space or a click.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(&AppTheme::current(), &AppTheme::dark());
    EXPECT_EQ(ringed(), segment(QStringLiteral("Dark")));
}

// The runner's window goes no smaller than 480 by 440; there every choice and line shows whole, in
// either language.
TEST_F(MainAppTest, TheSmallestWindowShowsEveryChoiceWhole) {
    start(file());
    window_->resize(480, 440);
    app_->resize(window_->size());
    openSettings();
    // The app starts in English, so Chinese comes first and each click is a real change. The
    // second text of a pair is the label that shows the language has arrived.
    const std::pair<QString, QString> languages[] = {{QStringLiteral("繁體中文"), QStringLiteral("主題")},
                                                     {QStringLiteral("English"), QStringLiteral("Theme")}};
    for (const auto &[choice, themeLabel] : languages) {
        QTest::mouseClick(segment(choice), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shows(themeLabel); }));
        // The new texts are laid out by posted events; a busy machine may need more than a moment.
        waitUntil(
            [&] {
                // This pass only waits for the layout to settle, and its result is not used. The
                // loop below checks the same parts again and names the one that sticks out.
                for (QWidget *part : window_->findChild<AppearanceChoices *>()->findChildren<QWidget *>())
                    if (part->isVisible() && (qobject_cast<QPushButton *>(part) || qobject_cast<QLabel *>(part)) &&
                        !window_->rect().contains(QRect(part->mapTo(window_.get(), QPoint(0, 0)), part->size())))
                        return false;
                return true;
            },
            2000);
        // Counts the parts looked at, as the loop would also pass if it found nothing to check.
        // Two labels, six choices and one line make the nine expected.
        int seen = 0;
        for (QWidget *part : window_->findChild<AppearanceChoices *>()->findChildren<QWidget *>()) {
            if (!part->isVisible() || (!qobject_cast<QPushButton *>(part) && !qobject_cast<QLabel *>(part)))
                continue;
            ++seen;
            // The part's corner is taken into window coordinates. In a window 480 wide, a part at
            // x 400 that is 80 wide ends at 479 and fits; one pixel more would not.
            const QRect inWindow(part->mapTo(window_.get(), QPoint(0, 0)), part->size());
            EXPECT_TRUE(window_->rect().contains(inWindow))
                << choice.toStdString() << ": " << part->metaObject()->className() << " at x " << inWindow.x() << " to "
                << inWindow.right();
        }
        EXPECT_GE(seen, 9) << "two labels, six choices and the line under them";
    }
}

TEST_F(MainAppTest, AWideWindowCentresTheChoicesUnderTheTitle) {
    start(file());
    window_->resize(1280, 800);
    app_->resize(window_->size());
    openSettings();
    // Runs the event loop for a moment so that the new layout is in place before positions are
    // read.
    QTest::qWait(50);
    const auto *card = window_->findChild<AppearanceCard *>();
    ASSERT_NE(card, nullptr);
    // Centred in the dialog it sits in.
    const QWidget *pane = card->parentWidget();
    const int cardCentre = card->mapTo(window_.get(), card->rect().center()).x();
    // Centres are whole pixels, so one pixel of difference is rounding. In a pane 1001 wide the
    // card starts at 260 and its centre is 260 + 239 = 499, while the pane's is 500.
    EXPECT_NEAR(cardCentre, pane->mapTo(window_.get(), pane->rect().center()).x(), 1);
    // The card keeps this width in the 1280 window instead of stretching with it.
    EXPECT_EQ(card->width(), 480);
}

}  // namespace
}  // namespace pelto
