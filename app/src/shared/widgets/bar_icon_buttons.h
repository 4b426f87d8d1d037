#pragma once

#include <QWidget>

namespace pelto {

// The compact style of toolbar icon buttons: every icon button inside the child gets a fixed
// 36 by 36 size and no inner spacing.
class BarIconButtons : public QWidget {
    Q_OBJECT
public:
    explicit BarIconButtons(QWidget *child, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(QObject *root);
};

}  // namespace pelto
