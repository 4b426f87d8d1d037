// Stands in for the App library in the runner's tests: it drives the runner's window entry points
// through the app's own bridge, prints one line of JSON with what it saw, and quits. PELTO_PROBE names
// what to drive: "clipboard", "window" or "fallback".

#include "shared/platform/native_window.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <qcoro/qcorotimer.h>

namespace {

using pelto::NativeWindow;
using namespace std::chrono_literals;

void finish(const QJsonObject &seen) {
    std::fputs(QJsonDocument(seen).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

QCoro::Task<void> clipboard() {
    co_await NativeWindow::show();
    const NativeWindow::ClipboardAttachments attachments = co_await NativeWindow::clipboardAttachments();
    QJsonObject seen;
    seen[QStringLiteral("paths")] =
        attachments.paths ? QJsonValue(QJsonArray::fromStringList(*attachments.paths)) : QJsonValue();
    seen[QStringLiteral("png")] =
        attachments.png ? QJsonValue(QString::fromLatin1(attachments.png->toBase64())) : QJsonValue();
    finish(seen);
}

QCoro::Task<void> window(QWidget *root) {
    QWidget *main = root->window();
    QJsonObject seen;
    seen[QStringLiteral("hiddenBeforeShow")] = !main->isVisible();
    co_await NativeWindow::show();
    seen[QStringLiteral("shownAfterShow")] = main->isVisible();
    seen[QStringLiteral("minimum")] = QJsonArray{main->minimumWidth(), main->minimumHeight()};

    auto heard = std::make_shared<QJsonArray>();
    NativeWindow::listen([heard](bool full) { heard->append(full); });
    QJsonArray fullScreen;
    fullScreen.append(co_await NativeWindow::isFullScreen());
    co_await NativeWindow::enterFullScreen();
    fullScreen.append(co_await NativeWindow::isFullScreen());
    co_await NativeWindow::enterFullScreen();
    fullScreen.append(co_await NativeWindow::isFullScreen());
    co_await NativeWindow::exitFullScreen();
    fullScreen.append(co_await NativeWindow::isFullScreen());
    co_await NativeWindow::exitFullScreen();
    seen[QStringLiteral("fullScreen")] = fullScreen;

    QJsonArray maximised;
    co_await NativeWindow::titleBarDoubleClicked();
    maximised.append(main->isMaximized());
    co_await NativeWindow::titleBarDoubleClicked();
    maximised.append(main->isMaximized());
    seen[QStringLiteral("maximised")] = maximised;

    // The listener's calls reach the UI thread a turn later.
    co_await QCoro::sleepFor(100ms);
    seen[QStringLiteral("heard")] = *heard;
    finish(seen);
}

QCoro::Task<void> fallback(QWidget *root) {
    QWidget *main = root->window();
    QJsonObject seen;
    co_await QCoro::sleepFor(2500ms);
    seen[QStringLiteral("shownAt2500ms")] = main->isVisible();
    co_await QCoro::sleepFor(1000ms);
    seen[QStringLiteral("shownAt3500ms")] = main->isVisible();
    finish(seen);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) QWidget *pelto_app_main(QWidget *parent) {
    auto *root = new QWidget(parent);
    QTimer::singleShot(0, root, [root] {
        const QString probe = qEnvironmentVariable("PELTO_PROBE");
        if (probe == QLatin1String("clipboard"))
            clipboard();
        else if (probe == QLatin1String("window"))
            window(root);
        else
            fallback(root);
    });
    return root;
}
