#pragma once

#include "shared/widgets/content_unavailable.h"

namespace pelto {

// The empty state of an inspector panel: compact, untinted and without actions.
class InspectorEmptyState : public ContentUnavailable {
    Q_OBJECT
public:
    InspectorEmptyState(char16_t icon, const QString &title, const QString &message, QWidget *parent = nullptr)
        : ContentUnavailable(icon, title, message, {}, false, true, parent) {}
};

}  // namespace pelto
