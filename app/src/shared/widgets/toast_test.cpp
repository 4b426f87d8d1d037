/*
 * Drives the toast functions through a real, active 900 by 600 window holding one line edit, with
 * real waits, so timing, focus and pointer events take their normal path. The fixture supplies the
 * window, reads the shown message through currentToast, and sends the undo key to wherever the
 * focus is. The tests cover replacement and placement, who gets the undo key, when an action
 * button appears, and how the pointer holds a toast.
 */
#include "shared/widgets/toast.h"

#include "shared/theme/app_theme.h"
#include "testing/wait.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace pelto {
namespace {

using namespace std::chrono_literals;
using testing_support::waitUntil;

class ToastTest : public testing::Test {
protected:
    // The window must be exposed and active before a test starts: Qt reports a focus widget only
    // in the active window, and the undo tests depend on where the focus is.
    void SetUp() override {
        window_.resize(900, 600);
        auto *layout = new QVBoxLayout(&window_);
        field_ = new QLineEdit(&window_);
        layout->addWidget(field_);
        layout->addStretch();
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        QApplication::setActiveWindow(&window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }
    // Deletes a toast that is still showing or fading, so the next test starts without one.
    void TearDown() override {
        if (QWidget *toast = currentToast(&window_))
            delete toast;
    }

    // Gives an empty string when no toast is up. The cast is needed because currentToast takes a
    // non-const widget.
    QString message() const {
        QWidget *toast = currentToast(const_cast<QWidget *>(&window_));
        return toast ? toast->findChild<QLabel *>()->text() : QString();
    }
    // As the keyboard delivers it: to the focused control, else to the window.
    void pressUndo() {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window_, Qt::Key_Z, Qt::ControlModifier);
    }

    QWidget window_;
    QLineEdit *field_ = nullptr;
};

TEST_F(ToastTest, ANewToastTakesThePlaceOfTheOneOnScreenAtOnce) {
    showToast(&window_, QStringLiteral("Saved the image"));
    QPointer<QWidget> first = currentToast(&window_);
    ASSERT_TRUE(first);
    showToast(&window_, QStringLiteral("Couldn't save the image"));
    QWidget *second = currentToast(&window_);
    ASSERT_NE(second, first.data());
    // The pointer turns null if the first toast was deleted; a toast that still exists but is
    // hidden passes too.
    EXPECT_TRUE(!first || !first->isVisible()) << "the first leaves without fading out";
    EXPECT_EQ(message(), "Couldn't save the image");

    // At the top of the window, centred, no wider than 420 px: the card inside its shadow.
    QTest::qWait(300);  // the entrance has ended
    // The widget's geometry includes room for the shadow, so those margins come off before the
    // card is measured.
    const QRect card = second->geometry().marginsRemoved(AppTheme::raisedShadowMargins(true));
    EXPECT_EQ(card.top(), 60);
    EXPECT_LE(card.width(), 420);
    EXPECT_NEAR(card.center().x(), window_.width() / 2, 1);
}

TEST_F(ToastTest, TheUndoKeyRunsTheNewestUndoActionOnce) {
    int undone = 0;
    showToast(&window_, QStringLiteral("Chat archived"),
              {QStringLiteral("Undo"), [&undone] { ++undone; }, 4000ms, true});
    // Without this the line edit could take Ctrl+Z for its own undo; with no focus widget,
    // pressUndo sends the key to the window.
    field_->clearFocus();
    pressUndo();
    EXPECT_EQ(undone, 1);
    // The toast may still be fading here, yet a second key press must not run the action again:
    // the count stays at 1.
    pressUndo();
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(undoFromToast());
    ASSERT_TRUE(waitUntil([this] { return currentToast(&window_) == nullptr; }));

    // A toast without undo takes the key away from the one it replaced.
    showToast(&window_, QStringLiteral("Chat archived"),
              {QStringLiteral("Undo"), [&undone] { ++undone; }, 4000ms, true});
    // The undo toast from the line above is replaced before its action ran, so neither the key nor
    // undoFromToast may reach it.
    showToast(&window_, QStringLiteral("Copied"));
    pressUndo();
    EXPECT_FALSE(undoFromToast());
    EXPECT_EQ(undone, 1);

    // A field with its own undo keeps the key.
    showToast(&window_, QStringLiteral("Chat archived"),
              {QStringLiteral("Undo"), [&undone] { ++undone; }, 4000ms, true});
    field_->setFocus();
    // Typing gives the field something to undo, so the key press changes its text and leaves the
    // count at 1.
    QTest::keyClicks(field_, QStringLiteral("abc"));
    pressUndo();
    EXPECT_NE(field_->text(), "abc");
    EXPECT_EQ(undone, 1);
    // The toast's action was not used up by the field's undo, so calling it directly still works
    // and raises the count to 2.
    EXPECT_TRUE(undoFromToast());
    EXPECT_EQ(undone, 2);
}

TEST_F(ToastTest, AnActionNeedsBothItsLabelAndItsCallback) {
    // A label without a callback must leave the toast with no push button at all.
    showToast(&window_, QStringLiteral("Moved"), {QStringLiteral("Open"), {}, 4000ms, false});
    EXPECT_EQ(currentToast(&window_)->findChild<QPushButton *>(), nullptr);
    int opened = 0;
    showToast(&window_, QStringLiteral("Moved"), {QStringLiteral("Open"), [&opened] { ++opened; }, 4000ms, false});
    auto *action = currentToast(&window_)->findChild<QPushButton *>();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "Open");
    action->click();
    EXPECT_EQ(opened, 1);
    // Checked straight after the click, while the toast is still on its way out and the button
    // still exists.
    EXPECT_FALSE(action->isEnabled()) << "a dismissing toast takes no second action";
}

TEST_F(ToastTest, ThePointerHoldsTheToastAndLeavingStartsItsTimeAgain) {
    showToast(&window_, QStringLiteral("Saved"), {{}, {}, 1500ms, false});
    QWidget *toast = currentToast(&window_);
    QTest::qWait(250);  // the entrance is over
    // A click on empty ground first, so no button is still down from elsewhere.
    QTest::mouseClick(&window_, Qt::LeftButton, {}, QPoint(20, window_.height() - 20));
    QTest::mouseMove(&window_, toast->geometry().center());
    // The hold begins once the toast knows the pointer is over it, so the long wait starts only
    // after that.
    ASSERT_TRUE(waitUntil([toast] { return toast->underMouse(); }, 1000));
    // 2500 ms is well past the 1500 ms duration, so the toast can still be there only if the
    // pointer holds it.
    QTest::qWait(2500);
    EXPECT_EQ(currentToast(&window_), toast) << "held while the pointer rests on it";
    QTest::mouseMove(&window_, QPoint(20, window_.height() - 20));
    // 700 ms lies inside the new 1500 ms, so the toast must not go as soon as the pointer leaves;
    // the last wait leaves room for the rest and the fade.
    QTest::qWait(700);
    EXPECT_EQ(currentToast(&window_), toast) << "the full time starts again on leaving";
    EXPECT_TRUE(waitUntil([this] { return currentToast(&window_) == nullptr; }, 5000));
}

}  // namespace
}  // namespace pelto
