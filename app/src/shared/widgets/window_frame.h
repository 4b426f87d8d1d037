#pragma once
// The outermost wrapper of the app's content. The runner keeps the window hidden until the app has
// built its first screen, so the user never sees an empty or half-styled window; the frame asks for
// the window once the event loop runs with everything built. It also follows whether the window
// fills the screen, for the views below it.

#include <QWidget>

namespace pelto {

class WindowFrame : public QWidget {
    Q_OBJECT

public:
    // Lays `child` over the whole frame.
    explicit WindowFrame(QWidget *child, QWidget *parent = nullptr);
    ~WindowFrame() override;

    bool fillsScreen() const { return fillsScreen_; }
    // The nearest frame at or above `context`, or null.
    static WindowFrame *of(const QWidget *context);

signals:
    void fillsScreenChanged(bool fillsScreen);

private:
    void setFillsScreen(bool fillsScreen);

    bool fillsScreen_ = false;
    // A report from the runner is newer than the answer to the first question.
    bool reported_ = false;
};

// Whether the window of `context` fills the screen; false outside a frame.
bool windowFillsScreen(const QWidget *context);

}  // namespace pelto
