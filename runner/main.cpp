#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <malloc.h>

#include "app_loader.h"
#include "main_window.h"

int main(int argc, char **argv) {
    // The threads that read a long chat allocate from arenas of their own, which the C library
    // grows a page at a time, each step waiting on the process's memory-map lock, so the threads
    // queue behind one another. Growing 16 MB at a time lets them run apart; pages never touched
    // take no memory, and up to that much freed memory stays with an arena for its next use.
    mallopt(M_TOP_PAD, 16 << 20);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelto"));
    QApplication::setOrganizationDomain(QStringLiteral("velmarka.com"));
    QApplication::setDesktopFileName(QStringLiteral("com.velmarka.pelto"));
    // The App library sets its own drawn icon once it loads; this copy covers a failed load.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pelto/pelto_icon.png")));

    // Hidden until the app has built its first screen and asks for it.
    runner::MainWindow window;
    QString error;
    QWidget *root = runner::AppLoader::loadRootView(&window, &error);
    if (!root) {
        qCritical("%s", qPrintable(error));
        auto *label = new QLabel(error, &window);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        root = label;
        window.reveal();
    }
    window.setRootView(root);
    return app.exec();
}
