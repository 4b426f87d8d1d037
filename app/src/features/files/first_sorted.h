#pragma once
// The first few items of a sequence under a comparison, without sorting the whole sequence: a
// bounded heap keeps at most `count` items, so picking the best 50 of 100,000 paths costs about
// n log 50 comparisons. Among equal items the earlier one in the input wins and comes first.

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace pelto::files {

// At most `count` items in ascending order of `compare` (negative: the first comes before), equal
// items in input order.
template <typename T, typename Compare>
std::vector<T> firstSorted(const std::vector<T> &items, long long count, Compare compare) {
    if (count < 1)
        return {};
    using Numbered = std::pair<const T *, size_t>;
    // The heap's top is the kept item that would come last: the greatest, and among equals the
    // latest in the input.
    const auto later = [&compare](const Numbered &a, const Numbered &b) {
        const auto order = compare(*a.first, *b.first);
        return order != 0 ? order < 0 : a.second < b.second;
    };
    std::vector<Numbered> heap;
    heap.reserve(size_t(std::min<long long>(count, (long long)items.size())));
    for (size_t i = 0; i < items.size(); ++i) {
        if ((long long)heap.size() < count) {
            heap.emplace_back(&items[i], i);
            std::push_heap(heap.begin(), heap.end(), later);
        } else if (compare(items[i], *heap.front().first) < 0) {
            std::pop_heap(heap.begin(), heap.end(), later);
            heap.back() = {&items[i], i};
            std::push_heap(heap.begin(), heap.end(), later);
        }
    }
    std::sort_heap(heap.begin(), heap.end(), later);
    std::vector<T> kept;
    kept.reserve(heap.size());
    for (const Numbered &item : heap)
        kept.push_back(*item.first);
    return kept;
}

}  // namespace pelto::files
