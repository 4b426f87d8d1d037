#include "shared/markdown/markdown_tree_builder.h"

#include <md4c.h>

#include <algorithm>

#include "shared/markdown/html_entity.h"
#include "shared/markdown/markdown_layout.h"

namespace pelto {

namespace {

// Keeps only references to the source, the atoms and the blocks, so all three must outlive it. The
// constructor opens "body" at the bottom of the stack, which gives every later frame a parent to
// be appended to.
class TreeBuilder {
public:
    TreeBuilder(const MarkdownSource &source, const std::vector<InlineStandIns::Atom> &atoms,
                const std::vector<BlockStandIn> &blocks)
        : source_(source), atoms_(atoms), blocks_(blocks) {
        open(MarkdownNode::element(QStringLiteral("body")));
    }

    // Folds any frames still open into their parents, then moves the body out. The builder is
    // spent afterwards, so this is the last call on it.
    MarkdownNode finish() {
        while (frames_.size() > 1)
            close();
        return std::move(frames_.front().node);
    }

    static int enterBlock(MD_BLOCKTYPE type, void *detail, void *self) {
        static_cast<TreeBuilder *>(self)->openBlock(type, detail);
        // Any other value than zero would make md4c abort the parse.
        return 0;
    }
    static int leaveBlock(MD_BLOCKTYPE type, void *, void *self) {
        // The document block pushed no frame, as "body" stands for it. Closing here would pop the
        // body and leave nothing to append it to.
        if (type != MD_BLOCK_DOC)
            static_cast<TreeBuilder *>(self)->close();
        return 0;
    }
    static int enterSpan(MD_SPANTYPE type, void *detail, void *self) {
        static_cast<TreeBuilder *>(self)->openSpan(type, detail);
        return 0;
    }
    static int leaveSpan(MD_SPANTYPE, void *, void *self) {
        static_cast<TreeBuilder *>(self)->close();
        return 0;
    }
    static int text(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *self) {
        static_cast<TreeBuilder *>(self)->addText(type, text, size);
        return 0;
    }

private:
    enum class FrameKind { plain, codeBlock, htmlBlock, codeSpan, image };
    struct Frame {
        MarkdownNode node;
        FrameKind kind = FrameKind::plain;
        int atom = -1;          // the inline stand-in a code span turned out to be
        bool seenText = false;  // a code span is told apart by its first text
        QString raw;            // a raw HTML block's lines, read from the original
        // Original position of the block's first text that lies in the source; -1 until such a
        // text arrives.
        qsizetype rawStart = -1;
    };

    void open(MarkdownNode node, FrameKind kind = FrameKind::plain) {
        Frame frame;
        frame.node = std::move(node);
        frame.kind = kind;
        frames_.push_back(std::move(frame));
    }

