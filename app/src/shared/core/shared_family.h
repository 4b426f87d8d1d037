#pragma once
// One object per key, shared by everyone who watches that key and dropped when the last watcher
// lets go: two screens that ask for the same key share one loaded value instead of loading it twice.
// Watching is holding the shared pointer. Objects are deleted with deleteLater, so a watcher may let
// go from inside one of the object's own signals.

#include <QObject>
#include <functional>
#include <map>
#include <memory>

namespace pelto {

template <typename Key, typename Entry>
class SharedFamily {
public:
    // The live object of the key, else a new one from `make`.
    std::shared_ptr<Entry> watch(const Key &key, const std::function<Entry *()> &make) {
        std::erase_if(entries_, [](const auto &entry) { return entry.second.expired(); });
        if (const auto found = entries_.find(key); found != entries_.end()) {
            if (std::shared_ptr<Entry> live = found->second.lock())
                return live;
        }
        std::shared_ptr<Entry> made(make(), [](Entry *entry) { entry->deleteLater(); });
        entries_[key] = made;
        return made;
    }

    // How many keys have an object someone still watches.
    size_t watched() const {
        size_t count = 0;
        for (const auto &entry : entries_)
            count += entry.second.expired() ? 0 : 1;
        return count;
    }

private:
    std::map<Key, std::weak_ptr<Entry>> entries_;
};

}  // namespace pelto
