// The shortcut table as this system reads it, and the app-wide scope that answers it wherever the
// focus is.

#include "app/shortcuts/app_shortcut.h"
#include "app/shortcuts/app_shortcut_scope.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/toast.h"

namespace pelto {
namespace {

TEST(AppShortcutTable, HintsReadAsThisSystemsKeys) {
    const std::vector<std::pair<AppShortcut, QString>> cases = {
        {AppShortcut::commandPalette, "Ctrl+Shift+P"},
        {AppShortcut::goToFile, "Ctrl+P"},
        {AppShortcut::searchChats, "Ctrl+K"},
        {AppShortcut::showAttention, "Alt+U"},
        {AppShortcut::settings, "Ctrl+,"},
        {AppShortcut::showShortcuts, "Ctrl+/"},
        {AppShortcut::newChat, "Ctrl+N"},
        {AppShortcut::previousChat, "Alt+↑"},
        {AppShortcut::nextChat, "Alt+↓"},
        {AppShortcut::focusComposer, "Shift+Esc"},
        {AppShortcut::stop, "Esc"},
        {AppShortcut::cycleMode, "Shift+Tab"},
        {AppShortcut::copyLastReply, "Ctrl+Shift+C"},
        {AppShortcut::chooseModel, "Ctrl+Shift+L"},
        {AppShortcut::toggleSidebar, "Ctrl+\\"},
        {AppShortcut::toggleTerminal, "Ctrl+`"},
        {AppShortcut::toggleInspector, "Alt+0"},
        {AppShortcut::toggleSession, "Alt+1"},
        {AppShortcut::toggleFiles, "Ctrl+Shift+E"},
        {AppShortcut::toggleChanges, "Ctrl+Shift+G"},
        {AppShortcut::toggleHistory, "Alt+4"},
        {AppShortcut::toggleBrowser, "Alt+5"},
        {AppShortcut::toggleSimulator, "Alt+6"},
        {AppShortcut::toggleAndroid, "Alt+7"},
        {AppShortcut::showBoard, "Ctrl+Shift+B"},
        {AppShortcut::showArtifacts, "Ctrl+Shift+A"},
        {AppShortcut::showMedia, "Ctrl+Shift+M"},
        {AppShortcut::showScheduled, "Ctrl+Shift+S"},
        {AppShortcut::showComputers, "Ctrl+Shift+H"},
        {AppShortcut::showAgent, "Ctrl+Shift+D"},
    };
    // A shortcut added to allAppShortcuts() without a row above changes the count, and the test
    // stops here before any hint is compared.
    ASSERT_EQ(cases.size(), allAppShortcuts().size());
    for (const auto &[shortcut, hint] : cases)
        EXPECT_EQ(shortcutHint(shortcut), hint) << shortcutName(shortcut).toStdString();
    // The second keys of the members that have two here.
    EXPECT_EQ(keysFor(AppShortcut::newChat).at(1).hint(), "Ctrl+Shift+O");
    // at(1) throws when a shortcut has lost its second combination, so the test fails instead of
    // reading past the end of the list.
    EXPECT_EQ(keysFor(AppShortcut::toggleSidebar).at(1).hint(), "Ctrl+B");
    EXPECT_EQ(keysFor(AppShortcut::toggleTerminal).at(1).hint(), "Ctrl+J");
    EXPECT_EQ(keysFor(AppShortcut::toggleFiles).at(1).hint(), "Alt+2");
    EXPECT_EQ(keysFor(AppShortcut::toggleChanges).at(1).hint(), "Alt+3");
    // The count is taken on what keysFor returns, so an Apple combination that stayed in the list
    // would fail here even if it never matched a key.
    EXPECT_EQ(keysFor(AppShortcut::showAttention).size(), 1u) << "Apple's keys are never matched here";
}

TEST(AppShortcutTable, NoTwoApplyingCombinationsCollide) {
    // The map is keyed by the combination as Qt sees it, not by the table's flags. An entry with
    // meta and P and another with control and P therefore meet here, since both become Ctrl+P.
    QHash<QKeyCombination, QString> seen;
    for (AppShortcut shortcut : allAppShortcuts())
        for (const ShortcutKeys &keys : keysFor(shortcut)) {
            // value() gives an empty string for a combination not met before, so empty means free.
            // The same shortcut may list a combination twice; a different name is a collision.
            const QString bound = seen.value(keys.combination());
            EXPECT_TRUE(bound.isEmpty() || bound == shortcutName(shortcut))
                << keys.hint().toStdString() << " is bound to " << bound.toStdString() << " and "
                << shortcutName(shortcut).toStdString();
            seen.insert(keys.combination(), shortcutName(shortcut));
        }
}

TEST(AppShortcutTable, MatchesExactlyItsModifiers) {
    // The event carries no text, as the match looks at the event's type, key and modifiers.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers held, bool repeat = false) {
        return QKeyEvent(QEvent::KeyPress, key, held, QString(), repeat);
    };
    EXPECT_TRUE(
        shortcutAccepts(AppShortcut::commandPalette, press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier)));
    // The keypad flag is outside the mask that ShortcutKeys::accepts applies, so it drops out
    // before the modifiers are compared.
    EXPECT_TRUE(shortcutAccepts(AppShortcut::commandPalette,
                                press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier)))
        << "Num Lock is ignored";
    EXPECT_TRUE(
        shortcutAccepts(AppShortcut::commandPalette, press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, true)))
        << "a held key repeats the shortcut";
    // The held modifiers must be equal to the entry's, not merely include them: Ctrl+Shift+Alt
    // contains Ctrl+Shift and is still refused.
    EXPECT_FALSE(shortcutAccepts(AppShortcut::commandPalette,
                                 press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)));
    // Without the exact comparison, the palette's Ctrl+Shift+P would also open goToFile, whose
    // combination is Ctrl+P.
    EXPECT_FALSE(shortcutAccepts(AppShortcut::goToFile, press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier)));
    EXPECT_FALSE(shortcutAccepts(AppShortcut::showAttention, press(Qt::Key_U, Qt::ControlModifier | Qt::AltModifier)))
        << "Apple's Option+Command+U is not this system's";
    // Qt reports Shift+Tab as Key_Backtab with Shift still held. The key is turned back into
    // Key_Tab before it is compared, and Shift has to match as well.
    EXPECT_TRUE(shortcutAccepts(AppShortcut::cycleMode, press(Qt::Key_Backtab, Qt::ShiftModifier)));
    // The release has the same key and modifiers as the press, so the event type alone tells them
    // apart. Accepting both would run a shortcut twice for one stroke.
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(shortcutAccepts(AppShortcut::commandPalette, release));
}

