/*
 * Turns an HTML page into a title and plain text with Markdown marks for headings, lists, code and
 * links. htmlToText reads the title from the raw page, strips comments and declarations, and gives
 * the rest to Converter, which asks TagScanner for one tag after another, decodes the text between
 * them and writes both as pieces. tidyText then trims the lines and merges empty ones. Entities
 * are decoded only after the tags have been cut out, so an escaped \"<\" in the text cannot start
 * a tag. Scanner, tags and converter hold views, so the cleaned page must outlive them.
 */
#include "agent/tools/html_to_text.h"

#include <array>
#include <functional>
#include <list>
#include <map>
#include <vector>

#include "shared/core/stoppable_worker.h"
#include "shared/core/text_trim.h"

namespace pelto::tools {

namespace {

constexpr bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
constexpr bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
constexpr bool isHexDigit(char16_t c) {
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
constexpr bool isNameChar(char16_t c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == u'-'; }
// Expects a character that isHexDigit accepts. Setting bit 0x20 lower-cases a letter, so u'F'
// (0x46) becomes u'f' (0x66) and gives 5 + 10 = 15.
constexpr char32_t digitValue(char16_t c) {
    if (isAsciiDigit(c))
        return c - u'0';
    return (c | 0x20) - u'a' + 10;
}

// One UTF-16 unit per name is enough for this table. An entry must not map to 0, which referenceAt
// uses for a reference left as written.
struct NamedReference {
    QLatin1StringView name;
    char16_t character;
};

// Only the references pages use for punctuation in running text; the full HTML table would turn
// rare names into characters the model has no use for.
constexpr std::array<NamedReference, 18> kNamedReferences{{
    {QLatin1StringView("amp"), u'&'},
    {QLatin1StringView("lt"), u'<'},
    {QLatin1StringView("gt"), u'>'},
    {QLatin1StringView("quot"), u'"'},
    {QLatin1StringView("apos"), u'\''},
    {QLatin1StringView("nbsp"), u' '},
    {QLatin1StringView("ndash"), 0x2013},
    {QLatin1StringView("mdash"), 0x2014},
    {QLatin1StringView("hellip"), 0x2026},
    {QLatin1StringView("lsquo"), 0x2018},
    {QLatin1StringView("rsquo"), 0x2019},
    {QLatin1StringView("ldquo"), 0x201c},
    {QLatin1StringView("rdquo"), 0x201d},
    {QLatin1StringView("bull"), 0x2022},
    {QLatin1StringView("middot"), 0x00b7},
    {QLatin1StringView("copy"), 0x00a9},
    {QLatin1StringView("times"), 0x00d7},
    {QLatin1StringView("rarr"), 0x2192},
}};

// Ignores case, so \"&AMP;\" is replaced like \"&amp;\". The name comes without \"&\" and \";\".
std::optional<char16_t> namedReference(QStringView name) {
    for (const NamedReference &reference : kNamedReferences)
        if (name.compare(reference.name, Qt::CaseInsensitive) == 0)
            return reference.character;
    return std::nullopt;
}

// The reference at `at` (an "&"): its end (past the ";") and the code point it stands for, when it
// is one this decoder replaces.
struct Reference {
    // Three outcomes: `end` of -1 is no reference at all; an `end` with code point 0 is a
    // well-formed one to be kept as written; with both set, the text up to `end` is replaced by
    // the code point.
    qsizetype end = -1;
    char32_t codePoint = 0;
};

Reference referenceAt(QStringView text, qsizetype at) {
    const qsizetype n = text.size();
    qsizetype i = at + 1;
    if (i < n && text[i] == u'#') {
        ++i;
        int base = 10;
        // The \"x\" counts only with a hex digit after it. In \"&#xz;\" the base stays 10, no
        // decimal digit is found at the \"x\", and the whole is taken as no reference.
        if (i < n && (text[i] == u'x' || text[i] == u'X') && i + 1 < n && isHexDigit(text[i + 1].unicode())) {
            base = 16;
            ++i;
        }
        const qsizetype digits = i;
        // Above the last code point the value only has to stay recognisably too large.
        char32_t value = 0;
        // For \"&#x41;\" the value goes 4, then 4 * 16 + 1 = 65, an \"A\". Growth stops once the
        // value passes 0x10ffff, so at most 0x10ffff * 16 + 15 is stored, which fits in 32 bits;
        // further digits are still consumed to find the \";\".
        while (i < n && (base == 16 ? isHexDigit(text[i].unicode()) : isAsciiDigit(text[i].unicode()))) {
            if (value <= 0x10ffff)
                value = value * char32_t(base) + digitValue(text[i].unicode());
            ++i;
        }
        if (i == digits || i >= n || text[i] != u';')
            return {};
        // Zero and values past the last code point are well formed but name no character to write,
        // so the caller copies them unchanged.
        if (value < 1 || value > 0x10ffff)
            return {i + 1, 0};
        return {i + 1, value};
    }
    const qsizetype nameStart = i;
    // Letters only: \"&frac12;\" stops at the \"1\", is not followed by \";\" there, and so stays
    // as written.
    while (i < n && isAsciiLetter(text[i].unicode()))
        ++i;
    if (i == nameStart || i >= n || text[i] != u';')
        return {};
    const std::optional<char16_t> character = namedReference(text.mid(nameStart, i - nameStart));
    // An unknown name such as \"&eacute;\" still reports its end, with code point 0, so the caller
    // copies it in one step.
    return {i + 1, character ? char32_t(*character) : 0};
}

void appendDecoded(QString &out, QStringView text) {
    // `from` is the first character not yet copied. Output is not read again, so \"&amp;lt;\"
    // becomes \"&lt;\" and not \"<\".
    qsizetype from = 0;
    for (;;) {
        const qsizetype amp = text.indexOf(u'&', from);
        if (amp < 0)
            break;
        const Reference reference = referenceAt(text, amp);
        // A lone \"&\" advances by just one character, so a reference directly after it is still
        // seen: \"&&amp;\" gives \"&&\".
        if (reference.end < 0 || reference.codePoint == 0) {
            // Not a reference, or one left as written: the text after it is read on from here.
            const qsizetype keep = reference.end < 0 ? amp + 1 : reference.end;
            out.append(text.mid(from, keep - from));
            from = keep;
            continue;
        }
        out.append(text.mid(from, amp - from));
        const char32_t codePoint = reference.codePoint;
        // Code points above 0xffff take two UTF-16 units, such as 0x1f600, written as 0xd83d
        // 0xde00.
        if (QChar::requiresSurrogates(codePoint)) {
            out.append(QChar(QChar::highSurrogate(codePoint)));
            out.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            out.append(QChar(char16_t(codePoint)));
        }
        from = reference.end;
    }
    out.append(text.mid(from));
}

// A run of blanks becomes one space, also at either end of the text. Dropping it there would join
// words across a tag, as in \"one <b>two</b>\".
QString collapseBlanks(QStringView text) {
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (isTrimmedBlank(c.unicode())) {
            if (!inRun)
                out.append(u' ');
            inRun = true;
        } else {
            out.append(c);
            inRun = false;
        }
    }
    return out;
}

// Gives the text between the first title tags, or nothing when a tag is missing or the text is
// blank. In \"<title>Hi</title>\" `openEnd` is 6 and `close` is 9, so two characters are taken
// from 7.
std::optional<QString> titleOf(QStringView html) {
    const qsizetype open = html.indexOf(QLatin1StringView("<title"), 0, Qt::CaseInsensitive);
    if (open < 0)
        return std::nullopt;
    const qsizetype openEnd = html.indexOf(u'>', open + 6);
    if (openEnd < 0)
        return std::nullopt;
    const qsizetype close = html.indexOf(QLatin1StringView("</title>"), openEnd + 1, Qt::CaseInsensitive);
    if (close < 0)
        return std::nullopt;
    // Decoding comes first, so blanks written as references are collapsed and trimmed like the
    // others.
    const QString title =
        trimBlanks(collapseBlanks(decodeEntities(html.mid(openEnd + 1, close - openEnd - 1)))).toString();
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

// The page without comments, then without declarations and processing instructions. An opening
// that never closes ends the search: no later one could close either.
QString withoutCommentsAndDeclarations(QStringView html) {
    // Comments have to go first: the second pass ends at the first \">\", so a comment holding
    // one, like \"<!-- a > b -->\", would leave its tail in the text.
    QString uncommented;
    uncommented.reserve(html.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = html.indexOf(QLatin1StringView("<!--"), from);
        if (open < 0)
            break;
        // Starts past the opening's own dashes, so that \"<!-->\" does not count as closing
        // itself.
        const qsizetype close = html.indexOf(QLatin1StringView("-->"), open + 4);
        if (close < 0)
            break;
        uncommented.append(html.mid(from, open - from));
        from = close + 3;
    }
    uncommented.append(html.mid(from));

    const QStringView text(uncommented);
    QString out;
    out.reserve(text.size());
    from = 0;
    // `search` is where the next \"<\" is looked for, `from` where uncopied text begins. An
    // ordinary tag moves only `search`, which keeps the tag in the stretch copied later; a removed
    // declaration moves both past its \">\".
    qsizetype search = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'<', search);
        if (open < 0 || open + 1 >= text.size())
            break;
        if (text[open + 1] != u'!' && text[open + 1] != u'?') {
            search = open + 1;
            continue;
        }
        const qsizetype close = text.indexOf(u'>', open + 2);
        if (close < 0)
            break;
        out.append(text.mid(from, open - from));
        from = search = close + 1;
    }
    out.append(text.mid(from));
    return out;
}

// `attributes` is a view into the scanned text, running from the end of the name to just before
// the \">\", so it includes the \"/\" of a self-closed tag.
struct Tag {
    qsizetype start = 0;  // at the "<"
    qsizetype end = 0;    // past the ">"
    bool closing = false;
    QString name;  // lower case
    QStringView attributes;
};

// Finds tags left to right. A tag runs to the first ">" outside quotes; one whose quotes or ">"
// never come is no tag, and every position its search read outside quotes is marked, since a
// search that reaches such a position from a later "<" fails the same way.
class TagScanner {
public:
    explicit TagScanner(QStringView text) : text_(text) {}

