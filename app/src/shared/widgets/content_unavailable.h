#pragma once

#include <QScrollArea>
#include <optional>

namespace pelto {

// The empty and failure state of a screen: an icon in a circle, a title, a message and actions,
// centred and scrolling when it doesn't fit.
class ContentUnavailable : public QScrollArea {
    Q_OBJECT
public:
    ContentUnavailable(char16_t icon, std::optional<QString> title, const QString &message,
                       const QList<QWidget *> &actions = {}, bool tinted = false, bool compact = false,
                       QWidget *parent = nullptr);

    // The column that holds the parts (for layout checks).
    QWidget *column() const { return column_; }

private:
    QWidget *column_;
};

}  // namespace pelto
