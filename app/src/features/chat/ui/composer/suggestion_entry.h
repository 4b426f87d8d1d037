#pragma once
// One row of the message box's suggestion list: a command, a context mention, a process or a
// project file, with the characters the typed query matched, and what choosing it does.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace pelto {

struct SuggestionEntry {
    char16_t icon = 0;  // 0: none
    std::function<void()> onPicked;
    std::optional<QString> subtitle;
    std::vector<qsizetype> subtitleMatches;  // positions in the subtitle shown bold
    QString title;
    std::vector<qsizetype> titleMatches;  // positions in the title shown bold
};

}  // namespace pelto
