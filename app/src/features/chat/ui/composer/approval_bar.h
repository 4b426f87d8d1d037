#pragma once
// The amber bar above the message box while the chat waits for the user's answer to a tool call:
// what waits, a one-line summary with its risk, and the two answers. The wider answers live on
// the call's card in the transcript.

#include <QWidget>
#include <functional>
#include <optional>

#include "agent/runtime/tool_permissions.h"
#include "shared/theme/app_theme.h"

class QLabel;
class QPushButton;

namespace pelto {

class ToolRiskTag;

class ApprovalBar : public QWidget {
    Q_OBJECT
public:
    // Below this width the buttons go under the text.
    static constexpr int kRowWidth = 480;

    struct Inputs {
        std::function<void()> onAllow;
        std::function<void()> onDecline;
        std::optional<QString> detail;
        std::optional<runtime::ToolRisk> risk;
        std::optional<runtime::ToolUndo> undo;
        std::optional<QString> allowLabel;
        std::optional<QString> declineLabel;
    };

    explicit ApprovalBar(Inputs inputs, QWidget *parent = nullptr);

    QPushButton *allowButton() const { return allow_; }
    QPushButton *declineButton() const { return decline_; }
    QLabel *detailLabel() const { return detail_; }
    ToolRiskTag *riskTag() const { return riskTag_; }
    // Whether the buttons sit on their own line.
    bool stacked() const { return width() < kRowWidth; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The amber of a waiting approval.
    static QColor approvalColour(const AppColorScheme &scheme);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int textWidthFor(int width) const;
    int columnHeight(int textWidth) const;
    int buttonsWidth() const;
    void place();

    Inputs inputs_;
    QLabel *title_;
    QLabel *detail_;
    ToolRiskTag *riskTag_ = nullptr;
    QPushButton *decline_;
    QPushButton *allow_;
};

}  // namespace pelto
