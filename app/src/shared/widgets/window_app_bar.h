#pragma once

#include <QColor>
#include <QList>
#include <optional>

#include "shared/widgets/window_drag_area.h"

class QHBoxLayout;

namespace pelto {

class IconButton;

// The 52 px header of a page that fills the window: leading icon buttons or a back button, the title
// at the start, actions at the end. Its empty parts drag the window. The title can line up with the
// page's content below by naming where it starts.
class WindowAppBar : public WindowDragArea {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;

    explicit WindowAppBar(QWidget *title, QWidget *parent = nullptr);

    // None leaves the bar transparent.
    void setBackgroundColor(const QColor &color);
    // Icon buttons at the left, in place of the back button.
    void setLeading(const QList<QWidget *> &buttons);
    void setActions(const QList<QWidget *> &actions);
    // Whether the page can be left: shows the back button when there is no leading part.
    void setCanGoBack(bool canGoBack);
    // Where the title should begin, from the bar's left edge; it begins later where the inset, the
    // leading part and the standard gap need more room.
    void setTitleStart(std::optional<int> x);

    // Where the title begins now, from the bar's left edge.
    int titleX() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, kHeight}; }

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();

    QHBoxLayout *row_;
    QWidget *title_;
    IconButton *back_;
    QList<QWidget *> leading_;
    QList<QWidget *> actions_;
    QColor background_;
    std::optional<int> titleStart_;
    bool canGoBack_ = false;
};

}  // namespace pelto
