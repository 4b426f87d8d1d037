#pragma once
// The entries of a grep result ("path:7: text", "path-8- text", "--", a path, "path:3"), kept as
// the bytes they were found as, one after another in one buffer. A search that finds a hundred
// thousand lines then builds no string per line and converts nothing while it runs; only the
// entries a caller shows become text, and a caller that prints bytes never converts at all.
// Paths are held as file-system bytes (see fileNameBytes), so a name that is not UTF-8 comes back
// as the same text it went in as.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace pelto::tools {

class GrepEntries {
public:
    qsizetype size() const { return qsizetype(ends_.size()); }
    bool isEmpty() const { return ends_.empty(); }

    // The bytes of entry `i`.
    QByteArrayView at(qsizetype i) const;
    // Entry `i` as text.
    QString text(qsizetype i) const;
    // The entries from `first` on, as text.
    QStringList texts(qsizetype first = 0) const;
    // True for the "--" between groups of context lines (a path "--" is an entry, not this).
    bool isSeparator(qsizetype i) const { return separators_[size_t(i)]; }

    // The bytes of entries `first` to `end` (not included) together.
    qsizetype bytesOf(qsizetype first, qsizetype end) const { return startOf(end) - startOf(first); }

    void append(QByteArrayView entry);
    void appendSeparator();
    // Entry `i` of `other`, separator or not.
    void appendFrom(const GrepEntries &other, qsizetype i);
    // Entries `first` to `end` (not included) of `other`, in one copy.
    void appendRange(const GrepEntries &other, qsizetype first, qsizetype end);

    // Empties the list but keeps its memory for the next entries.
    void clear();
    void reserve(qsizetype entries, qsizetype bytes);

    // Builds an entry in place: its bytes go to `open()` and the entry ends at `close()`, so that
    // one is put together from pieces without a buffer of its own.
    QByteArray &open() { return bytes_; }
    void close();

    friend bool operator==(const GrepEntries &a, const GrepEntries &b) {
        return a.ends_ == b.ends_ && a.separators_ == b.separators_ && a.bytes_ == b.bytes_;
    }

private:
    qsizetype startOf(qsizetype i) const { return i == 0 ? 0 : ends_[size_t(i - 1)]; }

    QByteArray bytes_;
    std::vector<qsizetype> ends_;
    std::vector<bool> separators_;
};

}  // namespace pelto::tools
