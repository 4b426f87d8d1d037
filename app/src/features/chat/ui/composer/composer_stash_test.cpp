// The prompt stash in a real message box on a real chat controller, driven by keys and clicks:
// Ctrl+S with an empty stash, one prompt and two, held down and during a send; undo by the toast
// and by Ctrl+Z; bringing a prompt back into a box that holds text and attachments; the stash's
// twenty; the dialog's search, selection and delete; the add menu's entries; and a stash file that
// cannot be written.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "features/chat/chat_controller_test_support.h"
#include "features/chat/prompt_stash_controller.h"
#include "features/chat/ui/composer/composer.h"
#include "features/chat/ui/composer/composer_chat_inputs.h"
#include "features/chat/ui/composer/prompt_stash_dialog.h"
#include "l10n/app_localizations.h"
#include "shared/widgets/toast.h"

using namespace pelto;
using namespace pelto::chat_testing;
using namespace testing_support;

namespace {

Attachment file(const char *name) {
    return Attachment(QString::fromUtf8(name), QStringLiteral("text/plain"), QStringLiteral("body"));
}

// A shown window with one message box, its own chat and its own stash file, so no test sees
// another's prompts. The member order matters: the window and the composer in it are destroyed
// before the stash, which the composer knows only by a raw pointer.
struct Box {
    ChatScope scope;
    ChatController &chats = scope.start();
    QString stashFile = scope.env.dataDir() + QStringLiteral("/prompt_stash.json");
    std::unique_ptr<PromptStashController> stash;
    QWidget window;
    Composer *composer = nullptr;
    // Holds only what the state asks for through toastRequested. The toast with the Undo button
    // goes through the stash presenter instead, so tests read that one with shownToast.
    QStringList toasts;

    Box() {
        // The tests compare whole English sentences, so the language is fixed before the widgets
        // are built.
        AppLocalizations::setLanguage(AppLocalizations::Language::english);
        stash = std::make_unique<PromptStashController>(FilePromptStashStore(stashFile), scope.clock);
        auto *column = new QVBoxLayout(&window);
        auto drafts = std::make_shared<ComposerDrafts>(scope.preferences);
        composer = new Composer(
            composerInputsOf(chats), [drafts] { return drafts; }, scope.clock, &window);
        composer->setPromptStash(stash.get());
        column->addWidget(composer);
        QObject::connect(&composer->state(), &ComposerState::toastRequested,
                         [this](const QString &message) { toasts.append(message); });
        window.resize(720, 560);
        window.show();
        // A widget has focus only inside the active window, and the dialog test checks the focus
        // of its search field.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        composer->textField()->setFocus();
        // The first load is finished here, so tests may dereference prompts() without asking
        // whether the list has been read.
        runTask(stash->loaded());
    }
    ~Box() {
        // This runs before the members are destroyed, so the toast goes while the window and the
        // composer are still whole.
        if (QWidget *toast = currentToast(&window))
            delete toast;
    }
    ComposerState &state() { return composer->state(); }
    QString text() const { return composer->textField()->toPlainText(); }
    void type(const QString &text) { QTest::keyClicks(composer->textField(), text); }
    // The events are built by hand because QTest::keyClick cannot mark a key press as an
    // auto-repeat. Ctrl is the default modifier, so press(Qt::Key_S) means Ctrl+S.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier, bool repeated = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeated);
        QApplication::sendEvent(composer->textField(), &event);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), repeated);
        QApplication::sendEvent(composer->textField(), &release);
    }
    // Lets the stash's writes and the box's answers run.
    void settle() { QTest::qWait(60); }
    QString shownToast() {
        QWidget *toast = currentToast(&window);
        return toast ? toast->findChild<QLabel *>()->text() : QString();
    }
    PromptStashDialog *dialog() { return window.findChild<PromptStashDialog *>(); }
    // The texts in the stash's own order, newest first; a list that was never loaded counts as
    // empty.
    QStringList stashed() const {
        QStringList texts;
        for (const StashedPrompt &prompt : stash->prompts().value_or(std::vector<StashedPrompt>()))
            texts.append(prompt.text);
        return texts;
    }
    // Puts a prompt straight into the stash without touching the box. The clock moves on a minute
    // afterwards, so prompts added in a row do not share a time.
    void add(const QString &text, std::vector<Attachment> attachments = {}, std::optional<QString> folder = {}) {
        runTask(stash->add(text, std::move(attachments), std::move(folder)));
        scope.clock->advance(std::chrono::minutes(1));
    }
};

