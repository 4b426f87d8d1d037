#include <QApplication>
#include <QIcon>
#include <QLabel>

#include "app_loader.h"
#include "main_window.h"

int main(int argc, char **argv) {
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
