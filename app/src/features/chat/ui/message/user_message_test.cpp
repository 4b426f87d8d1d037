// A user's message as the user meets it: its attachments, its text folding at twelve lines, its
// actions under the pointer, and the editor that opens in its place.
#include "features/chat/ui/message/user_message.h"

#include <QBuffer>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/ui/message/attachment_samples.h"

#include "features/chat/ui/message/attachment_preview.h"
#include "features/chat/ui/message/inline_row.h"
#include "features/chat/ui/message/message_editor.h"
#include "features/chat/ui/transcript/branch_switcher_element.h"
#include "features/chat/ui/transcript/message_time_labels.h"
#include "shared/widgets/painted_element_view.h"
#include "testing/wait.h"

using namespace pelto;
using testing_attachments::pngOf;
using testing_support::waitUntil;

namespace {

// Records what the fake edit action was asked and sets what it answers. The action made by
// withEdit holds a reference to this object, so a test declares its Edits before the Shown that
// uses it: locals are destroyed in reverse order, and the message then goes first.
struct Edits {
    std::vector<std::pair<QString, bool>> asked;
    // Read at each call, so a test can let one edit fail and the next go through in the same
    // editor.
    bool answer = true;
};

// The message in a window of its own, as the transcript would place it.
struct Shown {
    // The view is a child of the window and takes over the message, so both pointers are valid
    // only as long as the window.
    PaintedElementView *view = nullptr;
    UserMessage *message = nullptr;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    explicit Shown(UserMessageInputs inputs, int width = 700) {
        auto element = std::make_unique<UserMessage>(std::move(inputs));
        // Taken before the element moves into the view, since the unique_ptr is empty afterwards.
        message = element.get();
        view = new PaintedElementView(std::move(element), window.get());
        window->resize(width, 600);
        view->setGeometry(0, 0, width, 600);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Lays the message out at the window's width, so that the rectangles the tests read are
        // filled without waiting for a paint.
        message->heightForWidth(width);
    }
    // Moves the pointer over the message, then clicks the action with `tip`.
    void clickAction(const QString &tip) {
        QTest::mouseMove(view, message->actionsRect().center());
        InlineRow *row = message->actionRow();
        for (std::size_t i = 0; i < row->count(); ++i) {
            // rectOf answers in the row's own coordinates and actionsRect in the message's, so
            // their sum is the point to click, while the tooltip lookup takes the row's
            // coordinates alone.
            const QPoint at = message->actionsRect().topLeft() + row->rectOf(i).center();
            if (row->toolTipAt(row->rectOf(i).center()) == tip) {
                QTest::mouseMove(view, at);
                QTest::mouseClick(view, Qt::LeftButton, {}, at);
                return;
            }
        }
        ADD_FAILURE() << "no action " << tip.toStdString();
    }
    // The message builds its parts again only after the pointer event has ended, so the editor
    // does not exist right after the click and is waited for. On a timeout the expectation fails
    // and the result may be null.
    MessageEditor *openEditor() {
        clickAction("Edit");
        EXPECT_TRUE(waitUntil([&] { return message->editor() && message->editor()->isVisible(); }));
        return message->editor();
    }
};

// The other actions stay absent, so a test adds those it needs. The fake has no co_await of its
// own: it records the call and answers in one go.
UserMessageInputs withEdit(Edits &edits, QString text = "Fix the typo in README.md.") {
    UserMessageInputs inputs;
    inputs.text = std::move(text);
    inputs.onEdit = [&edits](QString edited, bool restore) -> QCoro::Task<bool> {
        edits.asked.emplace_back(edited, restore);
        co_return edits.answer;
    };
    return inputs;
}

}  // namespace

