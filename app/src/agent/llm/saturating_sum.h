#pragma once
// Token counts come from a provider's response; adding two of them must not wrap around.

#include <QtGlobal>
#include <limits>

namespace pelto::llm {

inline qint64 saturatingSum(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

}  // namespace pelto::llm
