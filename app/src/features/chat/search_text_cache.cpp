/*
 * Keeps the texts in a list ordered by use, with a hash of list iterators to find and move an
 * entry without a search.
 */
#include "features/chat/search_text_cache.h"

namespace pelto {

std::optional<QString> SearchTextCache::take(const QString &id) {
    const auto found = byId_.constFind(id);
    if (found == byId_.cend())
        return std::nullopt;
    // Splicing moves the node itself, so the iterator in the hash stays valid.
    order_.splice(order_.end(), order_, found.value());
    return found.value()->text;
}

void SearchTextCache::add(const QString &id, const QString &text) {
    // Comes before the size check, so an oversized new text still drops the outdated one.
    remove(id);
    if (text.size() > limit_)
        return;
    order_.push_back({id, text});
    byId_.insert(id, std::prev(order_.end()));
    total_ += text.size();
    while (total_ > limit_ && !order_.empty()) {
        total_ -= order_.front().text.size();
        byId_.remove(order_.front().id);
        order_.pop_front();
    }
}

void SearchTextCache::remove(const QString &id) {
    const auto found = byId_.find(id);
    if (found == byId_.end())
        return;
    total_ -= found.value()->text.size();
    order_.erase(found.value());
    byId_.erase(found);
}

}  // namespace pelto
