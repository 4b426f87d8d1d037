/*
 * Turns parsed markdown nodes and code into text documents, and reads the text of a document range
 * back. Text and formula blocks start from an empty document, set the block format and let a
 * Writer insert at its cursor, handing character formats down the node tree; code is inserted
 * directly, plain or as highlighted runs. Formulas and images come from the asset functions, with
 * readable text standing in when there is no picture. An inserted picture carries its source as a
 * property, which replyDocumentText puts in place of the picture.
 */
#include "features/chat/ui/message/reply_text_builder.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include "features/chat/ui/message/math_markdown.h"
#include "shared/rendering/syntax_theme.h"

namespace pelto {

namespace {

std::unique_ptr<QTextDocument> emptyDocument(const QFont &font) {
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setDefaultFont(font);
    document->setUndoRedoEnabled(false);
    QTextOption option = document->defaultTextOption();
    // Breaking inside a word as a last resort keeps a long address or identifier within the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    return document;
}

QTextBlockFormat blockFormat(qreal lineHeight, Qt::Alignment alignment) {
    QTextBlockFormat format;
    // Qt takes a proportional height in percent, so a factor of 1.5 becomes 150.
    format.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    format.setAlignment(alignment);
    return format;
}

// An inline picture sits on the text's baseline only when its centre line is where Qt puts a middle
// aligned object: half the x-height above the baseline. So the picture is padded above or below
// until its baseline lands there.
QImage baselinePadded(const QImage &image, qreal baseline, const QFont &font) {
    const qreal dpr = image.devicePixelRatio();
    const qreal height = image.height() / dpr;
    const qreal halfX = QFontMetricsF(font).xHeight() / 2;
    const qreal depth = height - baseline;
    // One side grows until above exceeds below by halfX. With an x-height of 8, a height of 20 and
    // a baseline at 14, halfX is 4 and depth 6; 14 - 6 = 8 is too much, so below becomes 10 and
    // the picture 24 high, with 4 transparent units at the bottom.
    qreal above = baseline, below = depth;
    if (above - below > halfX)
        below = above - halfX;
    else
        above = below + halfX;
    QImage padded(image.width(), qCeil((above + below) * dpr), QImage::Format_ARGB32_Premultiplied);
    // The ratio has to be set before the painter opens, since the offset passed to drawImage is in
    // logical units, not device pixels.
    padded.setDevicePixelRatio(dpr);
    padded.fill(Qt::transparent);
    QPainter painter(&padded);
    painter.drawImage(QPointF(0, above - baseline), image);
    return padded;
}

}  // namespace

// Writes nodes into one document at a cursor that moves on with each insertion. It keeps
// references to the builder and the document, so both must outlive it.
class ReplyTextBuilder::Writer {
public:
    Writer(const ReplyTextBuilder &builder, QTextDocument &document)
        : builder_(builder), document_(document), cursor_(&document) {}

    void write(const std::vector<MarkdownNode> &nodes, const QTextCharFormat &format) {
        for (const MarkdownNode &node : nodes)
            write(node, format);
    }

