#pragma once
// The plain texts of chats whose messages are not in memory, kept for the chat search so that a
// chat file is read once while its text stays here. Bounded by the total number of characters;
// the least recently used texts go first.

#include <QHash>
#include <QString>
#include <list>
#include <optional>

namespace pelto {

class SearchTextCache {
public:
    static constexpr qsizetype defaultLimit = 33'554'432;

    explicit SearchTextCache(qsizetype limit = defaultLimit) : limit_(limit) {}

    // The chat's text, which becomes the most recently used; none when it is not kept.
    std::optional<QString> take(const QString &id);
    // Replaces the chat's text; a text longer than the limit is not kept.
    void add(const QString &id, const QString &text);
    void remove(const QString &id);

    qsizetype limit() const { return limit_; }
    qsizetype total() const { return total_; }
    qsizetype size() const { return qsizetype(order_.size()); }

private:
    struct Entry {
        QString id;
        QString text;
    };
    qsizetype limit_;
    qsizetype total_ = 0;
    std::list<Entry> order_;  // least recently used first
    QHash<QString, std::list<Entry>::iterator> byId_;
};

}  // namespace pelto
