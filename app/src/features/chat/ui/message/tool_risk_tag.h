#pragma once
// The risk of a tool call in one pill (only reads, changes this computer, reaches outside), and
// after it whether a restore can put the change back. The pill is drawn by a plain value, so the
// approval bar's widget and the call's painted card show the same thing.

#include <QWidget>

#include "agent/runtime/tool_permissions.h"

namespace pelto {

class ToolRiskPill {
public:
    ToolRiskPill(runtime::ToolRisk risk, std::optional<runtime::ToolUndo> undo) : risk_(risk), undo_(undo) {}

    QString riskText() const;
    // Empty when there is no note.
    QString undoText() const;
    // The pill and its note on one line.
    QSize size() const;
    QSize pillSize() const;
    // In `width`: on one line when both fit, else the note on a line of its own under the pill.
    bool noteWraps(int width) const;
    QSize sizeFor(int width) const;
    // Paints at the painter's origin laid out for `width`, a note too long even for its own line
    // elided.
    void paint(QPainter &painter, int width) const;

private:
    struct Colours {
        QColor ink, fill;
    };
    Colours colours() const;
    char16_t riskIcon() const;
    char16_t undoIcon() const;

    runtime::ToolRisk risk_;
    std::optional<runtime::ToolUndo> undo_;
};

class ToolRiskTag : public QWidget {
    Q_OBJECT
public:
    ToolRiskTag(runtime::ToolRisk risk, std::optional<runtime::ToolUndo> undo, QWidget *parent = nullptr);

    QString riskText() const { return pill_.riskText(); }
    QString undoText() const { return pill_.undoText(); }

    QSize sizeHint() const override { return pill_.size(); }
    QSize minimumSizeHint() const override { return pill_.pillSize(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return pill_.sizeFor(width).height(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ToolRiskPill pill_;
};

}  // namespace pelto
