#pragma once
// An output style: instructions that change how the agent talks while it works, picked by name.
// Three are built in; users add their own as Markdown files, and one of theirs hides a built-in
// style of the same name. Loading the files lives with the skill library; the look-ups here are
// pure so the agent loop can use them on the loaded list.

#include <QString>
#include <optional>
#include <vector>

namespace pelto {

struct OutputStyle {
    QString name;  // compared without regard to case
    QString description;
    QString instructions;  // never empty for a style read from a file
    bool keepCodingInstructions = true;
    std::optional<QString> path;  // none for the built-in styles

    // A style file's text, its path and its file name without ".md".
    static OutputStyle parse(const QString &text, const QString &path, const QString &name);

    bool operator==(const OutputStyle &) const = default;
};

// "default" (no instructions), "explanatory" and "learning", in that order.
const std::vector<OutputStyle> &builtInOutputStyles();

// The first of the loaded and then the built-in styles whose name equals `name` trimmed, ignoring
// case; none when no style has it.
std::optional<OutputStyle> findOutputStyle(const QString &name, const std::vector<OutputStyle> &loaded);

// The built-in styles no loaded style hides, then every loaded style: the picker's list.
std::vector<OutputStyle> availableOutputStyles(const std::vector<OutputStyle> &loaded);

}  // namespace pelto
