/*
 * Writes a tree depth first into one growing string. Elements with a form of their own are handled
 * first in write(), and the rest share one path: opening tag, attributes, children, closing tag.
 * Line breaks depend on what the string already ends with, so nodes must be written in document
 * order.
 */
#include "shared/markdown/markdown_html.h"

namespace pelto {

namespace {

bool isOneOf(const QString &name, std::initializer_list<const char16_t *> names) {
    for (const char16_t *candidate : names)
        if (name == QStringView(candidate))
            return true;
    return false;
}

// Blocks whose children are blocks: their tags stand on lines of their own.
bool holdsBlocks(const QString &name) {
    // "li" is left out on purpose: the text of a tight item stays beside its tag, as in
    // "<li>a</li>", while a paragraph in a loose item brings its own line breaks.
    return isOneOf(name, {u"blockquote", u"ul", u"ol", u"table", u"thead", u"tbody", u"tr"});
}

// Blocks that start on a line of their own but hold text or items.
bool isBlock(const QString &name) {
    return holdsBlocks(name) || isOneOf(name, {u"p", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"li", u"pre", u"hr",
                                               u"th", u"td", u"math-block"});
}

QString escaped(const QString &text) { return text.toHtmlEscaped(); }

// A link's address with what may not stand in an attribute percent-encoded (as UTF-8), keeping the
// escapes it already has.
QString escapedAddress(const QString &address) {
    // The percent sign is in the set, so "%20" in an address stays as it is and does not become
    // "%2520".
    static const QByteArray safe = QByteArrayLiteral("-_.!~*();/?:@=+$,%#");
    QString out;
    // Each UTF-8 byte is judged alone: "é" is the bytes C3 and A9 and comes out as "%C3%A9". A
    // double quote becomes "%22", so it cannot end the attribute.
    for (const char byte : address.toUtf8()) {
        const auto value = static_cast<unsigned char>(byte);
        if ((value >= 'a' && value <= 'z') || (value >= 'A' && value <= 'Z') || (value >= '0' && value <= '9') ||
            safe.contains(byte))
            out += QChar(value);
        else if (value == '&')
            out += QStringLiteral("&amp;");
        else if (value == '\'')
            out += QStringLiteral("&#x27;");
        else
            out += QStringLiteral("%%1").arg(value, 2, 16, QChar(u'0')).toUpper();
    }
    return out;
}

class HtmlWriter {
public:
    QString html;

    void write(const MarkdownNode &node) {
        switch (node.kind) {
        case MarkdownNode::Kind::text:
            html += escaped(node.text);
            return;
        case MarkdownNode::Kind::html:
            // A raw HTML block keeps lines of its own.
            if (node.name == u"html")
                newLine();
            // Raw HTML goes out unescaped, unlike a text leaf. Inline HTML has an empty name and
            // so gets no line breaks around it.
            html += node.text;
            if (node.name == u"html")
                newLine();
            return;
        case MarkdownNode::Kind::element:
            break;
        }
        const QString &name = node.name;
        // The body only groups the top-level blocks; it gets no tags.
        if (name == u"body") {
            writeChildren(node);
            return;
        }
        // A table with a header and no rows is written without an empty body element.
        if (name == u"tbody" && node.children.empty())
            return;
        if (name == u"br") {
            html += QStringLiteral("<br />\n");
            return;
        }
        if (name == u"hr") {
            newLine();
            html += QStringLiteral("<hr />");
            newLine();
            return;
        }
        // The attributes come in the fixed order src, alt, title, whatever their order in the
        // node. A missing src or alt is written as empty, but a title only when the node has one.
        if (name == u"img") {
            html += QStringLiteral("<img src=\"") + escapedAddress(node.attribute(u"src")) +
                    QStringLiteral("\" alt=\"") + escaped(node.attribute(u"alt")) + u'"';
            if (node.hasAttribute(u"title"))
                html += QStringLiteral(" title=\"") + escaped(node.attribute(u"title")) + u'"';
            html += QStringLiteral(" />");
            return;
        }
        // The space after the tag parts a task's checkbox from its text.
        if (name == u"input") {
            html += QStringLiteral("<input");
            writeAttributes(node);
            html += QStringLiteral(" /> ");
            return;
        }
        // No line break may be added inside the tags, where it would become part of the
        // preformatted text.
        if (name == u"pre") {
            newLine();
            html += QStringLiteral("<pre>");
            writeChildren(node);
            html += QStringLiteral("</pre>");
            newLine();
            return;
        }
        const bool block = isBlock(name);
        if (block)
            newLine();
        html += u'<' + name;
        writeAttributes(node);
        html += u'>';
        if (holdsBlocks(name))
            newLine();
        writeChildren(node);
        if (holdsBlocks(name))
            newLine();
        html += QStringLiteral("</") + name + u'>';
        if (block)
            newLine();
    }

private:
    void newLine() {
        // The end of one block and the start of the next both ask for a break; the test makes that
        // a single one and keeps the output from starting with an empty line.
        if (!html.isEmpty() && !html.endsWith(u'\n'))
            html += u'\n';
    }

    void writeChildren(const MarkdownNode &node) {
        for (const MarkdownNode &child : node.children)
            write(child);
    }

    void writeAttributes(const MarkdownNode &node) {
        for (const auto &[key, value] : node.attributes) {
            // Addresses are percent-encoded; other values only have their HTML characters escaped.
            const bool address = key == u"href" || key == u"src";
            html += u' ' + key + QStringLiteral("=\"") + (address ? escapedAddress(value) : escaped(value)) + u'"';
        }
    }
};

}  // namespace

QString markdownHtml(const MarkdownNode &root) {
    HtmlWriter writer;
    writer.write(root);
    return writer.html;
}

}  // namespace pelto
