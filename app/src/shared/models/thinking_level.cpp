/*
 * Maps thinking levels to their stored names and back. Reading searches through the names that
 * writing uses, so the spellings stand in one place.
 */
#include "shared/models/thinking_level.h"

namespace pelto {

QString thinkingLevelName(ThinkingLevel level) {
    // There is no default case, so a compiler can warn when a new level has no name here.
    switch (level) {
    case ThinkingLevel::off:
        return QStringLiteral("off");
    case ThinkingLevel::low:
        return QStringLiteral("low");
    case ThinkingLevel::medium:
        return QStringLiteral("medium");
    case ThinkingLevel::high:
        return QStringLiteral("high");
    case ThinkingLevel::xhigh:
        return QStringLiteral("xhigh");
    case ThinkingLevel::max:
        return QStringLiteral("max");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("medium");
}

Json thinkingLevelToJson(ThinkingLevel level) { return thinkingLevelName(level); }

ThinkingLevel thinkingLevelFromJson(const Json &json) {
    if (!json.is_string())
        return ThinkingLevel::medium;
    const QString name = json.get<QString>();
    // A new level has to be added to this list too, or its stored name would read back as medium.
    for (ThinkingLevel level : {ThinkingLevel::off, ThinkingLevel::low, ThinkingLevel::medium, ThinkingLevel::high,
                                ThinkingLevel::xhigh, ThinkingLevel::max})
        if (thinkingLevelName(level) == name)
            return level;
    return ThinkingLevel::medium;
}

}  // namespace pelto