    void openBlock(MD_BLOCKTYPE type, void *detail) {
        switch (type) {
        case MD_BLOCK_DOC:
            return;
        case MD_BLOCK_QUOTE:
            return open(MarkdownNode::element(QStringLiteral("blockquote")));
        case MD_BLOCK_UL:
            return open(MarkdownNode::element(QStringLiteral("ul")));
        case MD_BLOCK_OL: {
            MarkdownNode list = MarkdownNode::element(QStringLiteral("ol"));
            const unsigned start = static_cast<MD_BLOCK_OL_DETAIL *>(detail)->start;
            // A list starts at 1 by default in HTML, so only another number is written out.
            if (start != 1)
                list.setAttribute(QStringLiteral("start"), QString::number(start));
            return open(std::move(list));
        }
        case MD_BLOCK_LI: {
            MarkdownNode item = MarkdownNode::element(QStringLiteral("li"));
            const auto *li = static_cast<MD_BLOCK_LI_DETAIL *>(detail);
            // The item's frame is not open yet, so the box goes straight into its children and
            // ends up in front of the item's text.
            if (li->is_task && isTask(li->task_mark_offset)) {
                MarkdownNode box = MarkdownNode::element(QStringLiteral("input"));
                box.setAttribute(QStringLiteral("type"), QStringLiteral("checkbox"));
                if (li->task_mark == 'x' || li->task_mark == 'X')
                    box.setAttribute(QStringLiteral("checked"), QString());
                box.setAttribute(QStringLiteral("disabled"), QString());
                item.children.push_back(std::move(box));
            } else if (li->is_task) {
                // md4c has taken the brackets out of the item's text, so they are put back as
                // text. The offset is that of the mark between them: one byte back is the "[", and
                // three bytes cover "[ ]".
                item.children.push_back(MarkdownNode::textLeaf(
                    source_.originalText(source_.utf8().constData() + li->task_mark_offset - 1, 3)));
            }
            return open(std::move(item));
        }
        case MD_BLOCK_HR:
            return open(MarkdownNode::element(QStringLiteral("hr")));
        case MD_BLOCK_H:
            return open(MarkdownNode::element(QStringLiteral("h") +
                                              QString::number(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level)));
        case MD_BLOCK_CODE: {
            MarkdownNode code = MarkdownNode::element(QStringLiteral("code"));
            const QString language = attributeText(static_cast<MD_BLOCK_CODE_DETAIL *>(detail)->lang);
            if (!language.isEmpty())
                code.setAttribute(QStringLiteral("class"), QStringLiteral("language-") + language);
            MarkdownNode pre = MarkdownNode::element(QStringLiteral("pre"));
            pre.children.push_back(std::move(code));
            // The frame's node is the outer "pre"; addText relies on "code" being its first child.
            return open(std::move(pre), FrameKind::codeBlock);
        }
        case MD_BLOCK_HTML:
            // The node stays empty while the lines gather in the frame; close() replaces it with
            // what htmlBlock() makes.
            return open(MarkdownNode::htmlBlock({}), FrameKind::htmlBlock);
        case MD_BLOCK_P:
            return open(MarkdownNode::element(QStringLiteral("p")));
        case MD_BLOCK_TABLE:
            return open(MarkdownNode::element(QStringLiteral("table")));
        case MD_BLOCK_THEAD:
            return open(MarkdownNode::element(QStringLiteral("thead")));
        case MD_BLOCK_TBODY:
            return open(MarkdownNode::element(QStringLiteral("tbody")));
        case MD_BLOCK_TR:
            return open(MarkdownNode::element(QStringLiteral("tr")));
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            MarkdownNode cell =
                MarkdownNode::element(type == MD_BLOCK_TH ? QStringLiteral("th") : QStringLiteral("td"));
            switch (static_cast<MD_BLOCK_TD_DETAIL *>(detail)->align) {
            case MD_ALIGN_LEFT:
                cell.setAttribute(QStringLiteral("align"), QStringLiteral("left"));
                break;
            case MD_ALIGN_CENTER:
                cell.setAttribute(QStringLiteral("align"), QStringLiteral("center"));
                break;
            case MD_ALIGN_RIGHT:
                cell.setAttribute(QStringLiteral("align"), QStringLiteral("right"));
                break;
            case MD_ALIGN_DEFAULT:
                break;
            }
            return open(std::move(cell));
        }
        }
    }

    // A box counts only with a blank after it, as the GitHub flavour has it: "- [ ]" alone is an item
    // whose text is "[ ]".
    bool isTask(MD_OFFSET mark) const {
        const QByteArray &bytes = source_.utf8();
        // The mark is followed by "]", so the byte after the box is two further on. In "- [x] a"
        // the mark is at 3 and the blank at 5. A box at the very end of the text has no such byte
        // and is no task.
        const qsizetype after = qsizetype(mark) + 2;
        return after < bytes.size() && (bytes[after] == ' ' || bytes[after] == '\t');
    }

    void openSpan(MD_SPANTYPE type, void *detail) {
        switch (type) {
        case MD_SPAN_EM:
            return open(MarkdownNode::element(QStringLiteral("em")));
        case MD_SPAN_STRONG:
            return open(MarkdownNode::element(QStringLiteral("strong")));
        case MD_SPAN_A: {
            const auto *a = static_cast<MD_SPAN_A_DETAIL *>(detail);
            MarkdownNode link = MarkdownNode::element(QStringLiteral("a"));
            link.setAttribute(QStringLiteral("href"), attributeText(a->href));
            const QString title = attributeText(a->title);
            if (!title.isEmpty())
                link.setAttribute(QStringLiteral("title"), title);
            return open(std::move(link));
        }
        case MD_SPAN_IMG: {
            const auto *img = static_cast<MD_SPAN_IMG_DETAIL *>(detail);
            MarkdownNode image = MarkdownNode::element(QStringLiteral("img"));
            image.setAttribute(QStringLiteral("src"), attributeText(img->src));
            // Empty until close() knows the text between the brackets.
            image.setAttribute(QStringLiteral("alt"), QString());
            const QString title = attributeText(img->title);
            if (!title.isEmpty())
                image.setAttribute(QStringLiteral("title"), title);
            return open(std::move(image), FrameKind::image);
        }
        case MD_SPAN_CODE:
            return open(MarkdownNode::element(QStringLiteral("code")), FrameKind::codeSpan);
        case MD_SPAN_DEL:
            return open(MarkdownNode::element(QStringLiteral("del")));
        default:
            // Syntaxes md4c is not asked for; a frame keeps opening and closing in step.
            return open(MarkdownNode::element(QStringLiteral("span")));
        }
    }

