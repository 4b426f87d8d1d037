#pragma once
// The front matter that agent customisation files (skills, commands, subagents, output styles, rule
// files) open with: a fenced block of "key: value" lines before the Markdown body. Users write it
// as YAML, but only flat keys are ever read, so this reads the forgiving subset those files use
// instead of a full YAML parser that would reject a whole file over one odd line.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace pelto {

// Keys in order of first appearance; a key seen again replaces its value in place.
class FrontMatter {
public:
    void set(const QString &key, const QString &value);
    // The key's value, or the empty text when the key is absent.
    QString value(const QString &key) const;
    bool contains(const QString &key) const;
    bool isEmpty() const { return entries_.empty(); }
    const std::vector<std::pair<QString, QString>> &entries() const { return entries_; }

private:
    std::vector<std::pair<QString, QString>> entries_;
};

struct FrontMatterText {
    FrontMatter frontMatter;
    QString body;
    // What could not be read, one phrase each ("line 3 isn't a key and a value"), so the reader can
    // tell the user which file to fix while the file still loads with the rest.
    QStringList problems;
};

// Never fails: a missing closing fence means the file has no front matter (the body is then the
// whole text, unchanged), and lines that are not "key: value" or a continuation are ignored.
// Folded, literal and list values become their words joined by single spaces.
FrontMatterText parseFrontmatter(const QString &text);

}  // namespace pelto
