// The peer of the start-up benchmark: a bare Qt window of the app's size that ends the process once
// its first frame is on screen, the way `pelto` does with PELTO_QUIT_AFTER_FIRST_FRAME.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

namespace {

class FirstFrame : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            QTimer::singleShot(0, [] { std::_Exit(0); });
        return false;
    }
};

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(1280, 820);
    window.winId();  // makes the platform window, so the filter is on before the first expose
    FirstFrame firstFrame;
    window.windowHandle()->installEventFilter(&firstFrame);
    window.show();
    return app.exec();
}
