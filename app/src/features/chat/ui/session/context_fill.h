#pragma once
// How full a chat's context is against its limit, as the session panel's context section shows it:
// a fraction for the meter, a whole percent and a warning level at 80 and 95 per cent. Worked out in
// whole numbers, so a fill of exactly 80 or 95 per cent and a percent ending in a half land where
// they read, not where floating-point rounding puts them.

#include <QColor>
#include <QtGlobal>
#include <optional>

namespace pelto {

struct AppColorScheme;

enum class ContextWarning { none, nearlyFull, full };

struct ContextFill {
    std::optional<double> fraction;  // 0 … 1; none without a limit
    qint64 percent = 0;              // rounded, halves away from zero; 0 without a limit
    ContextWarning warning = ContextWarning::none;

    bool operator==(const ContextFill &) const = default;
};

// A limit below 1 means there is none; tokens beyond the limit fill it, and a negative count none of it.
ContextFill contextFillOf(qint64 tokens, qint64 limit);

// The warning orange of the theme at 80 %, its error colour at 95 %; none below.
std::optional<QColor> contextWarningColor(ContextWarning warning, const AppColorScheme &scheme);

}  // namespace pelto