// A submit that takes its time, so the box stays in its sending state meanwhile.
QCoro::Task<bool> slowlyTaken(bool *submitted) {
    *submitted = true;
    // 200 ms outlasts the 60 ms of settle(), so a test can press a key, settle, and still find the
    // send under way.
    auto awaited = QCoro::sleepFor(std::chrono::milliseconds(200));
    co_await awaited;
    co_return true;
}

}  // namespace

// Runs once for each way of undoing, with a fresh box each time. The blanks around the text show
// that it survives the round trip unchanged: restoreStash trims only what the box holds at that
// moment, which here is nothing.
TEST(ComposerStashTest, CtrlSStashesTheBoxAndUndoBringsExactlyThatBack) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Ctrl+Z" : "the toast's Undo");
        Box box;
        box.type(QStringLiteral("  half a thought  "));
        box.state().setAttachments({file("notes.md")});
        box.press(Qt::Key_S);
        // Checked before settle(), because stashDraft clears the text and the attachments before
        // it waits for the stash to save.
        EXPECT_TRUE(box.text().isEmpty()) << "the box empties at once";
        EXPECT_TRUE(box.state().attachments().empty());
        box.settle();
        ASSERT_EQ(box.stashed(), QStringList{"  half a thought  "}) << "the text as it was, not trimmed";
        EXPECT_EQ(box.stash->prompts()->front().folder, box.scope.project);
        EXPECT_EQ(box.shownToast(), QStringLiteral("Prompt stashed for later."));

        if (byKey)
            box.press(Qt::Key_Z);
        else
            currentToast(&box.window)->findChild<QPushButton *>()->click();
        box.settle();
        EXPECT_EQ(box.text(), QStringLiteral("  half a thought  "));
        ASSERT_EQ(box.state().attachments().size(), 1u);
        EXPECT_EQ(box.state().attachments()[0].name(), QStringLiteral("notes.md"));
        EXPECT_TRUE(box.stashed().isEmpty());
    }
}

// The undo closure keeps its own copy of the prompt, so pressing it late could insert the draft a
// second time. The isStashed check by id prevents that, and this test takes the draft out through
// the dialog first to reach it.
TEST(ComposerStashTest, UndoAfterThePromptCameBackByTheDialogBringsNothingTwice) {
    Box box;
    box.add(QStringLiteral("older"));
    box.type(QStringLiteral("draft"));
    box.press(Qt::Key_S);
    box.settle();
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping and
    // would split the macro's arguments at the comma.
    ASSERT_EQ(box.stashed(), (QStringList{"draft", "older"}));
    // The box is empty now, so the same key brings prompts back; with two in the stash it opens
    // the dialog. Return then takes the first row, the draft.
    box.press(Qt::Key_S);
    box.settle();
    ASSERT_TRUE(box.dialog());
    QTest::keyClick(box.dialog()->field(), Qt::Key_Return);
    box.settle();
    ASSERT_EQ(box.text(), QStringLiteral("draft"));
    // A pick from the dialog raises no toast of its own, so the one from stashing is still there
    // to be clicked.
    QWidget *toast = currentToast(&box.window);
    ASSERT_TRUE(toast && toast->findChild<QPushButton *>()) << "the stash's undo toast still shows";
    toast->findChild<QPushButton *>()->click();
    box.settle();
    EXPECT_EQ(box.text(), QStringLiteral("draft")) << "not the draft twice";
    EXPECT_EQ(box.stashed(), QStringList{"older"});
}

