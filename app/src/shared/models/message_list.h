#pragma once
// The messages of one chat, held so that copies share every message they have in common. The chat
// controller makes a new snapshot of a chat for every streamed chunk of a reply, and a long chat has
// thousands of messages with tool outputs in them: copying them all per chunk would make a chat
// slower the longer it gets. Here a copy shares the stored messages, and changing the last one (what
// a streamed reply does) copies at most one small block of pointers, whatever the chat's length.
//
// It reads like a vector. A change through a non-const accessor copies only what other lists still
// share (each message, and each block of messages, is copied on its first change), so a list handed
// to another thread or kept in an old snapshot never changes under its reader.
//
// The messages before the last block sit in full blocks of `kBlock`; the last block (1 to kBlock
// messages, none in an empty list) is kept apart, so appending and replacing at the end touch it
// alone.

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "shared/models/chat_message.h"

namespace pelto {

class MessageList {
public:
    static constexpr std::size_t kBlock = 32;

    using value_type = ChatMessage;
    using size_type = std::size_t;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ChatMessage;
        using difference_type = std::ptrdiff_t;
        using pointer = const ChatMessage *;
        using reference = const ChatMessage &;

        const_iterator() = default;
        const_iterator(const MessageList *list, std::size_t index) : list_(list), index_(index) {}

        reference operator*() const { return (*list_)[index_]; }
        pointer operator->() const { return &(*list_)[index_]; }
        reference operator[](difference_type n) const { return (*list_)[index_ + n]; }
        const_iterator &operator++() { return ++index_, *this; }
        const_iterator operator++(int) { return {list_, index_++}; }
        const_iterator &operator--() { return --index_, *this; }
        const_iterator operator--(int) { return {list_, index_--}; }
        const_iterator &operator+=(difference_type n) { return index_ += n, *this; }
        const_iterator &operator-=(difference_type n) { return index_ -= n, *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b) {
            return difference_type(a.index_) - difference_type(b.index_);
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.index_ == b.index_; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.index_ <=> b.index_; }

    private:
        const MessageList *list_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;

    MessageList() = default;
    MessageList(const std::vector<ChatMessage> &messages);  // NOLINT: reads as the vector it replaces
    MessageList(std::initializer_list<ChatMessage> messages);
    template <typename It>
    MessageList(It first, It last) {
        for (; first != last; ++first)
            push_back(*first);
    }

    operator std::vector<ChatMessage>() const { return toVector(); }  // NOLINT
    std::vector<ChatMessage> toVector() const;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    const ChatMessage &operator[](std::size_t index) const { return *item(index); }
    const ChatMessage &front() const { return (*this)[0]; }
    const ChatMessage &back() const { return (*this)[size_ - 1]; }
    // Mutable access: the message (and its block) is copied first when another list shares it.
    ChatMessage &operator[](std::size_t index);
    ChatMessage &front() { return (*this)[0]; }
    ChatMessage &back() { return (*this)[size_ - 1]; }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Puts `message` in place of the one at `index` without copying the one it replaces.
    void set(std::size_t index, ChatMessage message);
    void push_back(ChatMessage message);
    // Appends the message `message` holds as the list's own, without a copy: a reader that makes
    // messages on other threads allocates them there. Nothing else may keep `message`.
    void adopt(std::shared_ptr<ChatMessage> message);
    template <typename... Arguments>
    ChatMessage &emplace_back(Arguments &&...arguments) {
        push_back(ChatMessage(std::forward<Arguments>(arguments)...));
        return back();
    }
    void pop_back();
    // Keeps the first `count` messages; a larger count appends empty user messages.
    void resize(std::size_t count);
    void clear();
    void reserve(std::size_t) {}
    // The first `count` messages, sharing them with this list.
    MessageList first(std::size_t count) const;
    // This list's first `count` messages, then `tail`.
    MessageList replacingFrom(std::size_t count, const std::vector<ChatMessage> &tail) const;

    // Whether the message at `index` is the very object `other` holds at that index: a message
    // neither list has changed since they shared it.
    bool sameAt(std::size_t index, const MessageList &other) const;
    // How many leading messages the lists share as objects; whole shared blocks are skipped at once.
    std::size_t sharedPrefix(const MessageList &other) const;

    bool operator==(const MessageList &other) const;
    bool operator==(const std::vector<ChatMessage> &other) const;

private:
    using Item = std::shared_ptr<ChatMessage>;
    using Block = std::vector<Item>;
    using BlockPtr = std::shared_ptr<Block>;
    using Blocks = std::vector<BlockPtr>;

    std::size_t blocked() const { return size_ - tail_.size(); }
    const Item &item(std::size_t index) const;
    // The item's slot, with the blocks on its way unshared.
    Item &slot(std::size_t index);
    // Moves the last full block back into the tail after the tail emptied.
    void refillTail();

    std::shared_ptr<Blocks> blocks_;  // full blocks of kBlock; null when there are none
    Block tail_;
    std::size_t size_ = 0;
};

}  // namespace pelto
