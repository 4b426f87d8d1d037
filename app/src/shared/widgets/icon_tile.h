#pragma once

#include <QWidget>

namespace pelto {

// A 36 by 36 continuous(10) tile with an 18 px glyph; highlighted tiles take the primary colour.
class IconTile : public QWidget {
    Q_OBJECT
public:
    IconTile(char16_t icon, bool highlighted = false, QWidget *parent = nullptr);
    void setHighlighted(bool highlighted);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t icon_;
    bool highlighted_;
};

}  // namespace pelto
