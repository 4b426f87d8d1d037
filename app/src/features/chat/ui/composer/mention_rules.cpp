#include "features/chat/ui/composer/mention_rules.h"

#include <algorithm>

#include "features/files/first_sorted.h"
#include "features/files/fuzzy_query.h"
#include "shared/core/text_trim.h"

namespace pelto {

namespace {

bool textHoldsBlank(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isTrimmedBlank(c.unicode()); });
}

// Plain character order of the lower-cased texts without making them: ASCII letters are folded in
// place, and only a path outside ASCII is lower-cased whole (its lower case may change its length).
int compareLoweredPaths(const QString &a, const QString &b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80) {
            const int order = a.toLower().compare(b.toLower());
            return order < 0 ? -1 : order > 0 ? 1 : 0;
        }
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::optional<QString> noteIn(const QString &text) {
    const QStringView trimmed = trimBlanks(text);
    if (trimmed.size() < 3 || trimmed[0] != u'#' || !isTrimmedBlank(trimmed[1].unicode()))
        return std::nullopt;
    qsizetype start = 1;
    while (start < trimmed.size() && isTrimmedBlank(trimmed[start].unicode()))
        ++start;
    // The text is trimmed, so what follows the blanks is the note and it ends in no blank.
    return trimmed.mid(start).toString();
}

std::optional<QString> shellCommandIn(const QString &text) {
    const QStringView trimmed = trimBlanks(text);
    if (!trimmed.startsWith(u'!'))
        return std::nullopt;
    const QStringView command = trimBlanks(trimmed.mid(1));
    if (command.isEmpty())
        return std::nullopt;
    return command.toString();
}

std::optional<Mention> mentionBefore(const QString &text, int caret) {
    if (caret < 0 || caret > text.size())
        return std::nullopt;
    // The run of characters without white space that ends at the caret must begin with the "@":
    // one after any other character, as in an address, begins nothing.
    int start = caret;
    while (start > 0 && !isTrimmedBlank(text[start - 1].unicode()))
        --start;
    if (start == caret || text[start] != u'@')
        return std::nullopt;
    return Mention{text.mid(start + 1, caret - start - 1), start};
}

std::vector<Skill> matchingSkills(const QString &text, const std::vector<Skill> &commands) {
    if (!text.startsWith(u'/') || textHoldsBlank(text))
        return {};
    const QString query = text.mid(1).toLower();
    std::vector<Skill> starting;
    std::vector<Skill> holding;
    for (const Skill &command : commands) {
        const QString name = command.name.toLower();
        if (name.startsWith(query))
            starting.push_back(command);
        else if (name.contains(query))
            holding.push_back(command);
    }
    starting.insert(starting.end(), holding.begin(), holding.end());
    return starting;
}

std::optional<QString> processQueryOf(const QString &query) {
    static const QString prefix = QStringLiteral("process:");
    if (!query.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    return query.mid(prefix.size());
}

std::vector<RankedFile> rankFileMatches(const QStringList &paths, const QString &query) {
    std::vector<RankedFile> ranked;
    if (!query.isEmpty()) {
        for (files::FuzzyResult &best : files::FuzzyQuery(query).best(paths, kMentionFileCount))
            ranked.push_back(RankedFile{std::move(best.indexes), std::move(best.path)});
        return ranked;
    }
    // Counted once per path rather than once per comparison.
    std::vector<int> depths;
    depths.reserve(size_t(paths.size()));
    std::vector<int> order;
    order.reserve(size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        depths.push_back(int(paths[i].count(u'/')));
        order.push_back(int(i));
    }
    const std::vector<int> first = files::firstSorted(order, kMentionFileCount, [&](int a, int b) {
        if (depths[size_t(a)] != depths[size_t(b)])
            return depths[size_t(a)] < depths[size_t(b)] ? -1 : 1;
        return compareLoweredPaths(paths[a], paths[b]);
    });
    for (const int index : first)
        ranked.push_back(RankedFile{{}, paths[index]});
    return ranked;
}

const std::vector<RankedFile> &FileRanking::rank(const std::shared_ptr<const QStringList> &paths,
                                                 const QString &query) {
    if (paths_ && paths_ == paths && query_ == query)
        return result_;
    result_ = paths ? rankFileMatches(*paths, query) : std::vector<RankedFile>{};
    paths_ = paths;
    query_ = query;
    return result_;
}

}  // namespace pelto