TEST(AppShortcutTable, LabelsTooltipsAndEnglishLabels) {
    // The language is shared by the whole process, so the test sets it before reading any text and
    // puts English back at the end for the tests that follow.
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    EXPECT_EQ(tooltipWithShortcut(QStringLiteral("New chat"), AppShortcut::newChat), "New chat (Ctrl+N)");
    EXPECT_EQ(shortcutLabel(AppShortcut::settings), "Open settings");
    // In English this label is empty, as it would be the same text as the main label; under
    // Chinese below it gives the English words.
    EXPECT_EQ(shortcutEnglishLabel(AppShortcut::settings), "");
    for (AppShortcut shortcut : allAppShortcuts())
        EXPECT_FALSE(shortcutLabel(shortcut).isEmpty()) << shortcutName(shortcut).toStdString();
    AppLocalizations::setLanguage(AppLocalizations::Language::chinese);
    EXPECT_EQ(shortcutLabel(AppShortcut::settings), "開啟設定");
    EXPECT_EQ(shortcutEnglishLabel(AppShortcut::settings), "Open settings");
    EXPECT_EQ(shortcutGroupTitle(ShortcutGroup::panels), "面板");
    // The same loop runs under both languages, so a shortcut that has its text in just one of them
    // is caught and named.
    for (AppShortcut shortcut : allAppShortcuts())
        EXPECT_FALSE(shortcutLabel(shortcut).isEmpty()) << shortcutName(shortcut).toStdString();
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
}

// A window with the scope around a text field, as the app wraps its screens.
struct ScopedWindow {
    QWidget window;
    QLineEdit *field = new QLineEdit;
    AppShortcutScope *scope;
    // Names of the handlers that took a key, in the order they did so; a handler that refuses
    // leaves no trace.
    std::vector<QString> calls;

