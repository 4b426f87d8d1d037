/*
 * Looks up and changes a node's attributes by a linear search of their list, which keeps their
 * order, and gathers the text below a node by recursion.
 */
#include "shared/markdown/markdown_node.h"

namespace pelto {

QString MarkdownNode::attribute(QStringView attributeName) const {
    for (const auto &[key, value] : attributes)
        if (key == attributeName)
            return value;
    return {};
}

// Tells an attribute with an empty value from a missing one, which attribute() does not.
bool MarkdownNode::hasAttribute(QStringView attributeName) const {
    for (const auto &attribute : attributes)
        if (attribute.first == attributeName)
            return true;
    return false;
}

void MarkdownNode::setAttribute(const QString &attributeName, const QString &value) {
    for (auto &attribute : attributes)
        if (attribute.first == attributeName) {
            // The value changes in place, so the name keeps one entry and its position, and with
            // it its place in the written HTML.
            attribute.second = value;
            return;
        }
    attributes.emplace_back(attributeName, value);
}

QString MarkdownNode::plainText() const {
    if (kind == Kind::text)
        return text;
    // An image inside the brackets of another gives its own alternative text.
    if (kind == Kind::element && name == u"img")
        return attribute(u"alt");
    // Raw HTML leaves have no children and so add nothing.
    QString joined;
    for (const MarkdownNode &child : children)
        joined += child.plainText();
    return joined;
}

}  // namespace pelto
