#pragma once
// Marks the views hosted under the inspector's tab bar. Panels ask it so they leave out their own
// header's close button, which the tab bar offers, and take a lower header.

class QWidget;

namespace pelto {

class InspectorScope {
public:
    static void mark(QWidget *host, bool hosted = true);
    // True when `context` lies inside a marked host.
    static bool of(const QWidget *context);
};

// The height of a panel's own header row: 44 under the tab bar, else `regular`.
int panelHeaderHeight(const QWidget *context, int regular = 52);

}  // namespace pelto
