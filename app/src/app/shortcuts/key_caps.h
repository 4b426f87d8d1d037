#pragma once

#include <QStringList>
#include <QWidget>

namespace pelto {

// A key combination drawn as caps: one small outlined box per key, at least 24 wide, 4 apart.
class KeyCaps : public QWidget {
    Q_OBJECT
public:
    explicit KeyCaps(QStringList labels, QWidget *parent = nullptr);

    const QStringList &labels() const { return labels_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal capWidth(const QString &label) const;
    QFont font() const;

    QStringList labels_;
};

}  // namespace pelto
