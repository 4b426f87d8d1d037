/*
 * Copies strings and string lists into deques, which do not move their elements when they grow at
 * the end, so pointers handed out earlier stay valid while more arguments are added.
 */
#include "shared/platform/native_arena.h"

namespace pelto {

const char *NativeArena::copy(const QString &text) {
    // QByteArray keeps a terminating zero after its data.
    texts_.push_back(text.toUtf8());
    return texts_.back().constData();
}

const char *const *NativeArena::copy(const QStringList &texts) {
    // The reference survives the loop because the nested `copy` adds to `texts_` only.
    std::vector<const char *> &array = arrays_.emplace_back();
    array.reserve(std::max<qsizetype>(texts.size(), 1));
    for (const QString &text : texts)
        array.push_back(copy(text));
    if (array.empty())
        array.push_back(nullptr);
    return array.data();
}

}  // namespace pelto
