#pragma once
// A strip at the top or bottom of the transcript that fades rows into the surface. It takes no
// pointer input, so the rows under it stay clickable.

#include <QWidget>

namespace pelto {

class EdgeFade : public QWidget {
    Q_OBJECT
public:
    EdgeFade(bool top, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool top_;
};

}  // namespace pelto
