/*
 * Controls where ideographic text may wrap by inserting invisible joiners between neighbouring
 * ideographs. A call to glued first skips text that needs no work, then looks in a cache for the
 * level, and only then runs glue, which walks the text once and asks ICU for word boundaries at
 * the word level. The result can be longer than the input, so offsets into one are not offsets
 * into the other.
 */
#include "shared/widgets/cjk_line_breaks.h"

#include <QHash>
#include <QList>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace pelto {

namespace {

// Takes whole code points, not UTF-16 units. Punctuation such as 、 and 。 lies outside these
// ranges, which is why the breaks beside it survive.
bool isIdeograph(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3134F) ||                                             // supplementary ideographs
           (c >= 0x3041 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF) || c == 0x3005;  // kana, 々
}

// The word boundaries ICU's dictionary finds, as UTF-16 offsets.
QList<int> wordBoundaries(const QString &text) {
    // Built once per thread, because creating the iterator is costly and setText changes its
    // state. If ICU cannot create it the list stays empty, and the word level then glues as
    // tightly as the phrase level.
    thread_local std::unique_ptr<icu::BreakIterator> words = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> iterator(
            icu::BreakIterator::createWordInstance(icu::Locale("zh", "TW"), status));
        return U_SUCCESS(status) ? std::move(iterator) : nullptr;
    }();
    QList<int> boundaries;
    if (!words)
        return boundaries;
    const icu::UnicodeString unicode(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    words->setText(unicode);
    for (int32_t at = words->first(); at != icu::BreakIterator::DONE; at = words->next())
        boundaries << int(at);
    return boundaries;
}

QString glue(const QString &text, CjkLineBreaks::Level level) {
    const QList<int> boundaries = level == CjkLineBreaks::Level::word ? wordBoundaries(text) : QList<int>();
    QString out;
    out.reserve(text.size() + text.size() / 2);
    char32_t previous = 0;
    qsizetype nextBoundary = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is read and copied as one character, so a joiner never lands inside it.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i].unicode());
        if (i > 0 && isIdeograph(previous) && isIdeograph(c)) {
            bool keep = true;
            if (level == CjkLineBreaks::Level::word) {
                // Boundaries and `i` are both UTF-16 offsets and both only rise, so one cursor
                // serves the whole walk. For 代理程式 with boundaries 0, 2 and 4, joiners go in before
                // offsets 1 and 3, and the break at 2 stays open.
                while (nextBoundary < boundaries.size() && boundaries[nextBoundary] < i)
                    ++nextBoundary;
                keep = !(nextBoundary < boundaries.size() && boundaries[nextBoundary] == i);
            }
            if (keep)
                out += CjkLineBreaks::kWordJoiner;
        }
        out += text.mid(i, pair ? 2 : 1);
        previous = c;
        i += pair ? 2 : 1;
    }
    return out;
}

}  // namespace

bool CjkLineBreaks::hasIdeographs(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size()) {
            if (isIdeograph(QChar::surrogateToUcs4(c, text[i + 1])))
                return true;
            ++i;
        } else if (isIdeograph(c.unicode())) {
            return true;
        }
    }
    return false;
}

QString CjkLineBreaks::glued(const QString &text, Level level) {
    if (level == Level::character || !hasIdeographs(text))
        return text;
    // Layout asks again for the same few texts on every resize and paint; the dictionary is slow.
    static QHash<QString, QString> cache[2];
    // One cache per level, since the same text glues differently at each; the character level has
    // already returned.
    QHash<QString, QString> &known = cache[level == Level::phrase ? 0 : 1];
    if (const auto found = known.constFind(text); found != known.constEnd())
        return *found;
    // Dropping everything past 512 entries bounds the memory without tracking use; a dropped text
    // is simply glued again.
    if (known.size() > 512)
        known.clear();
    const QString result = glue(text, level);
    known.insert(text, result);
    return result;
}

}  // namespace pelto