    // Gives the first tag starting at or after `from`, or nothing at the end. In \"a < b <p>\" the
    // first \"<\" has no letter after it and is passed over; the tag found starts at 6 and ends at
    // 9.
    std::optional<Tag> next(qsizetype from) {
        const qsizetype n = text_.size();
        for (;;) {
            const qsizetype open = text_.indexOf(u'<', from);
            if (open < 0)
                return std::nullopt;
            // Resuming one character on, rather than after the failed attempt, lets a real tag
            // inside the rejected stretch be found.
            from = open + 1;
            qsizetype i = open + 1;
            const bool closing = i < n && text_[i] == u'/';
            if (closing)
                ++i;
            if (i >= n || !isAsciiLetter(text_[i].unicode()))
                continue;
            const qsizetype nameStart = i;
            while (i < n && isNameChar(text_[i].unicode()))
                ++i;
            const qsizetype close = closingBracket(i);
            if (close < 0)
                continue;
            Tag tag;
            tag.start = open;
            tag.end = close + 1;
            tag.closing = closing;
            tag.name = text_.mid(nameStart, i - nameStart).toString().toLower();
            tag.attributes = text_.mid(i, close - i);
            return tag;
        }
    }

private:
    // An empty vector means nothing has failed yet, so a page whose tags all close allocates none.
    // `at` must be inside the text.
    bool failed(qsizetype at) const { return !failed_.empty() && failed_[size_t(at)]; }

