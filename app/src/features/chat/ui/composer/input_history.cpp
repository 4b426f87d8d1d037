/*
 * Keeps the sent texts in one list, oldest first, with an optional index into it that is set only
 * while browsing. Adding a text changes the list and so drops the index; stepping sets or moves
 * it, and an edit that differs from the indexed entry drops it. Searching reads the list alone and
 * leaves browsing as it is.
 */
#include "features/chat/ui/composer/input_history.h"

#include "shared/core/text_trim.h"

namespace pelto {

void InputHistory::add(const QString &text) {
    const QString trimmed = trimBlanks(text).toString();
    if (trimmed.isEmpty())
        return;
    // Every add removes the old copy first, so there is at most one to remove.
    entries_.removeOne(trimmed);
    entries_.append(trimmed);
    while (entries_.size() > kLimit)
        entries_.removeFirst();
    position_.reset();
}

std::optional<QString> InputHistory::step(const QString &current, int delta) {
    if (entries_.isEmpty())
        return std::nullopt;
    int base = 0;
    if (!position_) {
        // Only Up in an empty box starts browsing.
        if (!current.isEmpty() || delta > 0)
            return std::nullopt;
        // One past the newest, so the first Up lands on the last entry: with 3 entries, 3 - 1 = 2.
        base = int(entries_.size());
    } else {
        if (current != entries_[*position_])
            return std::nullopt;
        base = *position_;
    }
    const int index = base + delta;
    if (index < 0)
        return current;
    if (index < entries_.size()) {
        position_ = index;
        return entries_[index];
    }
    // Down from the newest entry empties the box and ends browsing.
    position_.reset();
    return QString();
}

QStringList InputHistory::search(const QString &query) const {
    QStringList words;
    QString word;
    for (const QChar c : query.toLower()) {
        if (isTrimmedBlank(c.unicode())) {
            if (!word.isEmpty())
                words.append(std::exchange(word, QString()));
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words.append(word);
    QStringList found;
    for (auto entry = entries_.crbegin(); entry != entries_.crend(); ++entry) {
        const QString lowered = entry->toLower();
        // With no words the test holds for every entry, so a blank query lists the whole history.
        if (std::all_of(words.begin(), words.end(), [&](const QString &each) { return lowered.contains(each); }))
            found.append(*entry);
    }
    return found;
}

void InputHistory::onEdited(const QString &text) {
    if (position_ && text != entries_[*position_])
        position_.reset();
}

}  // namespace pelto
