#pragma once

#include <QColor>
#include <optional>

#include "shared/widgets/window_header.h"

namespace pelto {

// The header of a page that fills the window: leading icon buttons or a back button, the title at
// the start, actions at the end. Its empty parts drag the window. The title can line up with the
// page's content below by naming where it starts.
class WindowAppBar : public WindowHeader {
    Q_OBJECT
public:
    explicit WindowAppBar(QWidget *title, QWidget *parent = nullptr);

    // None leaves the bar transparent.
    void setBackgroundColor(const QColor &color);
    // Icon buttons at the left, in place of the back button.
    void setLeading(const QList<QWidget *> &buttons);
    // Where the title should begin, from the bar's left edge; it begins later where the inset, the
    // leading part and the standard gap need more room.
    void setTitleStart(std::optional<int> x);

    // Where the title begins now, from the bar's left edge.
    int titleX() const;

protected:
    void relayout() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *title_;
    QList<QWidget *> leading_;
    QColor background_;
    std::optional<int> titleStart_;
};

}  // namespace pelto