    void markFailed(qsizetype from, qsizetype to) {
        if (failed_.empty())
            failed_.assign(size_t(text_.size()), false);
        for (qsizetype i = from; i < to; ++i)
            failed_[size_t(i)] = true;
    }

    // Gives the index of the \">\" that ends the tag, or -1. In <a href=\"x>y\"> the search starts
    // at 2, meets the quote at 8, jumps past its partner at 12 and returns 13; the \">\" at 10 is
    // quoted and ignored. Only a failed search marks positions, which keeps many unclosed \"<\"
    // from each rescanning the rest of the page.
    qsizetype closingBracket(qsizetype at) {
        const qsizetype n = text_.size();
        runs_.clear();
        qsizetype runStart = at;
        qsizetype i = at;
        for (;;) {
            // A position marked by an earlier failure leads to the same failure, so there is no
            // need to read on.
            if (i >= n || failed(i))
                break;
            const char16_t c = text_[i].unicode();
            if (c == u'>')
                return i;
            if (c == u'"' || c == u'\'') {
                // A quote without a partner fails the whole tag. Stepping over it first puts the
                // quote itself into the marked run.
                const qsizetype quoteEnd = text_.indexOf(QChar(c), i + 1);
                if (quoteEnd < 0) {
                    ++i;
                    break;
                }
                // The run ends with the opening quote. The quoted text and closing quote stay
                // unmarked: a later search that starts inside would read that closing quote as an
                // opening one and may end differently.
                runs_.push_back({runStart, i + 1});
                i = runStart = quoteEnd + 1;
                continue;
            }
            ++i;
        }
        runs_.push_back({runStart, std::min(i, n)});
        for (const auto &[from, to] : runs_)
            markFailed(from, to);
        return -1;
    }