TEST(UserMessage, AnImageAloneShowsLargeAndTwoImagesSmaller) {
    UserMessageInputs one;
    one.attachments = {pngOf(400, 200, "a.png")};
    Shown single(one);
    ASSERT_EQ(single.message->attachments().size(), 1u);
    EXPECT_EQ(single.message->attachments()[0]->naturalSize(), QSize(400, 200));
    EXPECT_EQ(single.message->bubbleText(), nullptr) << "no bubble without text";
    // The message is 700 wide and QRect::right() is left + width - 1, so flush right is 699.
    EXPECT_EQ(single.message->attachmentRect(0).right(), 699) << "the attachments stand at the right";

    UserMessageInputs two;
    two.attachments = {pngOf(400, 200, "a.png"), pngOf(100, 100, "b.png"), Attachment("t.txt", "text/plain", "x")};
    Shown both(two);
    // Beside another image both end 120 high: 400 x 200 is scaled by 0.6 to 240 x 120, and 100 x
    // 100 grows by 1.2 to 120 x 120. The text file in the list does not change that.
    EXPECT_EQ(both.message->attachments()[0]->naturalSize(), QSize(240, 120));
    EXPECT_EQ(both.message->attachments()[1]->naturalSize(), QSize(120, 120));
}

TEST(UserMessage, TheTextFoldsPastTwelveLines) {
    const auto lines = [](int n) {
        QStringList all;
        for (int i = 1; i <= n; ++i)
            all.append(QStringLiteral("line %1").arg(i));
        return all.join(u'\n');
    };
    UserMessageInputs twelve;
    twelve.text = lines(12);
    Shown exact(twelve);
    ASSERT_TRUE(exact.message->bubbleText());
    EXPECT_FALSE(exact.message->bubbleText()->folds()) << "exactly twelve lines show whole";

    UserMessageInputs thirteen;
    thirteen.text = lines(13);
    Shown longer(thirteen);
    CollapsibleText *text = longer.message->bubbleText();
    ASSERT_TRUE(text->folds());
    EXPECT_FALSE(text->expanded());
    EXPECT_EQ(text->toggleButton().label, "Show more");
    EXPECT_EQ(text->foldedHeight(), text->text().heightOfLines(12));
    EXPECT_NEAR(text->fade(), 2.0 / 12, 0.01) << "the last two lines fade out";
    // The element gets the position as a separate argument, so the event itself only has to carry
    // the left button. Press and release on the same spot make the click.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton, {});
    const QPoint toggle = text->toggleButton().rect().center();
    text->mousePress(click, toggle);
    text->mouseRelease(click, toggle);
    EXPECT_TRUE(text->expanded());
    EXPECT_EQ(text->toggleButton().label, "Show less");

    // One paragraph that wraps: at a width where it takes 13 lines it folds, wider where it takes
    // 12 it does not.
    const QString paragraph = QString("word ").repeated(260).trimmed();
    CollapsibleText wrapped(paragraph, AppTheme::current().text(TextRole::bodyLarge));
    int foldsAt = -1, fitsAt = -1;
    // More width means fewer lines, so stepping up from 200 should meet 13 lines before 12. The
    // first width for each count is kept and the loop ends once both are known; the asserts below
    // fail if either was not found under 3000.
    for (int width = 200; width < 3000 && (foldsAt < 0 || fitsAt < 0); width += 2) {
        wrapped.heightForWidth(width);
        const int count = wrapped.text().lineCount();
        if (count == 13 && foldsAt < 0)
            foldsAt = width;
        if (count == 12 && fitsAt < 0)
            fitsAt = width;
    }
    ASSERT_GT(foldsAt, 0);
    ASSERT_GT(fitsAt, foldsAt);
    // One object is laid out narrow and then wide, so folds() has to follow the last width and not
    // keep its first answer.
    wrapped.heightForWidth(foldsAt);
    EXPECT_TRUE(wrapped.folds());
    wrapped.heightForWidth(fitsAt);
    EXPECT_FALSE(wrapped.folds()) << "widening until it fits removes the button";
}

