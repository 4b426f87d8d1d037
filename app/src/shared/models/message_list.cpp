/*
 * Keeps messages behind shared pointers on three levels: the list of blocks, each block and each
 * message. Reading goes through `item`; changing goes through `slot`, which copies the shared
 * levels above a message, after which `operator[]` copies the message itself if needed. Growing
 * and shrinking keep two rules that the other methods rely on: a list with messages has a
 * non-empty tail, and `blocks_` is null when there are no full blocks.
 */
#include "shared/models/message_list.h"

#include <algorithm>

namespace pelto {

namespace {

// Another list may hold this too: it has to be copied before a change. Read without ordering, as
// implicitly shared containers do: a holder that lets go meanwhile only costs a needless copy.
template <typename T>
bool shared(const std::shared_ptr<T> &pointer) {
    return pointer.use_count() > 1;
}

}  // namespace

MessageList::MessageList(const std::vector<ChatMessage> &messages) {
    for (const ChatMessage &message : messages)
        push_back(message);
}

MessageList::MessageList(std::initializer_list<ChatMessage> messages) {
    for (const ChatMessage &message : messages)
        push_back(message);
}

std::vector<ChatMessage> MessageList::toVector() const {
    std::vector<ChatMessage> messages;
    messages.reserve(size_);
    for (const ChatMessage &message : *this)
        messages.push_back(message);
    return messages;
}

// With 80 messages, 64 sit in blocks and 16 in the tail: index 70 is tail entry 6, and index 40 is
// entry 8 of block 1. The index is not checked.
const MessageList::Item &MessageList::item(std::size_t index) const {
    const std::size_t inBlocks = blocked();
    if (index >= inBlocks)
        return tail_[index - inBlocks];
    return (*(*blocks_)[index / kBlock])[index % kBlock];
}

MessageList::Item &MessageList::slot(std::size_t index) {
    const std::size_t inBlocks = blocked();
    if (index >= inBlocks)
        return tail_[index - inBlocks];
    // The outer level must come first. Copying the block list adds a holder to each block, and
    // only then does the check below see that the block is shared.
    if (shared(blocks_))
        blocks_ = std::make_shared<Blocks>(*blocks_);
    BlockPtr &block = (*blocks_)[index / kBlock];
    if (shared(block))
        block = std::make_shared<Block>(*block);
    return (*block)[index % kBlock];
}

ChatMessage &MessageList::operator[](std::size_t index) {
    Item &held = slot(index);
    // Checked after `slot`, because copying a block there adds a holder to each of its messages.
    if (shared(held))
        held = std::make_shared<ChatMessage>(*held);
    return *held;
}

void MessageList::set(std::size_t index, ChatMessage message) {
    // Only this list's pointer is replaced, so other lists go on holding the old message.
    slot(index) = std::make_shared<ChatMessage>(std::move(message));
}

void MessageList::push_back(ChatMessage message) { adopt(std::make_shared<ChatMessage>(std::move(message))); }

void MessageList::adopt(std::shared_ptr<ChatMessage> message) {
    // A full tail moves into the blocks only when one more message arrives: 32 messages are all
    // tail, and the 33rd makes one block and a tail of one.
    if (tail_.size() == kBlock) {
        auto full = std::make_shared<Block>(std::move(tail_));
        // Another list may hold the same block list, so it is copied before the new block is
        // added; an unshared one is extended in place.
        auto blocks =
            blocks_ ? (shared(blocks_) ? std::make_shared<Blocks>(*blocks_) : blocks_) : std::make_shared<Blocks>();
        blocks->push_back(std::move(full));
        blocks_ = std::move(blocks);
        tail_ = Block();
        tail_.reserve(kBlock);
    }
    tail_.push_back(std::move(message));
    ++size_;
}

void MessageList::refillTail() {
    if (!tail_.empty() || !blocks_ || blocks_->empty())
        return;
    // The block is about to be removed from the list of blocks, which must not happen under
    // another holder.
    if (shared(blocks_))
        blocks_ = std::make_shared<Blocks>(*blocks_);
    // Copies up to `kBlock` pointers, not messages; other lists may still use the block itself.
    tail_ = *blocks_->back();
    blocks_->pop_back();
    if (blocks_->empty())
        blocks_.reset();
}

// The list must not be empty. Going from 33 messages to 32 empties the tail, and the last block
// then becomes the tail again.
void MessageList::pop_back() {
    tail_.pop_back();
    --size_;
    refillTail();
}

void MessageList::resize(std::size_t count) {
    if (count >= size_) {
        while (size_ < count)
            push_back(ChatMessage());
        return;
    }
    *this = first(count);
}

void MessageList::clear() { *this = MessageList(); }

MessageList MessageList::first(std::size_t count) const {
    count = std::min(count, size_);
    // The cut falls in the tail or right at its start, so all blocks stay shared. Cutting 80 to 64
    // empties the tail, and refilling brings back messages 32 to 63.
    if (count >= blocked()) {
        MessageList kept = *this;
        kept.tail_.resize(count - blocked());
        kept.size_ = count;
        kept.refillTail();
        return kept;
    }
    MessageList kept;
    // For a count of 40, block 0 is shared and messages 32 to 39 go to the tail. For 64 there is
    // no remainder, so the second block is left out here and its messages form the tail, which
    // would otherwise be empty.
    const std::size_t wholeBlocks = count / kBlock;
    // Whole blocks are shared; the rest of the cut block becomes the new tail.
    if (wholeBlocks > 0 && count % kBlock != 0) {
        kept.blocks_ = std::make_shared<Blocks>(blocks_->begin(), blocks_->begin() + wholeBlocks);
        kept.size_ = wholeBlocks * kBlock;
    } else if (wholeBlocks > 0) {
        kept.blocks_ = std::make_shared<Blocks>(blocks_->begin(), blocks_->begin() + wholeBlocks - 1);
        if (kept.blocks_->empty())
            kept.blocks_.reset();
        kept.size_ = (wholeBlocks - 1) * kBlock;
    }
    // Copies pointers only, so these messages stay shared with this list.
    for (std::size_t i = kept.size_; i < count; ++i) {
        kept.tail_.push_back(item(i));
        ++kept.size_;
    }
    kept.refillTail();
    return kept;
}

MessageList MessageList::replacingFrom(std::size_t count, const std::vector<ChatMessage> &tail) const {
    MessageList replaced = first(count);
    for (const ChatMessage &message : tail)
        replaced.push_back(message);
    return replaced;
}

bool MessageList::sameAt(std::size_t index, const MessageList &other) const {
    return index < size_ && index < other.size_ && item(index) == other.item(index);
}

std::size_t MessageList::sharedPrefix(const MessageList &other) const {
    const std::size_t limit = std::min(size_, other.size_);
    std::size_t same = 0;
    // Also true when both are null; both blocked counts are then 0 and the comparison starts at
    // the first message.
    if (blocks_ == other.blocks_) {
        // A change at the end leaves every full block shared as one.
        same = std::min(blocked(), other.blocked());
    } else if (blocks_ && other.blocks_) {
        const std::size_t blocks = std::min(blocks_->size(), other.blocks_->size());
        while (same / kBlock < blocks && (*blocks_)[same / kBlock] == (*other.blocks_)[same / kBlock])
            same += kBlock;
    }
    // Goes on message by message, even through a block that was copied. If a copy changed only
    // message 40, block 0 is skipped whole, 32 to 39 are still the same objects, and the result is
    // 40.
    while (same < limit && item(same) == other.item(same))
        ++same;
    return same;
}

bool MessageList::operator==(const MessageList &other) const {
    if (size_ != other.size_)
        return false;
    // Message contents are compared only where the two lists hold different objects, which keeps
    // comparing a chat with its recent snapshot cheap.
    for (std::size_t i = sharedPrefix(other); i < size_; ++i)
        if (item(i) != other.item(i) && !(*item(i) == *other.item(i)))
            return false;
    return true;
}

bool MessageList::operator==(const std::vector<ChatMessage> &other) const {
    // The size check must come first, since `std::equal` reads as many messages from `other` as
    // this list has.
    return size_ == other.size() && std::equal(begin(), end(), other.begin());
}

}  // namespace pelto
