#pragma once
// The text md4c reads: the original with the parser's stand-ins put in, as UTF-8, and for every byte
// of it the place in the original it came from, so that whatever md4c reports can be read back from
// the original characters.

#include <QByteArray>
#include <QString>
#include <vector>

namespace pelto {

// Characters [start, end) of the original replaced by `replacement`; start == end inserts.
struct SourceEdit {
    qsizetype start = 0;
    qsizetype end = 0;
    QString replacement;
};

class MarkdownSource {
public:
    // `edits` may come in any order but must not overlap.
    MarkdownSource(const QString &original, std::vector<SourceEdit> edits = {});

    const QString &original() const { return original_; }
    const QByteArray &utf8() const { return utf8_; }

    // Whether md4c's pointer points into this text (md4c also hands out texts of its own).
    bool holds(const char *pointer) const {
        return pointer >= utf8_.constData() && pointer <= utf8_.constData() + utf8_.size();
    }
    // The original position of a byte: the start of an edit for its first byte, the end of the edit
    // for any later one, so that a range read back never shows part of a stand-in.
    qsizetype originalAt(const char *pointer) const { return originalAt_[pointer - utf8_.constData()]; }
    // The original characters a range of md4c's text came from.
    QString originalText(const char *pointer, qsizetype size) const;

private:
    QString original_;
    QByteArray utf8_;
    std::vector<qsizetype> originalAt_;
};

}  // namespace pelto
