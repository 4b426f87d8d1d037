#pragma once

#include <QStringList>
#include <QWidget>

class QPushButton;

namespace pelto {

// A segmented button: side-by-side segments of which exactly one is selected. For the keyboard it is
// one Tab stop, the selected segment; the arrow keys (and Home and End) select the segment before
// or after it, as a group of radio buttons does.
class SegmentedButtons : public QWidget {
    Q_OBJECT
public:
    SegmentedButtons(const QStringList &labels, int current, QWidget *parent = nullptr);

    int current() const { return current_; }
    void setCurrent(int index);
    QPushButton *segment(int index) const { return segments_.value(index); }
    int count() const { return int(segments_.size()); }

signals:
    void currentChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void select(int index, bool byKey);

    QList<QPushButton *> segments_;
    int current_ = -1;
};

}  // namespace pelto
