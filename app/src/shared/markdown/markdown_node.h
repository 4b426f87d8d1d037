#pragma once
// The parse of a markdown text: a tree of elements named as their HTML counterparts ("p", "em",
// "pre", "code", "a", "table", ...) and of the elements that syntax extensions add ("math-inline"),
// with text and raw HTML as leaves. Views build their pieces by element name from it; the probe prints
// it as HTML.

#include <QString>
#include <utility>
#include <vector>

namespace pelto {

struct MarkdownNode {
    enum class Kind { element, text, html };

    Kind kind = Kind::element;
    QString name;  // the element's name; empty for text, "html" for a raw HTML block
    QString text;  // the characters of a text or raw HTML leaf
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<MarkdownNode> children;

    static MarkdownNode element(QString name) { return {Kind::element, std::move(name), {}, {}, {}}; }
    static MarkdownNode textLeaf(QString text) { return {Kind::text, {}, std::move(text), {}, {}}; }
    static MarkdownNode htmlLeaf(QString text) { return {Kind::html, {}, std::move(text), {}, {}}; }
    static MarkdownNode htmlBlock(QString text) {
        return {Kind::html, QStringLiteral("html"), std::move(text), {}, {}};
    }

    bool isElement(QStringView elementName) const { return kind == Kind::element && name == elementName; }
    // The value of an attribute, or empty when the element has none of that name.
    QString attribute(QStringView attributeName) const;
    bool hasAttribute(QStringView attributeName) const;
    void setAttribute(const QString &attributeName, const QString &value);
    // The text of every text leaf below, in order (what an image's alternative text is made of).
    QString plainText() const;
};

}  // namespace pelto
