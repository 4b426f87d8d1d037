#pragma once

#include <QMainWindow>

namespace runner {

// The program's one window; it keeps the desktop's own title bar.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    void setRootView(QWidget *view);
};

}  // namespace runner
