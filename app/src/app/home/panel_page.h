#pragma once
// A panel on a page of its own, over the whole home page: how a narrow window shows what a wide
// one puts in the inspector or under the chat. The panel fills the page; its own close, or
// Escape, takes the page away again.

#include <QPointer>
#include <QWidget>
#include <functional>

namespace pelto {

class PanelPage : public QWidget {
    Q_OBJECT
public:
    // `onPopped` runs once the page is gone, however it went.
    PanelPage(QWidget *host, std::function<void()> onPopped = {});
    ~PanelPage() override;

    void setView(QWidget *view);
    QWidget *view() const { return view_; }
    void pop();
    // Popped pages linger until the event loop deletes them.
    bool popped() const { return popped_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> view_;
    std::function<void()> onPopped_;
    bool popped_ = false;
};

}  // namespace pelto
