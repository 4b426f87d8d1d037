#pragma once
// The added and removed colours of every diff, count and change mark of the app, and the small
// "+added −removed" badge drawn in them.

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

class QPainter;

namespace pelto {

struct AppColorScheme;

struct DiffColors {
    QColor added;
    QColor removed;
};

DiffColors diffColors(const AppColorScheme &scheme);

// The badge: "+{added}" when something was added or nothing removed, then "−{removed}" (a minus
// sign, not a hyphen) when something was removed; the two 4 pixels apart.
class DiffCountsBadge {
public:
    DiffCountsBadge(qint64 added, qint64 removed);

    QString addedText() const;    // empty when not shown
    QString removedText() const;  // empty when not shown
    QSize size() const;
    // Paints with its top-left corner at the painter's origin.
    void paint(QPainter &painter) const;

private:
    QFont font() const;
    qint64 added_;
    qint64 removed_;
};

}  // namespace pelto
