#pragma once
// A value or the failure that took its place, for callers that branch on the failure instead of
// letting it abort them. Where a failure should simply end the task, throw instead.

#include <utility>
#include <variant>

namespace pelto {

template <typename T, typename E>
class [[nodiscard]] Result {
public:
    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T &value() const & { return std::get<0>(state_); }
    T &&value() && { return std::get<0>(std::move(state_)); }
    // Only when not ok().
    const E &error() const & { return std::get<1>(state_); }
    E &&error() && { return std::get<1>(std::move(state_)); }

    // The value, or throws the failure (E must be throwable).
    T valueOrThrow() && {
        if (!ok())
            throw std::get<1>(std::move(state_));
        return std::get<0>(std::move(state_));
    }

private:
    template <std::size_t I, typename V>
    Result(std::in_place_index_t<I> index, V &&v) : state_(index, std::forward<V>(v)) {}

    std::variant<T, E> state_;
};

}  // namespace pelto
