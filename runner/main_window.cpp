#include "main_window.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <cstdio>

namespace runner {

namespace {

QPointer<MainWindow> gCurrent;
MainWindow::FullScreenListener gFullScreenListener = nullptr;

constexpr int kShowAtTheLatestMs = 3000;

}  // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Pelto"));
    resize(1280, 820);
    setMinimumSize(480, 440);
    gCurrent = this;
    // The app shows the window once its first screen is built; this covers an app that never asks.
    QTimer::singleShot(kShowAtTheLatestMs, this, &MainWindow::reveal);
}

MainWindow::~MainWindow() = default;

void MainWindow::setRootView(QWidget *view) { setCentralWidget(view); }

void MainWindow::reveal() {
    if (isVisible())
        return;
    // A start-up timing run ends with the first frame on screen; the platform may expose the window
    // while it is being shown, so the filter goes on first.
    if (qEnvironmentVariableIsSet("PELTO_QUIT_AFTER_FIRST_FRAME")) {
        create();
        windowHandle()->installEventFilter(this);
    }
    show();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        // The window draws the exposed frame before the event loop turns again.
        QTimer::singleShot(0, [] {
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(0);
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::titleBarDoubleClicked() {
    if (isFullScreen())
        return;
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void MainWindow::setFullScreen(bool fullScreen) {
    if (isFullScreen() == fullScreen)
        return;
    // The maximised flag stays in the state under full screen, so leaving it comes back maximised.
    setWindowState(fullScreen ? windowState() | Qt::WindowFullScreen : windowState() & ~Qt::WindowFullScreen);
}

MainWindow *MainWindow::current() { return gCurrent; }

void MainWindow::setFullScreenListener(FullScreenListener listener) { gFullScreenListener = listener; }

void MainWindow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::WindowStateChange) {
        const bool was = static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowFullScreen;
        if (was != isFullScreen() && gFullScreenListener)
            gFullScreenListener(isFullScreen());
    }
    QMainWindow::changeEvent(event);
}

MainWindow::Attachments MainWindow::clipboardAttachments() {
    Attachments attachments;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return attachments;
    // Only file addresses count: a copied web address is text to paste, not an attachment.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            attachments.paths.append(url.toLocalFile());
    if (!attachments.paths.isEmpty())
        return attachments;
    if (data->hasFormat(QStringLiteral("image/png"))) {
        attachments.png = data->data(QStringLiteral("image/png"));
        return attachments;
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QBuffer png(&attachments.png);
        if (image.isNull() || !png.open(QIODevice::WriteOnly) || !image.save(&png, "PNG"))
            attachments.png.clear();
    }
    return attachments;
}

}  // namespace runner