// Each block has its own box and covers one branch of unstash: no prompt gives a hint, a single
// one comes back without asking, and two open the dialog.
TEST(ComposerStashTest, CtrlSInAnEmptyBoxBringsBackByHowManyAreStashed) {
    {
        Box box;
        box.press(Qt::Key_S);
        box.settle();
        EXPECT_EQ(box.toasts, QStringList{"No stashed prompts. Press Ctrl+S with a draft to stash it."});
    }
    {
        Box box;
        box.add(QStringLiteral("only one"));
        box.press(Qt::Key_S);
        box.settle();
        EXPECT_FALSE(box.dialog());
        EXPECT_EQ(box.text(), QStringLiteral("only one"));
        EXPECT_EQ(box.toasts, QStringList{"Stashed prompt restored."});
        EXPECT_TRUE(box.stashed().isEmpty());
    }
    {
        Box box;
        box.add(QStringLiteral("older"));
        box.add(QStringLiteral("newer"));
        box.press(Qt::Key_S);
        box.settle();
        ASSERT_TRUE(box.dialog());
        EXPECT_EQ(box.dialog()->matches().size(), 2u);
        // The selection starts on the newest prompt, so one step down reaches "older".
        QTest::keyClick(box.dialog()->field(), Qt::Key_Down);
        QTest::keyClick(box.dialog()->field(), Qt::Key_Return);
        box.settle();
        EXPECT_EQ(box.text(), QStringLiteral("older"));
        EXPECT_TRUE(box.toasts.isEmpty()) << "a pick from the dialog needs no toast";
        EXPECT_EQ(box.stashed(), QStringList{"newer"});
    }
}

TEST(ComposerStashTest, AHeldKeyStashesOnceAndASendInProgressTakesTheKeyForNothing) {
    Box box;
    box.type(QStringLiteral("first"));
    box.press(Qt::Key_S);
    box.settle();
    box.type(QStringLiteral("second"));
    // The box holds text, so without the repeat flag this press would stash "second" as well.
    box.press(Qt::Key_S, Qt::ControlModifier, true);
    box.settle();
    EXPECT_EQ(box.stashed(), QStringList{"first"}) << "a repeat of the held key stashes nothing";
    EXPECT_EQ(box.text(), QStringLiteral("second"));

    // Only the submit handler is replaced; the other inputs stay those of the real chat.
    ComposerInputs inputs = composerInputsOf(box.chats);
    bool submitted = false;
    inputs.onSubmit = [&submitted](QString, std::vector<Attachment>) { return slowlyTaken(&submitted); };
    box.composer->setInputs(inputs);
    // The task runs up to its first wait as soon as it is called, so the box is already sending on
    // the next line without the event loop having turned.
    QCoro::Task<void> sending = box.state().send();
    ASSERT_TRUE(box.state().sending());
    box.press(Qt::Key_S);
    box.settle();
    // The unchanged list rules out both actions of the key: stashing would have added a prompt,
    // and bringing one back would have removed "first".
    EXPECT_EQ(box.stashed(), QStringList{"first"});
    // The send must finish inside the test, since the submit handler writes to a local variable.
    runTask(std::move(sending));
    EXPECT_TRUE(submitted);
}

// With no text to show, the prompt's title falls back to the attachment's name. It also shows that
// an attachment alone counts as input, otherwise the key would have tried to bring a prompt back.
TEST(ComposerStashTest, ABoxHoldingOnlyAnAttachmentIsStashedUnderItsName) {
    Box box;
    box.state().setAttachments({file("screen.png")});
    box.press(Qt::Key_S);
    box.settle();
    ASSERT_EQ(box.stash->prompts()->size(), 1u);
    EXPECT_EQ(box.stash->prompts()->front().title(), QStringLiteral("screen.png"));
}

// Three stashed attachments and four in the box make seven, over the limit of five: all are kept,
// stashed ones first, and a toast states the limit. The typed text loses its outer blanks and
// follows after an empty line.
TEST(ComposerStashTest, APromptComesBackInFrontOfTheBoxAndKeepsEveryAttachment) {
    Box box;
    box.add(QStringLiteral("stashed text"), {file("s1"), file("s2"), file("s3")});
    box.type(QStringLiteral("  typed now  "));
    box.state().setAttachments({file("b1"), file("b2"), file("b3"), file("b4")});
    // Called directly because Ctrl+S would stash a box that holds input, not bring a prompt back
    // into it.
    box.state().restoreStash(box.stash->prompts()->front());
    box.settle();
    EXPECT_EQ(box.text(), QStringLiteral("stashed text\n\ntyped now"));
    // The caret belongs after the joined text: 12 characters, two line breaks and 9 more put it at
    // 23.
    EXPECT_EQ(box.composer->textField()->textCursor().position(), int(box.text().size()));
    QStringList names;
    for (const Attachment &attachment : box.state().attachments())
        names.append(attachment.name());
    EXPECT_EQ(names, (QStringList{"s1", "s2", "s3", "b1", "b2", "b3", "b4"})) << "none dropped";
    EXPECT_EQ(box.toasts, QStringList{"You can attach up to 5 files."});
    EXPECT_TRUE(box.stashed().isEmpty());
}