    QStringView text_;
    std::vector<bool> failed_;
    // Stretches the current search read outside quotes, as half-open ranges. A member only so that
    // its storage is reused; each search clears it first.
    std::vector<std::pair<qsizetype, qsizetype>> runs_;
};

// The first match at or after a position of one fixed search, remembered: pages with many
// elements of one kind ask for the same end again and again.
class RememberedSearch {
public:
    explicit RememberedSearch(std::function<qsizetype(qsizetype)> search) : search_(std::move(search)) {}

    // An earlier answer holds when its search began at or before `position` and found its match at
    // or after it, or found none. After a search from 10 that found 50, asking from 30 gives 50 at
    // once, while 60 or 5 searches anew. This needs `search_` to return the first match at or
    // after its argument.
    qsizetype from(qsizetype position) {
        if (searchedFrom_ >= 0 && searchedFrom_ <= position && (found_ < 0 || found_ >= position))
            return found_;
        searchedFrom_ = position;
        found_ = search_(position);
        return found_;
    }

private:
    std::function<qsizetype(qsizetype)> search_;
    // Below zero until the first search, so the initial `found_` is not mistaken for a remembered
    // \"no match\".
    qsizetype searchedFrom_ = -1;
    qsizetype found_ = -1;
};

// Elements dropped together with their content. The comparison is case-sensitive and relies on
// Tag::name being lower case.
bool isSkipped(const QString &name) {
    static const QStringList names{"script", "style", "noscript", "svg",    "template",
                                   "iframe", "head",  "title",    "canvas", "select"};
    return names.contains(name);
}

// Elements whose start and end tags each write a line break. Headings, list items, cells and the
// like are absent because Converter::handle gives them marks of their own.
bool isBlock(const QString &name) {
    static const QStringList names{
        "address",  "article",    "aside",   "blockquote", "body",  "dd",     "details", "div",   "dl",   "dt",
        "fieldset", "figcaption", "figure",  "footer",     "form",  "header", "hr",      "html",  "main", "nav",
        "ol",       "p",          "section", "summary",    "table", "tbody",  "thead",   "tfoot", "tr",   "ul"};
    return names.contains(name);
}

// Gives the decoded, trimmed value of the first usable href, quoted or not. For a leading blank
// followed by href=\"a.html\", the name is found at 1, the quotes at 6 and 13, and the six
// characters between are taken. An empty value gives an empty string, not nullopt.
std::optional<QString> hrefOf(QStringView attributes) {
    const qsizetype n = attributes.size();
    for (qsizetype at = 0; at + 4 <= n; ++at) {
        // The name must start the attributes or follow a blank, which rules out \"data-href\".
        // \"hreflang\" falls out below, where \"=\" is expected.
        if (at > 0 && !isTrimmedBlank(attributes[at - 1].unicode()))
            continue;
        if (attributes.mid(at, 4).compare(QLatin1StringView("href"), Qt::CaseInsensitive) != 0)
            continue;
        qsizetype i = at + 4;
        while (i < n && isTrimmedBlank(attributes[i].unicode()))
            ++i;
        if (i >= n || attributes[i] != u'=')
            continue;
        ++i;
        while (i < n && isTrimmedBlank(attributes[i].unicode()))
            ++i;
        if (i >= n)
            continue;
        QStringView value;
        const QChar quote = attributes[i];
        if (quote == u'"' || quote == u'\'') {
            const qsizetype end = attributes.indexOf(quote, i + 1);
            if (end < 0)
                continue;
            value = attributes.mid(i + 1, end - i - 1);
        } else {
            qsizetype end = i;
            while (end < n && !isTrimmedBlank(attributes[end].unicode()) && attributes[end] != u'>')
                ++end;
            value = attributes.mid(i, end - i);
        }
        return trimBlanks(decodeEntities(value)).toString();
    }
    return std::nullopt;
}

// The text being written, as pieces. A link takes the pieces written since its start tag, so
// they are kept in a list that can be trimmed and wrapped where they stand: joining them into one
// would copy the text of nested links once per level.
class Pieces {
public:
    using Position = std::list<QString>::iterator;

