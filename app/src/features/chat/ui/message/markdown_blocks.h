#pragma once
// A reply is drawn block by block so that, while it streams, only the block being written is parsed
// and laid out again. `markdownBlocks` cuts the text at blank lines but never inside a fence, a math
// block, a list or an indented continuation; `MarkdownBlocks` keeps what was made for each block and
// reuses it for every block whose text did not change. A link reference definition can be used from
// anywhere in the text, so a text that has one is never cut.

#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

namespace pelto {

// The blocks of `text` in order, each trimmed, none empty; the untrimmed text as the only block when
// it holds a link reference definition.
QStringList markdownBlocks(const QString &text);

// `text` without a last line of one or two backticks or tildes (and the line break before it): the
// start of a fence being typed, which would otherwise flash up as text.
QString withoutPartialFence(const QString &text);

// Where one split of a text stands, so that a longer text that begins with it is split again only from
// its last safe cut.
struct MarkdownSplit {
    QString text;
    QStringList blocks;
    // The leading blocks whose cut was decided by a complete line: appending text cannot change them.
    qsizetype settledBlocks = 0;
    // Where the lines of the first unsettled block start in `text`.
    qsizetype resumeAt = 0;
    // How many leading blocks this split took over unchanged from the one it extended, and the blocks
    // of that one that it did not take over.
    qsizetype reusedBlocks = 0;
    QStringList droppedBlocks;
    // A link reference definition makes the whole text one block.
    bool wholeText = false;
    // Where a longer text must look for a link reference definition again.
    qsizetype linkScanFrom = 0;
};

// Splits `text` as markdownBlocks does, reusing `previous` when `text` begins with its text.
MarkdownSplit splitMarkdown(const QString &text, MarkdownSplit previous = {});

// The blocks of a text with one rendering each, made by a builder that depends only on a block's text
// (and on the theme and language, whose change calls clear()). Blocks with the same text share one
// rendering; after every build the cache holds exactly the renderings of that build.
template <typename Rendering>
class MarkdownBlocks {
public:
    using Builder = std::function<Rendering(const QString &block)>;

    // Splits `text` and gives one rendering per block, calling `builder` only for new block texts.
    const std::vector<Rendering> &build(const QString &text, const Builder &builder) {
        MarkdownSplit split = splitMarkdown(text, std::move(split_));
        // Blocks taken over unchanged keep their renderings in place, so that a streamed update never
        // hashes the whole reply again; only the blocks after them are looked up.
        const qsizetype reused = std::min(split.reusedBlocks, qsizetype(shown_.size()));
        kept_ = reused;
        shown_.resize(reused);
        for (qsizetype i = reused; i < split.blocks.size(); ++i) {
            const QString &block = split.blocks[i];
            auto found = cache_.find(block);
            if (found == cache_.end()) {
                found = cache_.insert(block, Entry{builder(block), 0});
                ++built_;
            }
            ++found->uses;
            shown_.push_back(found->rendering);
        }
        // Released only now, so that a block that is still there keeps its rendering.
        for (const QString &block : split.droppedBlocks)
            release(block);
        split.droppedBlocks.clear();
        split_ = std::move(split);
        return shown_;
    }

    // The gap between blocks is part of each block's layout: another gap makes every block again.
    void setSpacing(double spacing) {
        if (spacing != spacing_)
            clear();
        spacing_ = spacing;
    }
    double spacing() const { return spacing_; }

    // Forgets every rendering, as a change of theme or language needs.
    void clear() {
        cache_.clear();
        shown_.clear();
        split_ = {};
        kept_ = 0;
    }

    const std::vector<Rendering> &renderings() const { return shown_; }
    const QStringList &blocks() const { return split_.blocks; }
    // How many leading renderings the last build kept in place without looking at them.
    qsizetype keptBlocks() const { return kept_; }
    qsizetype cachedCount() const { return cache_.size(); }
    // How many renderings the builder has made since this object was created.
    qsizetype builtCount() const { return built_; }

private:
    struct Entry {
        Rendering rendering;
        int uses;
    };

    void release(const QString &block) {
        auto found = cache_.find(block);
        if (found != cache_.end() && --found->uses <= 0)
            cache_.erase(found);
    }

    QHash<QString, Entry> cache_;
    std::vector<Rendering> shown_;
    MarkdownSplit split_;
    double spacing_ = 8;
    qsizetype built_ = 0;
    qsizetype kept_ = 0;
};

}  // namespace pelto
