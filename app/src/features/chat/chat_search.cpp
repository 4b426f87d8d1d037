/*
 * Cuts a one-line excerpt around the first match of a query and reports where the match sits in
 * it. chatSearchText joins stored messages into one text; snippetOf takes such a text, or a single
 * message from searchMessages, and treats the NULs around the match as walls it does not cross.
 * Positions in the source count UTF-16 units, while the reported start and end are counted after
 * whitespace has been collapsed.
 */
#include "features/chat/chat_search.h"

namespace pelto {

namespace {

constexpr qsizetype contextBefore = 24;
// Counted from the cut start in source units, before whitespace collapses; a longer match is still
// kept whole.
constexpr qsizetype snippetLength = 100;
const QChar ellipsis(0x2026);

QString collapseSpace(QStringView text) {
    QString out;
    out.reserve(text.size());
    bool inSpace = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!inSpace)
                out += u' ';
            inSpace = true;
        } else {
            out += c;
            inSpace = false;
        }
    }
    return out;
}

}  // namespace

QStringMatcher searchPattern(const QString &query) { return QStringMatcher(query, Qt::CaseInsensitive); }

std::optional<SearchSnippet> snippetOf(const QString &text, const QStringMatcher &pattern) {
    const qsizetype matchStart = pattern.indexIn(text);
    const qsizetype length = pattern.pattern().size();
    if (matchStart < 0 || length == 0)
        return std::nullopt;
    const qsizetype matchEnd = matchStart + length;
    const qsizetype size = text.size();
    const qsizetype lastNul = text.lastIndexOf(QChar(0), std::max<qsizetype>(matchStart - 1, 0));
    const qsizetype segStart = lastNul < 0 ? 0 : lastNul + 1;
    // Searching from matchEnd keeps segEnd at or past it, as std::clamp below needs a lower bound
    // no greater than its upper one.
    const qsizetype nextNul = text.indexOf(QChar(0), matchEnd);
    const qsizetype segEnd = nextNul < 0 ? size : nextNul;

    qsizetype from = std::clamp(matchStart - contextBefore, segStart, matchStart);
    if (from > 0 && from < size && text[from].isLowSurrogate())
        --from;
    // A cut inside the message moves past the first whitespace, so the excerpt opens on a whole
    // word; where there is none before the match, the plain cut stays.
    if (segStart < from) {
        for (qsizetype i = from; i < matchStart; ++i)
            if (text[i].isSpace()) {
                from = i + 1;
                break;
            }
    }
    qsizetype to = std::clamp(std::max(matchEnd, from + snippetLength), matchEnd, segEnd);
    if (to > 0 && to < size && text[to].isLowSurrogate()) {
        --to;
        if (to < matchEnd)
            to = matchEnd;
    }
    // Each part collapses on its own, so the sizes of prefix and hit give the match's offsets in
    // the finished text.
    const QString before = collapseSpace(QStringView(text).sliced(from, matchStart - from));
    const QString hit = collapseSpace(QStringView(text).sliced(matchStart, length));
    const QString after = collapseSpace(QStringView(text).sliced(matchEnd, to - matchEnd));

    QString prefix = before;
    qsizetype lead = 0;
    while (lead < prefix.size() && prefix[lead].isSpace())
        ++lead;
    prefix.remove(0, lead);
    if (from > segStart)
        prefix.prepend(ellipsis);
    QString suffix = after;
    while (!suffix.isEmpty() && suffix.back().isSpace())
        suffix.chop(1);
    if (to < segEnd)
        suffix += ellipsis;
    SearchSnippet snippet;
    snippet.text = prefix + hit + suffix;
    snippet.start = prefix.size();
    snippet.end = snippet.start + hit.size();
    return snippet;
}

std::optional<SearchSnippet> searchMessages(const std::vector<ChatMessage> &messages, const QStringMatcher &pattern) {
    for (const ChatMessage &message : messages)
        if (std::optional<SearchSnippet> snippet = snippetOf(message.text, pattern))
            return snippet;
    return std::nullopt;
}

QString chatSearchText(const Json &messages) {
    QString text;
    if (!messages.is_array())
        return text;
    bool first = true;
    for (const Json &message : messages) {
        // The NUL goes in before the type checks, so an element without text still holds its
        // place: "a", a non-object and "b" give a, NUL, NUL, b.
        if (!first)
            text += QChar(0);
        first = false;
        if (!message.is_object())
            continue;
        if (const auto found = message.find("text"); found != message.end() && found->is_string())
            text += found->get<QString>();
    }
    return text;
}

}  // namespace pelto
