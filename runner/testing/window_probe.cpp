// Stands in for the App library in the runner's tests: it drives the runner's window entry points
// through the app's own bridge, prints one line of JSON with what it saw, and quits. PELTO_PROBE names
// what to drive: "clipboard", "window" or "fallback".

#include "shared/platform/native_window.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <qcoro/qcorotimer.h>
#include <unistd.h>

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

// Milliseconds since the kernel started this process. The runner's own clock starts later, when it
// makes its window, and the probe's later still, once the library is loaded; on a busy machine those
// gaps alone can be half a second.
qint64 msSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the program's name, which is in parentheses and may hold spaces; the start
    // time, in clock ticks after boot, is the 22nd field of the whole line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const qint64 startTicks = fields.value(19).toLongLong();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - startTicks * 1000 / sysconf(_SC_CLK_TCK);
}

// Looks 2.5 s after the process started, which is before the runner's 3 s can have passed, and
// again 3.1 s after the probe started, which is after them.
QCoro::Task<void> fallback(QWidget *root) {
    QWidget *main = root->window();
    QJsonObject seen;
    const qint64 probeStart = msSinceProcessStart();
    seen[QStringLiteral("probeStartMs")] = probeStart;
    if (probeStart < 2400) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(2500 - probeStart));
        seen[QStringLiteral("shownAt2500ms")] = main->isVisible();
    }
    const qint64 second = std::max<qint64>(3500, probeStart + 3100) - msSinceProcessStart();
    co_await QCoro::sleepFor(std::chrono::milliseconds(std::max<qint64>(second, 0)));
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