    // Starts with one empty piece, so last() has something to return even before any text, and a
    // link at the very start of the page has a position to stand behind.
    Pieces() : pieces_(1) {}

    void append(QString piece) {
        if (!piece.isEmpty())
            pieces_.push_back(std::move(piece));
    }
    // Iterators of a std::list survive insertions and the removal of other pieces, so a link may
    // hold this position while text is added after it.
    Position last() { return std::prev(pieces_.end()); }

    // Trims the pieces after `before` as one text; false when nothing is left of them.
    bool trimAfter(Position before) {
        // Blank pieces at the front are removed until one has text, and that one loses its leading
        // blanks; the back is then treated alike. With \" \", \" Home\" and \" \" after `before`,
        // only \"Home\" is left. `before` itself is not touched.
        auto first = std::next(before);
        while (first != pieces_.end()) {
            const QStringView kept = trimBlanks(*first).isEmpty() ? QStringView() : *first;
            if (kept.isEmpty()) {
                first = pieces_.erase(first);
                continue;
            }
            qsizetype lead = 0;
            while (isTrimmedBlank(kept[lead].unicode()))
                ++lead;
            if (lead > 0)
                first->remove(0, lead);
            break;
        }
        if (first == pieces_.end())
            return false;
        // Cannot run back past `before`: the loop above left at least one piece with text, where
        // this one stops.
        for (;;) {
            auto back = std::prev(pieces_.end());
            const QStringView kept = trimBlanksEnd(*back);
            if (kept.isEmpty()) {
                pieces_.erase(back);
                continue;
            }
            back->truncate(kept.size());
            return true;
        }
    }

    void insertAfter(Position before, QString piece) { pieces_.insert(std::next(before), std::move(piece)); }

    QString joined() const {
        qsizetype size = 0;
        for (const QString &piece : pieces_)
            size += piece.size();
        QString out;
        out.reserve(size);
        for (const QString &piece : pieces_)
            out.append(piece);
        return out;
    }

private:
    std::list<QString> pieces_;  // the first, empty one stands before everything
};

// `before` is the last piece written ahead of the link's text. A link without href is recorded
// too, with no address, so that its end tag does not close an outer link.
struct OpenLink {
    Pieces::Position before;
    std::optional<QString> address;
};

class Converter {
public:
    Converter(QStringView text, const QUrl &base) : text_(text), base_(base), tags_(text) {}

    QString run() {
        qsizetype position = 0;
        // `position` is the end of what has been handled. Text up to the tag is written first,
        // then the tag's own mark, so the pieces keep the order of the page.
        while (const std::optional<Tag> tag = tags_.next(position)) {
            appendText(text_.mid(position, tag->start - position));
            position = tag->end;
            // A self-closed element such as \"<svg/>\" has no content and no end tag; skipping
            // from it would swallow the text up to some later \"</svg>\" or the end of the page.
            if (!tag->closing && isSkipped(tag->name) && !trimBlanksEnd(tag->attributes).endsWith(u'/')) {
                position = skippedEnd(tag->name, position);
                continue;
            }
            handle(*tag);
        }
        appendText(text_.mid(position));
        return tidyText(pieces_.joined());
    }

private:
    void appendText(QStringView text) {
        if (text.isEmpty())
            return;
        QString decoded;
        decoded.reserve(text.size());
        appendDecoded(decoded, text);
        // Within a pre element blanks and line breaks are content and stay; elsewhere they only
        // separate words.
        pieces_.append(preDepth_ == 0 ? collapseBlanks(decoded) : std::move(decoded));
    }