TEST(UserMessage, TheActionsShowUnderThePointer) {
    Edits edits;
    UserMessageInputs inputs = withEdit(edits);
    inputs.sentAt = QDateTime(QDate(2026, 1, 2), QTime(9, 5));
    inputs.onRestoreFromHere = [] {};
    inputs.onRemove = [] {};
    // The default is a single branch, which shows no switcher; the second one brings it in as the
    // sixth entry.
    inputs.branchCount = 2;
    Shown shown(inputs);
    InlineRow *row = shown.message->actionRow();
    QStringList tips;
    for (std::size_t i = 0; i < row->count(); ++i)
        tips.append(row->toolTipAt(row->rectOf(i).center()));
    EXPECT_EQ(tips.mid(0, 5),
              (QStringList{messageFullTime(*inputs.sentAt), "Copy", "Edit", "Restore files to before this message",
                           "Remove this message and its replies"}));
    ASSERT_EQ(row->count(), 6u);
    EXPECT_TRUE(dynamic_cast<BranchSwitcherElement *>(row->at(5))) << "then the branch switcher";
    EXPECT_EQ(row->groupOpacity(), 0);
    QTest::mouseMove(shown.view, shown.message->bubbleRect().center());
    // The row counts as shown at once, while its opacity is animated and has to be waited for.
    EXPECT_TRUE(row->groupShown());
    EXPECT_TRUE(waitUntil([&] { return row->groupOpacity() == 1; }));

    UserMessageInputs busy;  // the chat runs: no edit, restore or remove
    busy.text = "Hi";
    // No sentAt is given either, so there is no time label beside the copy button.
    Shown idle(busy);
    EXPECT_EQ(idle.message->actionRow()->count(), 1u) << "only the copy button";
}

TEST(UserMessage, EditingSendsTheTrimmedTextAndClosesOnlyWhenTheEditWentThrough) {
    Edits edits;
    UserMessageInputs inputs = withEdit(edits);
    inputs.onRestoreFromHere = [] {};
    Shown shown(inputs);
    MessageEditor *editor = shown.openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), "Fix the typo in README.md.");
    EXPECT_TRUE(editor->field()->hasFocus());
    ASSERT_TRUE(editor->restoreBox());
    EXPECT_TRUE(editor->restoreBox()->isChecked());

    // A failed edit keeps the editor open with the user's text.
    edits.answer = false;
    // With everything selected, the typed text replaces the old one. The spaces around it are
    // there to be trimmed.
    editor->field()->selectAll();
    QTest::keyClicks(editor->field(), "  Fix both typos.  ");
    QTest::keyClick(editor->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return edits.asked.size() == 1; }));
    EXPECT_EQ(edits.asked[0], std::make_pair(QString("Fix both typos."), true));
    // Lets the submit coroutine run on after the answer, since an editor closed by mistake would
    // only disappear then.
    QTest::qWait(20);
    ASSERT_EQ(shown.message->editor(), editor);
    // Trimming applies to what is sent, not to the field, which keeps its spaces for the next try.
    EXPECT_EQ(editor->text(), "  Fix both typos.  ");

    // Shift+Enter breaks the line; the box unticked sends without restoring; success closes.
    edits.answer = true;
    QTest::keyClick(editor->field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(editor->text().contains(u'\n'));
    // A check box reacts to its indicator and label rather than to its whole width, so the click
    // aims close to the left edge at half the height.
    QTest::mouseClick(editor->restoreBox(), Qt::LeftButton, {}, QPoint(8, editor->restoreBox()->height() / 2));
    EXPECT_FALSE(shown.message->restoreFilesOnEdit());
    QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return edits.asked.size() == 2; }));
    EXPECT_EQ(edits.asked[1].second, false);
    EXPECT_TRUE(waitUntil([&] { return !shown.message->editing(); }));
    EXPECT_EQ(shown.message->editor(), nullptr);
}