    void write(const MarkdownNode &node, const QTextCharFormat &format) {
        const ReplyMarkdownStyleSheet &sheet = builder_.sheet_;
        if (node.kind == MarkdownNode::Kind::text) {
            QString text = node.text;
            text.replace(u'\n', u' ');  // a soft line break reads as a space
            cursor_.insertText(text, format);
            return;
        }
        // Raw HTML shows as its own source characters, because insertText does not interpret
        // markup.
        if (node.kind == MarkdownNode::Kind::html) {
            cursor_.insertText(node.text, format);
            return;
        }
        // Styles nest through this copy: it is changed for the children alone, so the siblings
        // that follow keep the outer format. Code inside strong inside em ends up with all three.
        // A node with an unlisted name passes the format on unchanged.
        QTextCharFormat inner = format;
        if (node.name == u"em") {
            inner.setFontItalic(true);
        } else if (node.name == u"strong") {
            inner.setFontWeight(sheet.strongWeight);
        } else if (node.name == u"del") {
            inner.setFontStrikeOut(true);
        } else if (node.name == u"code") {
            inner.setFontFamilies(monospaceFamilies());
            // The surrounding point size goes first, so that it does not compete with a size the
            // code font may give in pixels.
            inner.clearProperty(QTextFormat::FontPointSize);
            QFont font = sheet.inlineCode;
            // The surrounding weight is carried over, so code inside strong text stays bold.
            font.setWeight(QFont::Weight(format.fontWeight() > 0 ? format.fontWeight() : QFont::Normal));
            inner.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
            inner.setForeground(sheet.inlineCodeColor);
            inner.setBackground(sheet.inlineCodeBackground);
        } else if (node.name == u"a") {
            inner.setAnchor(true);
            inner.setAnchorHref(node.attribute(u"href"));
            inner.setForeground(sheet.link);
            inner.setFontUnderline(true);
            inner.setUnderlineColor(sheet.linkUnderline);
        } else if (node.name == u"br") {
            // A line separator breaks the line within the same block, so the paragraph keeps one
            // block format; replyDocumentText turns it back into a line break.
            cursor_.insertText(QString(QChar::LineSeparator), format);
            return;
        } else if (node.name == u"math-inline") {
            writeMath(node, format);
            return;
        } else if (node.name == u"img") {
            writeImage(node, format);
            return;
        } else if (node.name == u"input") {
            cursor_.insertText(node.hasAttribute(u"checked") ? QStringLiteral("☑ ") : QStringLiteral("☐ "), format);
            return;
        }
        write(node.children, inner);
    }

    void writeMath(const MarkdownNode &node, const QTextCharFormat &format) {
        const MathText math = mathOf(node);
        const QFont font = format.font();
        const QColor color = format.foreground().color();
        // An unset function and one that returns no picture end the same way, in the source text
        // below.
        std::optional<MathImage> image =
            builder_.assets_.math ? builder_.assets_.math(node, font, color) : std::nullopt;
        if (!image) {
            // The source stands in: what the formula says stays readable while it is drawn, and
            // for good when it cannot be.
            QTextCharFormat source = format;
            source.setFontFamilies(monospaceFamilies());
            source.setProperty(kReplySourceProperty, math.source);
            cursor_.insertText(math.source, source);
            return;
        }
        insertPicture(baselinePadded(image->image, image->baseline, font), math.source, format);
    }

    void writeImage(const MarkdownNode &node, const QTextCharFormat &format) {
        const QString address = node.attribute(u"src");
        QString alt = node.plainText();
        if (alt.isEmpty())
            alt = node.attribute(u"title");
        const ReplyTextAssets &assets = builder_.assets_;
        if (std::optional<QImage> image = assets.image ? assets.image(address) : std::nullopt) {
            insertPicture(*image, alt, format);
            return;
        }
        QTextCharFormat placeholder = format;
        placeholder.setForeground(builder_.sheet_.link);
        // The scheme in front of the address sets this anchor apart from a link written in the
        // reply.
        if (assets.waitsForClick && assets.waitsForClick(address)) {
            placeholder.setAnchor(true);
            placeholder.setAnchorHref(kLoadImageScheme + u':' + address);
            placeholder.setFontUnderline(true);
            placeholder.setUnderlineColor(builder_.sheet_.linkUnderline);
        }
        placeholder.setProperty(kReplySourceProperty, alt);
        cursor_.insertText(QStringLiteral("🖼 ") + (alt.isEmpty() ? address : alt), placeholder);
    }

    void insertPicture(const QImage &image, const QString &source, const QTextCharFormat &format) {
        // The counter keeps names apart within the document (picture:1, picture:2); with a shared
        // name the later image would replace the earlier one.
        const QString name = QStringLiteral("picture:%1").arg(++pictures_);
        document_.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat picture;
        // The surrounding format is merged first, so a picture inside a link keeps its anchor, and
        // the picture's own settings then go on top.
        picture.merge(format);
        picture.setName(name);
        const qreal dpr = image.devicePixelRatio();
        // Sizes are logical: 200 pixels at a ratio of 2 give a width of 100.
        picture.setWidth(image.width() / dpr);
        picture.setHeight(image.height() / dpr);
        picture.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        picture.setProperty(kReplySourceProperty, source);
        cursor_.insertImage(picture);
    }