    ScopedWindow() {
        AppTheme::install(AppTheme::light());
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addWidget(field);
        scope = new AppShortcutScope(content);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(scope);
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        // gtest's ASSERT macros cannot be used in a constructor, so this is an EXPECT. The wait
        // matters because the field becomes the application's focus widget only while its window
        // is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
    }
    // Returns the number that scope->remove() takes. The handler keeps a pointer to this object,
    // so a ScopedWindow must stay where it is while its scope can still call handlers.
    int handler(const QString &name, AppShortcut shortcut) {
        return scope->add([this, name, shortcut](QKeyEvent &event) {
            // False lets the scope go on to the next older handler; true ends the search, so older
            // ones never see the key.
            if (!shortcutAccepts(shortcut, event))
                return false;
            calls.push_back(name);
            return true;
        });
    }
};

TEST(AppShortcutScope, TheNewestHandlerIsAskedFirst) {
    ScopedWindow w;
    w.handler(QStringLiteral("page"), AppShortcut::commandPalette);
    const int panel = w.handler(QStringLiteral("panel"), AppShortcut::commandPalette);
    w.handler(QStringLiteral("other"), AppShortcut::goToFile);
    // The goToFile handler was added last and is asked first, but it refuses Ctrl+Shift+P. The
    // panel then takes the key, and the page, which would also accept it, is not asked.
    QTest::keyClick(w.field, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.calls, std::vector<QString>{"panel"});
    w.scope->remove(panel);
    QTest::keyClick(w.field, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    // Three presses leave two names: the panel took the first, the page took the second once the
    // panel was removed, and the added Alt makes the page refuse the third.
    QTest::keyClick(w.field, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(w.calls, (std::vector<QString>{"panel", "page"}));
    EXPECT_EQ(AppShortcutScope::maybeOf(w.field), w.scope);
    // The window holds the scope rather than sitting inside it, so the lookup ends with null.
    EXPECT_EQ(AppShortcutScope::maybeOf(&w.window), nullptr);
}

TEST(AppShortcutScope, TakesTheFocusBackAfterTheFocusedFieldCloses) {
    ScopedWindow w;
    w.handler(QStringLiteral("page"), AppShortcut::commandPalette);
    // If the field did not have the focus, deleting it would prove nothing about the focus coming
    // back.
    ASSERT_EQ(QApplication::focusWidget(), w.field);
    delete w.field;
    // QTRY_COMPARE runs the event loop while it retries, so the focus may return some time after
    // the delete.
    QTRY_COMPARE(QApplication::focusWidget(), w.scope->focusNode());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.calls, std::vector<QString>{"page"});
}

TEST(AppShortcutScope, AnUnhandledUndoPressUndoesTheToastOnceButARepeatDoesNot) {
    ScopedWindow w;
    w.scope->focusNode()->setFocus();
    int undone = 0;
    // Each call shows a new toast whose action adds one to undone, so the counter tells how many
    // toasts were undone.
    const auto toast = [&] {
        ToastOptions options;
        options.actionLabel = QStringLiteral("Undo");
        options.onAction = [&undone] { ++undone; };
        options.undo = true;
        showToast(&w.window, QStringLiteral("Archived"), options);
    };
    QKeyEvent none(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    // Calling dispatch directly gives its answer: true when the scope used the key, false when the
    // key should travel on.
    EXPECT_FALSE(w.scope->dispatch(none)) << "no toast: the key goes on";

    toast();
    // The last argument marks a key repeat. The refused repeat must also leave the toast in place,
    // because the real press below still has to undo it.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QString(), true);
    EXPECT_FALSE(w.scope->dispatch(held));
    EXPECT_EQ(undone, 0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w.scope->dispatch(press));
    EXPECT_EQ(undone, 1);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(w.scope->dispatch(again)) << "the toast is gone";
    EXPECT_EQ(undone, 1);

    // Through the window, as the keyboard sends it: a held key's repeats do not undo a new toast.
    toast();
    QWidget *focused = QApplication::focusWidget();
    // The last argument is the repeat flag again. The first call is a real press and takes undone
    // from 1 to 2; the second is a repeat and adds nothing.
    QTest::simulateEvent(focused, true, Qt::Key_Z, Qt::ControlModifier, QString(), false);
    QTest::simulateEvent(focused, true, Qt::Key_Z, Qt::ControlModifier, QString(), true);
    EXPECT_EQ(undone, 2);
    toast();
    // This is a key held on from the earlier undo: the new toast meets a repeat without a fresh
    // press, so the count stays at 2.
    QTest::simulateEvent(focused, true, Qt::Key_Z, Qt::ControlModifier, QString(), true);
    EXPECT_EQ(undone, 2);
}

}  // namespace
}  // namespace pelto
