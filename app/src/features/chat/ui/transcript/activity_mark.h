#pragma once
// What the agent is doing, at a glance: the app's mark animated in one of four looks. Each look
// stands still under reduced motion.

#include <QRectF>
#include <chrono>

class QPainter;

namespace pelto {

class ThemeData;

enum class AgentActivity { thinking, working, waiting, retrying };

class ActivityMark {
public:
    // Paints the mark of `activity` at `elapsed` into the square `rect`; `still` draws the look at rest.
    static void paint(QPainter &painter, const QRectF &rect, AgentActivity activity,
                      std::chrono::duration<double> elapsed, bool still, const ThemeData &theme);
    // 0 at the start of each period, 1 in its middle.
    static double breath(std::chrono::duration<double> elapsed, double periodSeconds);
};

}  // namespace pelto
