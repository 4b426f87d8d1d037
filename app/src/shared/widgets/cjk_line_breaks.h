#pragma once

#include <QString>

namespace pelto {

// Where Chinese (and Japanese) text may wrap. Line breaking rules allow a break between any two
// ideographs, which splits words such as 代理程式 across lines; a reader expects a break at a
// punctuation mark, or failing that between words. This marks the places where no break may fall
// with word joiners (U+2060), which the text layout honours and draws as nothing.
class CjkLineBreaks {
public:
    enum class Level {
        phrase,     // breaks only at punctuation and spaces
        word,       // also between words, as a dictionary finds them
        character,  // anywhere the line breaking rules allow
    };

    // `text` with word joiners between the ideographs that `level` keeps together. Text without
    // ideographs comes back unchanged at every level.
    static QString glued(const QString &text, Level level);
    // True when `text` holds an ideograph, so the levels differ.
    static bool hasIdeographs(const QString &text);
    static constexpr QChar kWordJoiner = QChar(0x2060);
};

}  // namespace pelto
