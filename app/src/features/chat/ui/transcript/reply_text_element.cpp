#include "features/chat/ui/transcript/reply_text_element.h"

#include "features/chat/ui/message/reply_markdown.h"

namespace pelto {

std::unique_ptr<PaintedElement> makeReplyTextElement(const QString &markdown,
                                                     std::unique_ptr<PaintedElement> previous) {
    // Streaming hands the same element the longer text, so only the reply's last block is built again.
    if (auto *reply = dynamic_cast<ReplyMarkdown *>(previous.get())) {
        reply->setText(markdown);
        return previous;
    }
    return std::make_unique<ReplyMarkdown>(markdown);
}

}  // namespace pelto
