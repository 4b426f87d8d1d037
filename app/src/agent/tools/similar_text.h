#pragma once
// The most similar text. When a file tool cannot find the text it was told to replace, its refusal
// names the stretch of the file most like that text, with line numbers, and quotes it when short,
// so the model can copy the right text without reading the whole file again. A search makes at
// most about 10,000 line comparisons whatever the sizes.

#include <QString>
#include <optional>

namespace pelto::tools {

// A stretch of a file: its first and last line (from 1) and its lines joined with "\n".
struct SimilarStretch {
    qsizetype first = 0;
    qsizetype last = 0;
    QString text;
    bool operator==(const SimilarStretch &) const = default;
};

// The stretch of `fileText` with as many lines as `sought` that scores best, line by line, weighted
// by line length; none when no stretch scores 0.7 or more.
std::optional<SimilarStretch> mostSimilarLines(const QString &fileText, const QString &sought);

// The refusal for text not found in `path`, naming (and when short quoting) the most similar
// stretch. `what` is the sentence's subject.
QString notFoundMessage(const QString &fileText, const QString &sought, const QString &path,
                        const QString &what = QStringLiteral("`oldString`"));

}  // namespace pelto::tools
