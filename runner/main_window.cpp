#include "main_window.h"

namespace runner {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Pelto"));
    resize(1280, 820);
    setMinimumSize(640, 420);
}

void MainWindow::setRootView(QWidget *view) { setCentralWidget(view); }

}  // namespace runner
