#pragma once

#include <QScrollArea>

namespace pelto {

// Places a child a little above the middle of a scrolling area (alignment 0, -0.3) with 24 of
// space on every side; when the child is taller than the space, its end shows first.
class RaisedCenter : public QScrollArea {
    Q_OBJECT
public:
    explicit RaisedCenter(QWidget *child, QWidget *parent = nullptr);

    // The child's top inside an area of `available` height for a child of `childHeight`.
    static int childTop(int available, int childHeight);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrange();

    QWidget *page_;
    QWidget *child_;
};

}  // namespace pelto
