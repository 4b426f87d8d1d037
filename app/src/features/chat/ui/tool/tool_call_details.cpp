#include "features/chat/ui/tool/tool_call_details.h"

#include <QPainter>

#include "shared/theme/app_theme.h"

namespace pelto {

ToolCallDetails::ToolCallDetails(std::unique_ptr<PaintedElement> child, bool rule, int padX, int padY)
    : child_(std::move(child)), rule_(rule), padX_(padX), padY_(padY) {
    child_->setHost(this);
}

int ToolCallDetails::heightForWidth(int width) {
    width_ = width;
    return child_->heightForWidth(std::max(1, width - 2 * padX_)) + 2 * padY_ + (rule_ ? 1 : 0);
}

void ToolCallDetails::paint(QPainter &painter, const QRect &clip) {
    if (rule_)
        painter.fillRect(QRect(0, 0, width_, 1), AppTheme::current().scheme().outlineVariant);
    painter.save();
    painter.translate(origin());
    child_->paint(painter, clip.translated(-origin()));
    painter.restore();
}

}  // namespace pelto