    QTextCursor &cursor() { return cursor_; }

private:
    const ReplyTextBuilder &builder_;
    QTextDocument &document_;
    QTextCursor cursor_;
    int pictures_ = 0;
};

ReplyTextBuilder::ReplyTextBuilder(const ReplyMarkdownStyleSheet &sheet, const ReplyTextAssets &assets)
    : sheet_(sheet), assets_(assets) {}

std::unique_ptr<QTextDocument> ReplyTextBuilder::text(const std::vector<MarkdownNode> &inlines,
                                                      const ReplyTextStyle &style, bool bold,
                                                      Qt::Alignment alignment) const {
    auto document = emptyDocument(style.font);
    QTextCharFormat format;
    format.setFont(style.font);
    format.setForeground(style.color);
    if (bold)
        format.setFontWeight(sheet_.strongWeight);
    Writer writer(*this, *document);
    writer.cursor().setBlockFormat(blockFormat(style.lineHeight, alignment));
    // The block's own character format gives a paragraph without text the right font and height
    // too.
    writer.cursor().setBlockCharFormat(format);
    writer.write(inlines, format);
    return document;
}

std::unique_ptr<QTextDocument> ReplyTextBuilder::code(const QString &code, const HighlightNodes *highlighted, bool dark,
                                                      bool wrap) const {
    auto document = emptyDocument(sheet_.codeFont);
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    document->setDefaultTextOption(option);
    QTextCharFormat format;
    format.setFont(sheet_.codeFont);
    format.setForeground(sheet_.codeColor);
    QTextCursor cursor(document.get());
    cursor.setBlockFormat(blockFormat(sheet_.codeLineHeight, Qt::AlignLeft));
    cursor.setBlockCharFormat(format);
    if (!highlighted) {
        cursor.insertText(code, format);
        return document;
    }
    // From here the text comes from the highlighted runs and code is not read, so both must hold
    // the same source.
    const SyntaxTheme &theme =
        SyntaxTheme::forBrightness(dark ? SyntaxTheme::Brightness::dark : SyntaxTheme::Brightness::light);
    for (const SyntaxRun &run : theme.runs(*highlighted)) {
        QTextCharFormat runFormat = format;
        // Merging over the base format leaves the code font and colour in place wherever the theme
        // sets nothing.
        runFormat.merge(run.format);
        cursor.insertText(run.text, runFormat);
    }
    return document;
}

std::unique_ptr<QTextDocument> ReplyTextBuilder::mathBlock(const MarkdownNode &math) const {
    auto document = emptyDocument(sheet_.paragraph.font);
    QTextCharFormat format;
    format.setFont(sheet_.paragraph.font);
    format.setForeground(sheet_.paragraph.color);
    Writer writer(*this, *document);
    writer.cursor().setBlockFormat(blockFormat(1.0, Qt::AlignHCenter));
    writer.writeMath(math, format);
    return document;
}

// Gives the text of [start, end), with a line break where a later block begins before end. For the
// blocks "ab", "" and "c", at positions 0, 3 and 4, the range 0 to 5 gives "ab\n\nc", 0 to 4 gives
// "ab\n" and 0 to 3 gives "ab". The result is null when no block is visited.
QString replyDocumentText(const QTextDocument &document, int start, int end) {
    QString text;
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        if (block.position() > start && !text.isNull())
            text += u'\n';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from >= to)
                continue;
            const QVariant source = fragment.charFormat().property(kReplySourceProperty);
            if (source.isValid() && fragment.charFormat().isImageFormat())
                text += source.toString().repeated(to - from);
            else
                text += fragment.text().mid(from - fragment.position(), to - from);
        }
        // Marks that a block has been visited even if it gave no text, so the next block still
        // adds its line break after an empty first one.
        if (text.isNull())
            text = QStringLiteral("");
    }
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

}  // namespace pelto