    // Where the text goes on after a skipped element that starts here: past its end tag, or for a
    // head without one just before the body; the end of the page when neither comes.
    qsizetype skippedEnd(const QString &name, qsizetype from) {
        // Each skipped element name gets its own remembered search on first use, so a page full of
        // scripts without an end tag is searched to its end only once.
        auto search = endSearches_.find(name);
        if (search == endSearches_.end()) {
            const QString opening = QStringLiteral("</") + name;
            search =
                endSearches_
                    .emplace(name, RememberedSearch([this, opening](qsizetype at) { return endTagStart(opening, at); }))
                    .first;
        }
        const qsizetype endTag = search->second.from(from);
        if (name == QLatin1StringView("head")) {
            // Returns the start of the body tag, not its end, so that the scanner still delivers
            // that tag to handle().
            const qsizetype body = bodySearch_.from(from);
            if (body >= 0 && (endTag < 0 || body < endTag))
                return body;
        }
        // endTagStart only accepts an end tag that has its \">\", so indexOf finds one here. In
        // \"<script>a</script >b\" the end tag starts at 9, its \">\" is at 18, and text goes on
        // at 19.
        return endTag < 0 ? text_.size() : text_.indexOf(u'>', endTag) + 1;
    }

    // Where the next end tag "</name", blanks allowed before its ">", starts.
    qsizetype endTagStart(const QString &opening, qsizetype from) const {
        const qsizetype n = text_.size();
        for (;;) {
            const qsizetype at = text_.indexOf(opening, from, Qt::CaseInsensitive);
            if (at < 0)
                return -1;
            // Whatever follows the name must be blanks and then \">\", so \"</scripts>\" does not
            // end a script; the search moves on past it.
            qsizetype i = at + opening.size();
            while (i < n && isTrimmedBlank(text_[i].unicode()))
                ++i;
            if (i < n && text_[i] == u'>')
                return at;
            from = at + 1;
        }
    }

    qsizetype bodyStart(qsizetype from) const {
        const qsizetype n = text_.size();
        for (;;) {
            const qsizetype at = text_.indexOf(QLatin1StringView("<body"), from, Qt::CaseInsensitive);
            if (at < 0)
                return -1;
            // Requires \">\" or a blank after the five characters of \"<body\", so a longer name
            // beginning the same way is passed over.
            if (at + 5 < n && (text_[at + 5] == u'>' || isTrimmedBlank(text_[at + 5].unicode())))
                return at;
            from = at + 1;
        }
    }

    void handle(const Tag &tag) {
        const QString &name = tag.name;
        if (name == QLatin1StringView("br")) {
            pieces_.append(QStringLiteral("\n"));
        } else if (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6') {
            // The digit gives the number of marks: \"h2\" writes two line breaks, \"##\" and a
            // space.
            pieces_.append(tag.closing ? QStringLiteral("\n\n")
                                       : QStringLiteral("\n\n") + QString(name[1].unicode() - u'0', u'#') + u' ');
        } else if (name == QLatin1StringView("li")) {
            if (!tag.closing)
                pieces_.append(QStringLiteral("\n- "));
        } else if (name == QLatin1StringView("pre")) {
            if (!tag.closing) {
                // Only the outermost pre writes a fence. For two nested ones the depth goes 0, 1,
                // 2, 1, 0, with a fence at the first and last change; an inner fence would end the
                // block early. An end tag at depth 0 is ignored.
                if (preDepth_++ == 0)
                    pieces_.append(QStringLiteral("\n```\n"));
            } else if (preDepth_ > 0) {
                if (preDepth_-- == 1)
                    pieces_.append(QStringLiteral("\n```\n"));
            }
        } else if (name == QLatin1StringView("code")) {
            // Inside a fence the backticks would show up as part of the code.
            if (preDepth_ == 0)
                pieces_.append(QStringLiteral("`"));
        } else if (name == QLatin1StringView("td") || name == QLatin1StringView("th")) {
            // The mark goes before each cell, and the row's own tags bring the line breaks, so a
            // row of two reads \"| a | b\" once tidyText has trimmed it.
            if (!tag.closing)
                pieces_.append(QStringLiteral(" | "));
        } else if (name == QLatin1StringView("a")) {
            if (!tag.closing)
                links_.push_back({pieces_.last(), hrefOf(tag.attributes)});
            else
                closeLink();
        } else if (isBlock(name)) {
            pieces_.append(QStringLiteral("\n"));
        }
    }

    void closeLink() {
        if (links_.empty())
            return;
        const OpenLink link = links_.back();
        links_.pop_back();
        // A link with nothing but blanks inside, such as one around an image, leaves no mark at
        // all.
        if (!pieces_.trimAfter(link.before))
            return;
        // Without a usable address the text stays as plain text, already trimmed.
        const std::optional<QString> address = link.address ? resolveLink(*link.address, base_) : std::nullopt;
        if (!address)
            return;
        // The brackets go around the pieces where they stand: \"See \", \"Home\" becomes \"See \",
        // \"[\", \"Home\", \"](address)\".
        pieces_.insertAfter(link.before, QStringLiteral("["));
        pieces_.append(QStringLiteral("](") + *address + u')');
    }

