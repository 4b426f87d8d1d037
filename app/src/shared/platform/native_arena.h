#pragma once
// The C memory of one native request's arguments. The runner copies what it keeps before its entry
// point returns, so everything here is freed as soon as the call has been made.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

namespace pelto {

class NativeArena {
public:
    NativeArena() = default;
    NativeArena(const NativeArena &) = delete;
    NativeArena &operator=(const NativeArena &) = delete;

    // A NUL-terminated UTF-8 copy of `text`, alive as long as the arena.
    const char *copy(const QString &text);
    // An array of such copies in the list's order. It has a slot even for an empty list, so the
    // pointer is always valid; the count goes beside it.
    const char *const *copy(const QStringList &texts);

private:
    std::deque<QByteArray> texts_;
    std::deque<std::vector<const char *>> arrays_;
};

}  // namespace pelto
