#pragma once
// A map of at most a fixed number of entries that drops the least recently used one when a new one
// would exceed it. Looking an entry up counts as a use. For one thread.

#include <QHash>
#include <list>
#include <utility>

namespace pelto {

template <typename Key, typename Value>
class RecentCache {
public:
    explicit RecentCache(qsizetype capacity) : capacity_(capacity) {}

    // The entry's value, now the most recently used; null when there is none. Valid until the next
    // insert.
    const Value *find(const Key &key) {
        const auto found = index_.constFind(key);
        if (found == index_.constEnd())
            return nullptr;
        order_.splice(order_.end(), order_, found.value());
        return &found.value()->second;
    }

    // Stores or replaces the entry as the most recently used one.
    void insert(const Key &key, Value value) {
        const auto found = index_.constFind(key);
        if (found != index_.constEnd()) {
            found.value()->second = std::move(value);
            order_.splice(order_.end(), order_, found.value());
            return;
        }
        order_.emplace_back(key, std::move(value));
        index_.insert(key, std::prev(order_.end()));
        while (qsizetype(order_.size()) > capacity_) {
            index_.remove(order_.front().first);
            order_.pop_front();
        }
    }

    bool contains(const Key &key) const { return index_.contains(key); }
    qsizetype size() const { return qsizetype(order_.size()); }

private:
    using Entries = std::list<std::pair<Key, Value>>;
    qsizetype capacity_;
    Entries order_;  // least recently used first
    QHash<Key, typename Entries::iterator> index_;
};

}  // namespace pelto
