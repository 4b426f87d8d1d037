#pragma once
// The collector of one output stream of a command the model ran. The model needs the start of the
// output (what ran) and its end (how it ended), not megabytes in between, so only the first and
// the last 8000 characters are kept, in bounded memory however much the command writes. A cut
// never splits a surrogate pair.

#include <QString>

namespace pelto {

class TruncatingOutput {
public:
    static constexpr qsizetype kHeadLength = 8000;
    static constexpr qsizetype kTailLength = 8000;
    // The tail is cut back to its last kTailLength characters only once it passes this, not at
    // every chunk.
    static constexpr qsizetype kTailSlack = 128000;

    void write(const QString &chunk);
    // The whole output when at most head + tail characters were written; else the head, a note
    // of how many characters were left out, and the tail.
    QString toString() const;

    qsizetype written() const { return written_; }

private:
    QString head_;
    QString tail_;
    qsizetype written_ = 0;
    bool headClosed_ = false;
};

// The end of a long text for the model: a text of at most 16000 characters unchanged, else its last
// 16000 characters after a note of how many earlier ones were left out. `droppedBefore` counts
// characters that came before `text` and were already thrown away unseen; the note counts them too.
QString truncateOutputStart(const QString &text, qint64 droppedBefore = 0);

}  // namespace pelto
