#pragma once
// The risk of a tool call in one pill (only reads, changes this computer, reaches outside), and
// after it whether a restore can put the change back.

#include <QWidget>

#include "agent/runtime/tool_permissions.h"

class QLabel;

namespace pelto {

class ToolRiskTag : public QWidget {
    Q_OBJECT
public:
    ToolRiskTag(runtime::ToolRisk risk, std::optional<runtime::ToolUndo> undo, QWidget *parent = nullptr);

    QString riskText() const;
    // Empty when there is no note.
    QString undoText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Colours {
        QColor ink, fill;
    };
    Colours colours() const;
    char16_t riskIcon() const;
    char16_t undoIcon() const;
    QSize pillSize() const;

    runtime::ToolRisk risk_;
    std::optional<runtime::ToolUndo> undo_;
};

}  // namespace pelto