// The stash keeps twenty prompts, so of 21 the first is gone and "prompt 2" is the oldest left.
// Each one goes through the box, which is empty again for the next round.
TEST(ComposerStashTest, TheTwentyFirstPromptPushesTheOldestOut) {
    Box box;
    for (int i = 1; i <= 21; ++i) {
        box.type(QStringLiteral("prompt %1").arg(i));
        box.press(Qt::Key_S);
        box.settle();
        box.scope.clock->advance(std::chrono::seconds(1));
    }
    ASSERT_EQ(box.stashed().size(), 20);
    EXPECT_EQ(box.stashed().front(), QStringLiteral("prompt 21"));
    EXPECT_EQ(box.stashed().back(), QStringLiteral("prompt 2"));
    // A second store reads the same file, so this checks what was written and not the list in
    // memory.
    const std::vector<StashedPrompt> onDisk = runTask(FilePromptStashStore(box.stashFile).load());
    EXPECT_EQ(onDisk.size(), 20u);
}

TEST(ComposerStashTest, TheDialogSearchesEveryWordAcrossTextFilesAndFolder) {
    Box box;
    box.add(QStringLiteral("Refactor the parser"), {file("lexer.cpp")}, QStringLiteral("/work/compiler"));
    box.add(QStringLiteral("Refactor the lexer"), {}, QStringLiteral("C:\\work\\tools"));
    box.add(QStringLiteral("Write release notes"));
    // Newest first: index 0 is the release notes, 1 the lexer prompt from tools, 2 the parser
    // prompt from compiler. The copy keeps these indexes fixed for the checks below.
    const std::vector<StashedPrompt> all = *box.stash->prompts();
    const auto titles = [](const std::vector<StashedPrompt> &prompts) {
        QStringList list;
        for (const StashedPrompt &prompt : prompts)
            list.append(prompt.title());
        return list;
    };
    // Case and extra blanks do not count, but every word must be found somewhere in the prompt.
    EXPECT_EQ(titles(searchPromptStash(all, QStringLiteral("  PARSER   lexer.cpp "))),
              QStringList{"Refactor the parser"})
        << "one word in the text, the other in a file's name";
    // The parser prompt matches too, since "lexer" is part of its file name lexer.cpp.
    EXPECT_EQ(titles(searchPromptStash(all, QStringLiteral("refactor lexer"))),
              (QStringList{"Refactor the lexer", "Refactor the parser"}));
    // This word appears only in the folder path /work/compiler.
    EXPECT_EQ(titles(searchPromptStash(all, QStringLiteral("compiler"))), QStringList{"Refactor the parser"});
    EXPECT_EQ(searchPromptStash(all, QStringLiteral(" ")).size(), 3u);
    // The folder's last part is shown for a path with backslashes as well, whichever system the
    // test runs on.
    EXPECT_EQ(stashDetailLine(all[1]).section(QStringLiteral(" · "), 0, 0), QStringLiteral("tools"));
    EXPECT_TRUE(stashDetailLine(all[2]).startsWith(QStringLiteral("compiler · 1 file · ")));

    // The dialog is there as soon as ask returns; the task is kept and run to its end after the
    // pick below.
    QCoro::Task<std::optional<StashedPrompt>> asking = PromptStashDialog::ask(&box.window, *box.stash);
    PromptStashDialog *dialog = box.dialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->field()->hasFocus());
    EXPECT_EQ(dialog->field()->objectName(), QStringLiteral("prompt-stash-field"));
    EXPECT_EQ(dialog->list()->height(), 3 * PromptStashDialog::kRowHeight);
    QTest::keyClicks(dialog->field(), QStringLiteral("nothing like it"));
    EXPECT_TRUE(dialog->matches().empty());
    EXPECT_TRUE(dialog->emptyText()->isVisible());
    EXPECT_EQ(dialog->emptyText()->text(), QStringLiteral("No stashed prompt holds these words."));
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    EXPECT_FALSE(dialog->isFinished()) << "nothing to pick";
    dialog->field()->clear();
    QTest::keyClicks(dialog->field(), QStringLiteral("refactor"));
    // "refactor" leaves two rows, lexer at 0 and parser at 1, so a click on row 1 picks the parser
    // prompt.
    QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {},
                      dialog->list()->visualRect(dialog->list()->model()->index(1, 0)).center());
    const std::optional<StashedPrompt> picked = runTask(std::move(asking));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->title(), QStringLiteral("Refactor the parser"));
}

