#include <QApplication>
#include <QLabel>

#include "app_loader.h"
#include "main_window.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelto"));
    QApplication::setOrganizationDomain(QStringLiteral("velmarka.com"));
    QApplication::setDesktopFileName(QStringLiteral("com.velmarka.pelto"));

    runner::MainWindow window;
    QString error;
    QWidget *root = runner::AppLoader::loadRootView(&window, &error);
    if (!root) {
        qCritical("%s", qPrintable(error));
        auto *label = new QLabel(error, &window);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        root = label;
    }
    window.setRootView(root);
    window.show();
    return app.exec();
}
