// The app's keyboard focus ring, as the theme installs it for every window: around the control the
// keyboard reached, not around fields the user types in or large views, and gone at a click.

#include "shared/theme/app_theme.h"

#include <QApplication>
#include <QFocusFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace pelto {
namespace {

// Gives the widget that has the ring, or null. A focus frame that is hidden or follows no widget
// counts as no ring, so a frame kept for later use does not mislead the test.
QWidget *ringed(QWidget &window) {
    for (QFocusFrame *frame : window.findChildren<QFocusFrame *>())
        if (frame->isVisible() && frame->widget())
            return frame->widget();
    return nullptr;
}

TEST(AppFocusRing, TheKeyboardsControlIsRingedButNotAFieldOrALargeView) {
    AppTheme::install(AppTheme::light());
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *first = new QPushButton(QStringLiteral("Light"));
    auto *field = new QLineEdit;
    auto *list = new QListWidget;
    // 200 puts the list well over the 120 px limit, so its height decides the case.
    list->setMinimumHeight(200);
    auto *last = new QPushButton(QStringLiteral("Dark"));
    // Tab follows the order in which the widgets join the window. The casts give the list one
    // element type, which the loop needs.
    for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(field), static_cast<QWidget *>(list),
                       static_cast<QWidget *>(last)})
        column->addWidget(w);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The click puts the focus on the last button, so the next Tab wraps round to the first.
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(ringed(window), nullptr);

    QTest::keyClick(last, Qt::Key_Tab);
    // Checking the focus first separates a wrong Tab order from a missing ring.
    ASSERT_EQ(QApplication::focusWidget(), first);
    EXPECT_EQ(ringed(window), first);
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(ringed(window), nullptr) << "a field shows the focus with its own border";
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(ringed(window), nullptr) << "a view taller than 120 px gets no ring";
    QTest::keyClick(list, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), last);
    EXPECT_EQ(ringed(window), last);

    // This button had the ring when Tab reached it, so the way the focus arrived makes the
    // difference, not the control.
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_EQ(ringed(window), nullptr) << "a click ends keyboard navigation";
}

}  // namespace
}  // namespace pelto
