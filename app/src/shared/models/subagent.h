#pragma once
// A subagent: a specialised agent described in a Markdown file of an agents folder, which the main
// agent hands a task to by name. The record is what the task tools and the system prompt need: its
// instructions, the tools it may use, and the model and effort it asks for.

#include <QString>
#include <QStringList>
#include <optional>

namespace pelto {

struct Subagent {
    QString name;  // never holds white space
    QString description;
    QString prompt;                    // the instructions; never empty for a loaded subagent
    std::optional<QStringList> tools;  // in order of first appearance; none means no restriction
    std::optional<QString> model;
    std::optional<QString> effort;  // lower case
    QString path;

    // One file's text, its path, and the name when the file names none.
    static Subagent parse(const QString &text, const QString &path, const QString &name);
    // Whether the file describes a usable subagent: a name without white space and instructions.
    bool isUsable() const;

    bool operator==(const Subagent &) const = default;
};

}  // namespace pelto
