#include "features/chat/ui/transcript/reply_text_element.h"

#include "features/chat/ui/transcript/text_block_element.h"
#include "shared/theme/app_theme.h"

namespace pelto {

std::unique_ptr<PaintedElement> makeReplyTextElement(const QString &markdown,
                                                     std::unique_ptr<PaintedElement> previous) {
    if (auto *text = dynamic_cast<TextBlockElement *>(previous.get())) {
        text->setText(markdown);
        return previous;
    }
    const TextStyle &body = AppTheme::current().text(TextRole::bodyLarge);
    return std::make_unique<TextBlockElement>(TextBlockStyle{body.font, body.color, 1.5}, markdown);
}

}  // namespace pelto