    QStringView text_;
    QUrl base_;
    TagScanner tags_;
    Pieces pieces_;
    // A stack, innermost link last. Closing a link removes only pieces behind its own position,
    // and links still open began at or before that, so their positions stay valid. A link left
    // open at the end of the page is written as plain text.
    std::vector<OpenLink> links_;
    int preDepth_ = 0;
    std::map<QString, RememberedSearch> endSearches_;
    // This search and those in `endSearches_` capture `this`, so a converter must not be copied or
    // moved once built.
    RememberedSearch bodySearch_{[this](qsizetype at) { return bodyStart(at); }};
};

}  // namespace

QString decodeEntities(QStringView text) {
    if (!text.contains(u'&'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    appendDecoded(out, text);
    return out;
}

std::optional<QString> resolveLink(QStringView address, const QUrl &base) {
    // Empty addresses, places within the same page and scripts lead to no other page. The prefixes
    // are tested at the very start, so blanks must be trimmed beforehand, as hrefOf does.
    if (address.isEmpty() || address.startsWith(u'#') ||
        address.startsWith(QLatin1StringView("javascript:"), Qt::CaseInsensitive))
        return std::nullopt;
    const QUrl reference(address.toString(), QUrl::TolerantMode);
    if (!reference.isValid())
        return std::nullopt;
    // A relative address is completed from the page's own: \"b.html\" on a page in \"docs/\" gives
    // \"docs/b.html\" on that host. Full encoding turns a space into \"%20\", which keeps the
    // address in one part inside the Markdown link.
    return base.resolved(reference).toString(QUrl::FullyEncoded);
}

QString tidyText(QStringView text) {
    QString out;
    out.reserve(text.size());
    // `blankPending` remembers empty lines until a line with text follows, so a run becomes one
    // empty line and none is left at the start or end: \"\\n\\na\\n\\n\\nb\\n\" gives
    // \"a\\n\\nb\".
    bool inFence = false;
    bool blankPending = false;
    bool emitted = false;
    const auto emitLine = [&out, &emitted](QStringView line) {
        if (emitted)
            out.append(u'\n');
        out.append(line);
        emitted = true;
    };
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = text.indexOf(u'\n', from);
        const QStringView raw = text.mid(from, end < 0 ? -1 : end - from);
        // Inside a fence only the end of a line is trimmed, since the indentation belongs to the
        // code; empty lines there are written as they come.
        const QStringView line = inFence ? trimBlanksEnd(raw) : trimBlanks(raw);
        // Only a line of exactly three backticks switches the state. The test trims both ends, so
        // an indented closing fence is recognised too.
        if (trimBlanks(line) == u"```")
            inFence = !inFence;
        if (!line.isEmpty() || inFence) {
            if (blankPending)
                emitLine(QStringView());
            emitLine(line);
            blankPending = false;
        } else if (emitted) {
            blankPending = true;
        }
        if (end < 0)
            break;
        from = end + 1;
    }
    return out;
}

PageText htmlToText(QStringView html, const QUrl &base) {
    PageText page;
    // Taken from the raw page, because the converter skips both head and title and would lose it.
    page.title = titleOf(html);
    const QString cleaned = withoutCommentsAndDeclarations(html);
    page.text = Converter(cleaned, base).run();
    return page;
}

// Takes its arguments by value and moves them into the work, so the worker's function owns the
// page and its base and depends on nothing the caller may destroy while this coroutine is
// suspended.
QCoro::Task<PageText> htmlToTextInWorker(QString html, QUrl base) {
    // A page is at most a few megabytes and converts in well under a second; the limit only
    // guards against a fault.
    std::function<PageText(const StopToken &)> work =
        [html = std::move(html), base = std::move(base)](const StopToken &) { return htmlToText(html, base); };
    QCoro::Task<PageText> running = runStoppable<PageText>(std::move(work), std::nullopt, std::chrono::seconds(60));
    PageText page = co_await running;
    co_return page;
}

}  // namespace pelto::tools