    // Finishes the innermost frame according to its kind and appends the node to the frame below.
    // There must be one below, so the body's own frame is never closed this way.
    void close() {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        MarkdownNode node = std::move(frame.node);
        if (frame.kind == FrameKind::codeSpan && frame.atom >= 0) {
            node = atoms_[frame.atom].node;
        } else if (frame.kind == FrameKind::htmlBlock) {
            // Raw lines are complete only now, so whether this is a block of an added syntax can
            // be decided only here.
            node = htmlBlock(frame);
        } else if (node.name.size() == 2 && node.name[0] == u'h' && node.name[1].isDigit()) {
            // The digit test lets "h1" to "h6" through but not "hr", which also has two
            // characters.
            trimHeading(node);
        } else if (frame.kind == FrameKind::image) {
            // The alternative text is the plain text of what the brackets hold.
            QString alt;
            for (const MarkdownNode &child : node.children)
                alt += child.plainText();
            // Soft line breaks arrive as "\n" text and become spaces in the attribute.
            node.setAttribute(QStringLiteral("alt"), alt.replace(u'\n', u' '));
            node.children.clear();
        }
        append(frames_.back().node, std::move(node));
    }

    // md4c leaves tabs around a heading's text that CommonMark strips with the spaces.
    static void trimHeading(MarkdownNode &heading) {
        auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
        // Only text directly at the heading's edge is trimmed; when an element such as "em" stands
        // first or last, that side is left as it is. A heading with a single text gets both trims
        // on that same text.
        if (!heading.children.empty() && heading.children.front().kind == MarkdownNode::Kind::text) {
            QString &text = heading.children.front().text;
            qsizetype start = 0;
            while (start < text.size() && isBlank(text[start]))
                ++start;
            text.remove(0, start);
        }
        if (!heading.children.empty() && heading.children.back().kind == MarkdownNode::Kind::text) {
            QString &text = heading.children.back().text;
            while (!text.isEmpty() && isBlank(text.back()))
                text.chop(1);
        }
    }

    // Decides by position whether the HTML block stands for a block syntax. The opener may lie
    // anywhere on the first line, not just at its start: with rawStart 10 and a first line of 5
    // characters, openers from 10 to 14 match. Without a match, or when no text came from the
    // source, the raw lines stay HTML.
    MarkdownNode htmlBlock(const Frame &frame) const {
        if (frame.rawStart >= 0) {
            const qsizetype firstLineEnd = frame.raw.indexOf(u'\n');
            const qsizetype lineEnd = frame.rawStart + (firstLineEnd < 0 ? frame.raw.size() : firstLineEnd);
            for (const BlockStandIn &block : blocks_) {
                if (block.opener >= frame.rawStart && block.opener < lineEnd) {
                    QString lines = frame.raw;
                    // A final newline would make split() add an empty last line: "a\nb\n" has to
                    // give "a" and "b", not a third, empty one.
                    if (lines.endsWith(u'\n'))
                        lines.chop(1);
                    return block.syntax->build(lines.split(u'\n'));
                }
            }
        }
        return MarkdownNode::htmlBlock(frame.raw);
    }

    static void append(MarkdownNode &parent, MarkdownNode node) {
        // Neighbouring pieces of text are one text, as a reader of the tree expects.
        if (node.kind != MarkdownNode::Kind::element && !parent.children.empty() &&
            parent.children.back().kind == node.kind && parent.children.back().name == node.name) {
            // Text "a", a soft break and text "b" thus end up as one leaf, "a\nb".
            parent.children.back().text += node.text;
            return;
        }
        parent.children.push_back(std::move(node));
    }

    // A pointer outside the source belongs to a text of md4c's own, which has no original position
    // and is decoded as it is. Inside it, the original characters are returned, which is an empty
    // string for something the parser merely inserted.
    QString read(const MD_CHAR *text, MD_SIZE size) const {
        return source_.holds(text) ? source_.originalText(text, size) : QString::fromUtf8(text, size);
    }

