#pragma once

#include <QLayout>

namespace pelto {

// Lays its items out in rows that wrap at the available width, each row centred, with fixed gaps
// between items and between rows.
class CentredFlowLayout : public QLayout {
public:
    CentredFlowLayout(QWidget *parent, int spacing, int rowSpacing);
    ~CentredFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
    int spacing_, rowSpacing_;
};

}  // namespace pelto
