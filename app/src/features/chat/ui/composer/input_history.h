#pragma once
// The texts sent from one message box, newest last, so Up and Down can bring an earlier one back
// into the empty box and Ctrl+R can search them, as in a shell. Kept in memory only and lost with
// the box. Browsing goes on while the box shows exactly the entry last put there; any edit ends it.

#include <QString>
#include <QStringList>
#include <optional>

namespace pelto {

class InputHistory {
public:
    static constexpr int kLimit = 50;

    // Records a sent text, trimmed; a repeat moves to the newest end.
    void add(const QString &text);
    // What Up (-1) or Down (+1) puts into a box holding `current`; none leaves the key to the field.
    std::optional<QString> step(const QString &current, int delta);
    // The entries holding every word of the query (ignoring case), newest first.
    QStringList search(const QString &query) const;
    // Every edit the user makes in the box.
    void onEdited(const QString &text);
    bool isEmpty() const { return entries_.isEmpty(); }
    void reset() { position_.reset(); }

    const QStringList &entries() const { return entries_; }
    std::optional<int> position() const { return position_; }

private:
    QStringList entries_;
    std::optional<int> position_;
};

}  // namespace pelto