TEST(UserMessage, CancellingAndEditingAgainTicksTheBoxAgain) {
    Edits edits;
    UserMessageInputs inputs = withEdit(edits);
    inputs.onRestoreFromHere = [] {};
    Shown shown(inputs);
    MessageEditor *editor = shown.openEditor();
    // The message itself remembers the choice in restoreFilesOnEdit(), so it could outlive this
    // editor. The test requires that opening the editor again starts from a ticked box.
    editor->restoreBox()->setChecked(false);
    QTest::keyClick(editor->field(), Qt::Key_Escape);
    EXPECT_FALSE(shown.message->editing());
    editor = shown.openEditor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->restoreBox()->isChecked());
    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(shown.message->editing());
    EXPECT_TRUE(edits.asked.empty());
}

TEST(UserMessage, BlankDraftsSendOnlyWithAttachments) {
    // A draft of nothing but white space is trimmed to an empty text. It is held back when the
    // message has no attachments and goes out when they give it content.
    struct Case {
        bool attachment;
        std::size_t sent;
    } cases[] = {{false, 0}, {true, 1}};
    for (const Case &c : cases) {
        Edits edits;
        UserMessageInputs inputs = withEdit(edits);
        if (c.attachment)
            inputs.attachments = {Attachment("notes.txt", "text/plain", "x")};
        Shown shown(inputs);
        MessageEditor *editor = shown.openEditor();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->restoreBox(), nullptr) << "no box without a restore action";
        editor->field()->setPlainText("   \n ");
        QTest::keyClick(editor->field(), Qt::Key_Return);
        QTest::qWait(20);
        ASSERT_EQ(edits.asked.size(), c.sent) << c.attachment;
        // The flag for restoring starts out true in the message, yet false is sent because
        // onRestoreFromHere is absent. The condition keeps asked[0] from being read when nothing
        // was sent.
        if (c.sent)
            EXPECT_EQ(edits.asked[0], std::make_pair(QString(), false)) << "never asks to restore without the action";
    }
}

TEST(UserMessage, EnterWhileAnInputMethodComposesDoesNotSend) {
    Edits edits;
    Shown shown(withEdit(edits));
    MessageEditor *editor = shown.openEditor();
    ASSERT_TRUE(editor);
    // Preedit text without a commit string leaves the field composing, as while letters are typed
    // to choose a character.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QApplication::sendEvent(editor->field(), &composing);
    ASSERT_TRUE(editor->composing());
    QTest::keyClick(editor->field(), Qt::Key_Escape);
    EXPECT_TRUE(shown.message->editing()) << "Escape too is the input method's";
    QTest::keyClick(editor->field(), Qt::Key_Return);
    // There is no event to wait for when a send must not happen, so the event loop simply runs for
    // a moment.
    QTest::qWait(20);
    EXPECT_TRUE(edits.asked.empty());
    // A commit string with no preedit text ends the composition, and Enter belongs to the editor
    // again.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(editor->field(), &committed);
    QTest::keyClick(editor->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return edits.asked.size() == 1; }));
    EXPECT_TRUE(edits.asked[0].first.endsWith(u"你"));
}

TEST(UserMessage, WithoutAnEditActionAnOpenEditorCannotSend) {
    Edits edits;
    Shown shown(withEdit(edits));
    MessageEditor *editor = shown.openEditor();
    ASSERT_TRUE(editor);
    UserMessageInputs busy;  // the chat started running while the editor was open
    busy.text = "Fix the typo in README.md.";
    // New inputs without an edit action leave the editor open and take away only the sending, by
    // button and by key.
    shown.message->update(busy);
    EXPECT_FALSE(editor->sendButton()->isEnabled());
    QTest::keyClick(editor->field(), Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_TRUE(edits.asked.empty());
    EXPECT_TRUE(shown.message->editing());
    // Closing the editor brings back an action row that matches the latest inputs, not those the
    // editor was opened with.
    shown.message->stopEditing();
    EXPECT_EQ(shown.message->actionRow()->count(), 1u) << "no Edit while the chat runs";
}
