#pragma once
// Turns the inline content of a reply's paragraph, heading, list item or table cell into a text
// document that Qt lays out and paints: emphasis, links, inline code, formulas and images as
// character formats and inline pictures. A formula or picture that is not drawn yet shows as its
// source; the block builds its text again when the drawing arrives, so no document is ever
// changed while it is on screen.

#include <QImage>
#include <QString>
#include <QTextDocument>
#include <QTextFormat>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/chat/ui/message/reply_markdown_style_sheet.h"
#include "shared/markdown/markdown_node.h"
#include "shared/rendering/highlight_node.h"
#include "shared/rendering/math_image.h"

namespace pelto {

// What an inline picture stands for in copied text: a formula's source, an image's alternative text.
inline constexpr int kReplySourceProperty = QTextFormat::UserProperty + 1;
// Links to a web image that loads only when clicked carry this scheme.
inline const QString kLoadImageScheme = QStringLiteral("pelto-load-image");

struct ReplyTextAssets {
    // The drawn formula for a math element, or none while it is not drawn (or cannot be).
    std::function<std::optional<MathImage>(const MarkdownNode &math, const QFont &font, const QColor &color)> math;
    // The decoded picture for an image address, or none while there is none.
    std::function<std::optional<QImage>(const QString &address)> image;
    // Whether the address is one the reply fetches only when the user asks.
    std::function<bool(const QString &address)> waitsForClick;
    qreal devicePixelRatio = 1;
};

class ReplyTextBuilder {
public:
    ReplyTextBuilder(const ReplyMarkdownStyleSheet &sheet, const ReplyTextAssets &assets);

    // The inline children of `node` in `style`; `bold` for table heads.
    std::unique_ptr<QTextDocument> text(const std::vector<MarkdownNode> &inlines, const ReplyTextStyle &style,
                                        bool bold = false, Qt::Alignment alignment = Qt::AlignLeft) const;
    // Code in the code font, in the theme's syntax colours when highlighted.
    std::unique_ptr<QTextDocument> code(const QString &code, const HighlightNodes *highlighted, bool dark,
                                        bool wrap) const;
    // A display formula centred on its own line, or its source when it is not drawn.
    std::unique_ptr<QTextDocument> mathBlock(const MarkdownNode &math) const;

private:
    class Writer;
    const ReplyMarkdownStyleSheet &sheet_;
    const ReplyTextAssets &assets_;
};

// Characters [start, end) of a document as copied: inline pictures as their source.
QString replyDocumentText(const QTextDocument &document, int start, int end);

}  // namespace pelto
