#pragma once
// The inspector's tab bar: the open panel's name, a tab button for as many panels as fit, and a
// "More" menu with the rest and the command that hides the inspector. The arrow keys, Home and End
// move between all panels, also those in the menu, and the tab of the panel just opened takes the
// focus once the bar is built again.

#include <QAbstractButton>
#include <functional>
#include <optional>
#include <vector>

#include "app/home/inspector_items.h"
#include "shared/widgets/window_drag_area.h"

class QMenu;
class QVariantAnimation;
class QHBoxLayout;

namespace pelto {

class IconButton;

// One 32 by 32 tab: the panel's glyph, tinted with a soft fill while open.
class InspectorTabButton : public QAbstractButton {
    Q_OBJECT
public:
    InspectorTabButton(const PanelItem &item, QWidget *parent = nullptr);
    bool isOpen() const { return open_; }
    // How far the open fill has come in: 1 open, 0 closed, between while it fades.
    qreal fill() const { return fill_; }
    QSize sizeHint() const override { return QSize(32, 32); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    char16_t glyph_;
    bool open_;
    bool hovered_ = false;
    qreal fill_ = 0;
    QVariantAnimation *fade_ = nullptr;
};

class InspectorBar : public WindowDragArea {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;

    InspectorBar(std::vector<PanelItem> items, std::function<void()> onClose, QWidget *parent = nullptr);

    // The panels that have a tab button now, in the order drawn, and those in the menu.
    const InspectorTabFit &fit() const { return fit_; }
    QString label() const;
    // The "More" menu's entries as they would open now (for checks).
    QMenu *buildMenu();
    InspectorTabButton *tabFor(InspectorPanel panel) const;

    // One panel for the whole app: the tab of the panel an arrow key just opened takes the focus.
    static std::optional<InspectorPanel> pendingFocus;
    // The panel whose tab was drawn open last. The bar is built anew for every change, so a tab
    // fades its fill in (or out) when it differs from what the bar before it showed.
    static std::optional<InspectorPanel> lastOpen;

    QSize sizeHint() const override { return QSize(340, kHeight); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildTabs();
    bool moveByKey(int key);

    std::vector<PanelItem> items_;
    std::function<void()> onClose_;
    InspectorTabFit fit_;
    QWidget *label_;
    QString labelText_;
    QWidget *tabs_;
    QHBoxLayout *tabRow_;
    IconButton *more_;
    std::vector<InspectorTabButton *> buttons_;
    int fittedWidth_ = -1;
};

}  // namespace pelto
