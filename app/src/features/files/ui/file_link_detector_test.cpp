// The file-link detector on a plain widget, with a lookup that counts its calls: a Ctrl press asks
// for the word under the pointer once, however far the key rises from the focus.
#include "features/files/ui/file_link_detector.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <atomic>
#include <gtest/gtest.h>

#include "testing/wait.h"

namespace pelto {
namespace {

using testing_support::waitUntil;

TEST(FileLinkDetector, ACtrlPressAsksForTheWordOnceHoweverFarTheKeyRises) {
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *content = new QWidget;
    content->setMinimumSize(300, 100);
    content->setMouseTracking(true);
    // Buttons take no Ctrl key, so its press rises from the focus through the widgets above it.
    auto *inner = new QWidget;
    auto *innerColumn = new QVBoxLayout(inner);
    auto *button = new QPushButton(QStringLiteral("Focus"));
    innerColumn->addWidget(button);
    column->addWidget(content);
    column->addWidget(inner);
    const QString text = QStringLiteral("see src/app.c here");
    const auto textAt = [&text](QPoint) -> std::optional<TextAtPoint> {
        TextAtPoint found;
        found.text = text;
        found.offset = text.indexOf(u"app");
        found.boxes = [](qsizetype, qsizetype) { return std::vector<QRectF>{QRectF(0, 0, 300, 100)}; };
        return found;
    };
    std::atomic<int> asked = 0;
    const auto resolver = [&asked](const QString &word) -> std::optional<QString> {
        ++asked;
        return word == u"src/app.c" ? std::optional(QStringLiteral("/project/src/app.c")) : std::nullopt;
    };
    FileLinkDetector links(content, textAt, resolver, [](const QString &) {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    button->setFocus();
    // The pointer comes over the content, as the window system tells it.
    const QPoint over(150, 50);
    QMouseEvent move(QEvent::MouseMove, over, content->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(content, &move);

    // Ctrl goes down twice, each time one event that the button leaves to the widgets above it.
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QApplication::sendEvent(button, &down);
        ASSERT_TRUE(waitUntil([&] { return asked == press; }, 5000));
        QTest::qWait(100);
        EXPECT_EQ(asked, press) << "one lookup a press";
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(button, &up);
    }
}

}  // namespace
}  // namespace pelto
