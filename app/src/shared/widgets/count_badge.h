#pragma once

#include <QWidget>

namespace pelto {

// A count beside a list row: label-small figures on a surfaceContainerHighest continuous(6) chip.
class CountBadge : public QWidget {
    Q_OBJECT
public:
    explicit CountBadge(int count, QWidget *parent = nullptr);
    void setCount(int count);
    int count() const { return count_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int count_;
};

}  // namespace pelto
