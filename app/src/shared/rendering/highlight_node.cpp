/*
 * Turns highlight.js's HTML into a tree of nodes and writes such a tree back as HTML or as plain
 * text. Parsing is a strict recursive descent in which `readNodes` and `readText` move one shared
 * position forward; markup they do not expect makes the whole parse give none, not a partial tree.
 * Reading and writing use the same entity table, so text that was unescaped is escaped the same
 * way again.
 */
#include "shared/rendering/highlight_node.h"

#include <QStringView>

namespace pelto {

namespace {

const QStringView kOpenPrefix = u"<span class=\"";
const QStringView kClose = u"</span>";

struct Entity {
    QStringView escaped;
    QChar plain;
};
// highlight.js escapes exactly these five.
const Entity kEntities[] = {
    {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&#x27;", u'\''},
};

// Appends the unescaped text of `html` from `at` up to the next '<'; false on an unknown entity.
bool readText(QStringView html, qsizetype &at, QString &text) {
    while (at < html.size() && html[at] != u'<') {
        if (html[at] != u'&') {
            text += html[at++];
            continue;
        }
        const Entity *match = nullptr;
        // No entity in the table is the beginning of another, so at most one matches and their
        // order does not matter.
        for (const Entity &entity : kEntities)
            if (html.sliced(at).startsWith(entity.escaped))
                match = &entity;
        if (!match)
            return false;
        text += match->plain;
        at += match->escaped.size();
    }
    return true;
}

// Reads siblings up to the end of the input or the `</span>` of the enclosing span, which is left
// for the caller to consume. For `a<span class="k">b</span>` the outer call adds the run "a", the
// nested call reads "b" and stops at the closing tag, and the outer call steps over that tag and
// adds the span. On false, `into` may be partly filled.
bool readNodes(QStringView html, qsizetype &at, HighlightNodes &into, int depth) {
    while (at < html.size()) {
        if (html[at] != u'<') {
            HighlightNode run;
            if (!readText(html, at, run.value))
                return false;
            into.push_back(std::move(run));
            continue;
        }
        // At depth 0 no span is open, so a closing tag there is an error.
        if (html.sliced(at).startsWith(kClose))
            return depth > 0;
        if (!html.sliced(at).startsWith(kOpenPrefix))
            return false;
        at += kOpenPrefix.size();
        // The class is everything up to the first `">` and is kept as written, with several names
        // in one string, as in "hljs-title function_".
        const qsizetype end = html.indexOf(u"\">", at);
        if (end < 0)
            return false;
        HighlightNode span;
        span.className = html.sliced(at, end - at).toString();
        at = end + 2;
        if (!readNodes(html, at, span.children, depth + 1) || !html.sliced(at).startsWith(kClose))
            return false;
        at += kClose.size();
        into.push_back(std::move(span));
    }
    // The input may end only outside every span; deeper down, a closing tag is missing.
    return depth == 0;
}

void writeEscaped(const QString &text, QString &out) {
    for (const QChar c : text) {
        const Entity *match = nullptr;
        for (const Entity &entity : kEntities)
            if (entity.plain == c)
                match = &entity;
        if (match)
            out += match->escaped;
        else
            out += c;
    }
}

void writeNodes(const HighlightNodes &nodes, QString &out) {
    for (const HighlightNode &node : nodes) {
        // An empty class name marks a run of text, of which only `value` is written.
        if (node.className.isEmpty()) {
            writeEscaped(node.value, out);
            continue;
        }
        out += kOpenPrefix;
        out += node.className;
        out += u"\">";
        writeNodes(node.children, out);
        out += kClose;
    }
}

// Goes through the tree in document order and ignores classes. Spans made by the parser have an
// empty `value`, so their text comes from their children alone and appears once.
void collectText(const HighlightNodes &nodes, QString &out) {
    for (const HighlightNode &node : nodes) {
        out += node.value;
        collectText(node.children, out);
    }
}

}  // namespace

std::optional<HighlightNodes> parseHighlightHtml(const QString &html) {
    HighlightNodes nodes;
    qsizetype at = 0;
    if (!readNodes(html, at, nodes, 0))
        return std::nullopt;
    return nodes;
}

QString highlightHtml(const HighlightNodes &nodes) {
    QString out;
    writeNodes(nodes, out);
    return out;
}

QString highlightText(const HighlightNodes &nodes) {
    QString out;
    collectText(nodes, out);
    return out;
}

}  // namespace pelto
