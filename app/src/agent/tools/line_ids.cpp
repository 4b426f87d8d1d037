/*
 * Gives equal lines equal numbers through an open-addressing hash table. A slot leads to an entry
 * in two parallel vectors, one pointing to the first line seen with that id and one holding its
 * hash, so the index in both is the id.
 */
#include "agent/tools/line_ids.h"

#include <QHashFunctions>
#include <cstring>

namespace pelto::tools {

LineIds::LineIds(size_t lines) : seed_(QHashSeed::globalSeed()) {
    // The size is a power of two, so that a mask can wrap positions, and at least twice the line
    // count: 10 lines get 32 slots. The free slots end every probe, and the table never grows, so
    // more distinct lines than slots would loop forever.
    size_t size = 16;
    while (size < 2 * lines)
        size *= 2;
    slots_.assign(size, 0);
    firsts_.reserve(lines);
    hashes_.reserve(lines);
}

int LineIds::idOf(const DiffKey &line) {
    const uint64_t hash = hashOf(line);
    const size_t mask = slots_.size() - 1;
    for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
        const int slot = slots_[at];
        if (slot == 0) {
            const int id = int(firsts_.size());
            slots_[at] = id + 1;
            firsts_.push_back(&line);
            hashes_.push_back(hash);
            return id;
        }
        if (hashes_[size_t(slot - 1)] == hash && *firsts_[size_t(slot - 1)] == line)
            return slot - 1;
    }
}

// Eight bytes of the text at a time, mixed by multiplication; the process's hash seed keeps a text
// made to collide from slowing every diff of it down.
uint64_t LineIds::hashOf(const DiffKey &line) const {
    const auto *bytes = reinterpret_cast<const unsigned char *>(line.text.data());
    size_t left = size_t(line.text.size()) * sizeof(char16_t);
    uint64_t hash = (uint64_t(seed_) ^ 0x9e3779b97f4a7c15ULL) + left + (line.unterminated ? 1 : 0);
    const auto mix = [&hash](uint64_t word) {
        hash = (hash ^ word) * 0xff51afd7ed558ccdULL;
        hash ^= hash >> 32;
    };
    for (; left >= 8; left -= 8, bytes += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes, 8);
        mix(word);
    }
    if (left > 0) {
        uint64_t word = 0;
        std::memcpy(&word, bytes, left);
        mix(word);
    }
    return hash ^ (hash >> 29);
}

}  // namespace pelto::tools