TEST(ComposerStashTest, DeletingTheSelectedLastRowSelectsTheNewLastRow) {
    Box box;
    // Added in reverse, so that the list, newest first, reads a, b, c.
    for (const char *text : {"c", "b", "a"})
        box.add(QString::fromLatin1(text));
    QCoro::Task<std::optional<StashedPrompt>> asking = PromptStashDialog::ask(&box.window, *box.stash);
    PromptStashDialog *dialog = box.dialog();
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog->field(), Qt::Key_Down);
    QTest::keyClick(dialog->field(), Qt::Key_Down);
    QTest::keyClick(dialog->field(), Qt::Key_Down);
    EXPECT_EQ(dialog->selection(), 2) << "no wrapping past the end";
    // Deletes "c" at row 2. Index 2 no longer exists afterwards, so the selection has to move up
    // to 1, the new last row.
    QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {}, dialog->deleteRect(2).center());
    box.settle();
    EXPECT_FALSE(dialog->isFinished()) << "deleting leaves the dialog open";
    EXPECT_EQ(box.stashed(), (QStringList{"a", "b"}));
    EXPECT_EQ(dialog->matches().size(), 2u);
    EXPECT_EQ(dialog->selection(), 1);
    dialog->closeButton()->click();
    // Closing the dialog ends the task with no prompt, which the caller treats as nothing picked.
    EXPECT_FALSE(runTask(std::move(asking)));
}

// The stash entry depends on the box having input, the other on the stash having prompts. Both
// conditions are false at first, so the menu starts with no entries.
TEST(ComposerStashTest, TheAddMenuOffersStashingAndBringingBackByCount) {
    Box box;
    EXPECT_TRUE(box.state().stashMenuEntries().empty());
    box.add(QStringLiteral("one"));
    std::vector<StashMenuEntry> entries = box.state().stashMenuEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].label, QStringLiteral("Stashed prompt"));
    box.add(QStringLiteral("two"));
    box.add(QStringLiteral("three"));
    box.type(QStringLiteral("draft"));
    entries = box.state().stashMenuEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].label, QStringLiteral("Stash prompt"));
    EXPECT_EQ(entries[1].label, QStringLiteral("Stashed prompts (3)"));
    EXPECT_NE(entries[0].icon, entries[1].icon);
    // Stashing through the menu empties the box and makes the count four, so the only entry left
    // is the one for bringing prompts back. That is why index 0 is a different entry below.
    entries[0].onPressed();
    box.settle();
    EXPECT_EQ(box.stashed().size(), 4);
    AppLocalizations::setLanguage(AppLocalizations::Language::chinese);
    EXPECT_EQ(box.state().stashMenuEntries()[0].label, QStringLiteral("已暫存的提示（4）"));
    // The language is shared by the whole process, so it is set back for tests that run later.
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
}

// The box empties at once here too; when the save fails, stashDraft takes the prompt off the list
// again and puts text and attachments back.
TEST(ComposerStashTest, APromptTheStashCouldNotKeepStaysInTheBox) {
    Box box;
    // The stash file's place is taken by a folder, so no save can replace it.
    QDir().mkpath(box.stashFile);
    box.type(QStringLiteral("worth keeping"));
    box.state().setAttachments({file("a.txt")});
    box.press(Qt::Key_S);
    box.settle();
    EXPECT_EQ(box.text(), QStringLiteral("worth keeping"));
    ASSERT_EQ(box.state().attachments().size(), 1u);
    EXPECT_TRUE(box.stashed().isEmpty()) << "a prompt lost at the next start is not listed";
    EXPECT_EQ(box.toasts, QStringList{"The prompt couldn't be stashed, so it stays in the box."});
    // The failure path returns before the undo toast is raised, so no message claims that the
    // prompt was stashed.
    EXPECT_NE(box.shownToast(), QStringLiteral("Prompt stashed for later."));
}
