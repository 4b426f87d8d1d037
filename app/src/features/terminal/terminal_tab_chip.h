#pragma once
// One tab of the terminal panel's strip: an icon (a shell, or the model's command), the label, and
// a close button shown on the active chip and under the pointer. A click selects the tab, a middle
// click closes it.

#include <QWidget>
#include <functional>
#include <memory>

namespace pelto {

class IconButton;
class TerminalTab;

class TerminalTabChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLabelWidth = 180;

    TerminalTabChip(std::shared_ptr<TerminalTab> tab, bool active, QString closeKeysHint, QWidget *parent = nullptr);

    // The label as the chip shows it before eliding: title or folder name, and the exit code.
    static QString labelOf(const TerminalTab &tab);

    QSize sizeHint() const override;

signals:
    void selectRequested(int id);
    void closeRequested(int id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    std::shared_ptr<TerminalTab> tab_;
    bool active_;
    bool hovered_ = false;
    QString closeKeysHint_;
    IconButton *close_;
};

}  // namespace pelto
