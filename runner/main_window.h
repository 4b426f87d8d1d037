#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QStringList>

namespace runner {

// The program's one window; it keeps the desktop's own title bar. It stays hidden until the app asks
// for it after building its first screen, or 3 s after it was made at the latest, so the user never
// sees an empty window. The app reaches it through the `pelto_window_*` entry points.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // What the clipboard holds for pasting: file paths, or else an image as PNG; never both.
    struct Attachments {
        QStringList paths;
        QByteArray png;
    };
    using FullScreenListener = void (*)(bool fullScreen);

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void setRootView(QWidget *view);
    // Shows the window; later calls change nothing.
    void reveal();
    // Maximises the window, or restores a maximised one; nothing in full screen.
    void titleBarDoubleClicked();
    // Full screen as the window's state says, keeping whether it was maximised for the way back.
    void setFullScreen(bool fullScreen);

    // The main window once made, until it goes; every window entry point acts on it.
    static MainWindow *current();
    // Hears every change into and out of full screen; null stops it. The state at the time of the
    // call is not reported.
    static void setFullScreenListener(FullScreenListener listener);
    static Attachments clipboardAttachments();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

}  // namespace runner