    void addText(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size) {
        Frame &frame = frames_.back();
        if (frame.kind == FrameKind::codeSpan && !frame.seenText) {
            frame.seenText = true;
            if (source_.holds(text))
                frame.atom = atomAt(source_.originalAt(text));
        }
        if (frame.atom >= 0)
            return;
        switch (type) {
        case MD_TEXT_NULLCHAR:
            return append(frame.node, MarkdownNode::textLeaf(QString(QChar(0xfffd))));
        case MD_TEXT_BR:
            return append(frame.node, MarkdownNode::element(QStringLiteral("br")));
        case MD_TEXT_SOFTBR:
            return append(frame.node, MarkdownNode::textLeaf(QStringLiteral("\n")));
        case MD_TEXT_ENTITY: {
            const QString reference = read(text, size);
            // A reference the parser inserted, such as the "&#8203;" before a mismatched delimiter
            // row, reads back as empty and leaves no trace. A reference that can't be decoded
            // stays as written.
            if (!reference.isEmpty())
                append(frame.node, MarkdownNode::textLeaf(decodeHtmlEntity(reference).value_or(reference)));
            return;
        }
        case MD_TEXT_HTML:
            if (frame.kind == FrameKind::htmlBlock) {
                // Pieces of md4c's own have no position, so the first one from the source sets the
                // start.
                if (frame.rawStart < 0 && source_.holds(text))
                    frame.rawStart = source_.originalAt(text);
                frame.raw += read(text, size);
                return;
            }
            return append(frame.node, MarkdownNode::htmlLeaf(read(text, size)));
        case MD_TEXT_CODE:
            // The frame holds "pre", and the text belongs in the "code" inside it.
            if (frame.kind == FrameKind::codeBlock)
                return append(frame.node.children.front(), MarkdownNode::textLeaf(read(text, size)));
            return append(frame.node, MarkdownNode::textLeaf(read(text, size)));
        default:
            return append(frame.node, MarkdownNode::textLeaf(read(text, size)));
        }
    }

    // Index of the atom covering the position, or -1. The binary search needs the atoms sorted by
    // start and free of overlaps. With atoms [3, 8) and [12, 15), position 5 finds the second as
    // the first one starting later, steps back and gets 0; position 9 steps back to the same atom
    // but lies past its end, so it gets -1.
    int atomAt(qsizetype position) const {
        auto found = std::upper_bound(atoms_.begin(), atoms_.end(), position,
                                      [](qsizetype p, const InlineStandIns::Atom &atom) { return p < atom.start; });
        if (found == atoms_.begin())
            return -1;
        --found;
        return position < found->end ? int(found - atoms_.begin()) : -1;
    }

    // Joins the pieces md4c splits an attribute into, decoding references on the way. For
    // "a&amp;b" the offsets are 0, 1, 6 and 7, so the pieces are "a", "&amp;" and "b", and the
    // result is "a&b". The last offset equals the size, which ends the loop and also gives the
    // last piece its end. An attribute that is absent has no text and gives an empty string.
    QString attributeText(const MD_ATTRIBUTE &attribute) const {
        QString text;
        if (!attribute.text)
            return text;
        for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
            const MD_CHAR *piece = attribute.text + attribute.substr_offsets[i];
            const MD_SIZE size = attribute.substr_offsets[i + 1] - attribute.substr_offsets[i];
            switch (attribute.substr_types[i]) {
            case MD_TEXT_NULLCHAR:
                text += QChar(0xfffd);
                break;
            case MD_TEXT_ENTITY: {
                const QString reference = read(piece, size);
                if (!reference.isEmpty())
                    text += decodeHtmlEntity(reference).value_or(reference);
                break;
            }
            default:
                text += read(piece, size);
            }
        }
        return text;
    }

    const MarkdownSource &source_;
    const std::vector<InlineStandIns::Atom> &atoms_;
    const std::vector<BlockStandIn> &blocks_;
    // The open nodes from the body at the front to the innermost at the back. A node joins its
    // parent only when its frame is popped.
    std::vector<Frame> frames_;
};

}  // namespace

MarkdownNode buildMarkdownTree(const MarkdownSource &source, unsigned flags,
                               const std::vector<InlineStandIns::Atom> &atoms,
                               const std::vector<BlockStandIn> &blocks) {
    TreeBuilder builder(source, atoms, blocks);
    // Zeroing matters: md4c expects its ABI version field to be 0, and callbacks not set must be
    // null.
    MD_PARSER parser{};
    parser.enter_block = &TreeBuilder::enterBlock;
    parser.leave_block = &TreeBuilder::leaveBlock;
    parser.enter_span = &TreeBuilder::enterSpan;
    parser.leave_span = &TreeBuilder::leaveSpan;
    parser.text = &TreeBuilder::text;
    // The builder travels as the user data that the static callbacks cast back, so it has to be a
    // TreeBuilder.
    runMd4c(source, flags, parser, &builder);
    return builder.finish();
}

}  // namespace pelto
