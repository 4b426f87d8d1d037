/*
 * Compares a token count with its limit and yields a meter fraction, a rounded percent and a
 * warning level, which then selects a colour. The level comes from the exact counts and not from
 * the rounded percent, so 79,999 of 100,000 reads 80 % without a warning.
 */
#include "features/chat/ui/session/context_fill.h"

#include <algorithm>

#include "shared/theme/app_theme.h"

namespace pelto {

ContextFill contextFillOf(qint64 tokens, qint64 limit) {
    ContextFill fill;
    if (limit < 1)
        return fill;
    const qint64 clamped = std::clamp<qint64>(tokens, 0, limit);
    fill.fraction = double(clamped) / double(limit);
    // An outside agent reports its window itself: in 128 bits no reported size can overflow.
    const __int128 used = clamped;
    const __int128 whole = limit;
    // Adding half the divisor rounds: 330,000 of 400,000 gives 66,400,000 / 800,000 = 83.
    fill.percent = qint64((used * 200 + whole) / (2 * whole));
    if (used * 20 >= whole * 19)
        fill.warning = ContextWarning::full;
    else if (used * 5 >= whole * 4)
        fill.warning = ContextWarning::nearlyFull;
    return fill;
}

std::optional<QColor> contextWarningColor(ContextWarning warning, const AppColorScheme &scheme) {
    switch (warning) {
    case ContextWarning::full:
        return scheme.error;
    case ContextWarning::nearlyFull:
        return AppTheme::warning(scheme);
    case ContextWarning::none:
        break;
    }
    return std::nullopt;
}

}  // namespace pelto
