#pragma once
// How replies look: the text styles, colours, spacings and rules that every block of a reply is laid
// out and painted with, derived from the theme. The remote chat screens draw replies with the same
// sheet, so a reply reads the same everywhere.

#include <QColor>
#include <QFont>
#include <QStringList>

#include "shared/theme/monospace_font.h"

namespace pelto {

class ThemeData;

struct ReplyTextStyle {
    QFont font;
    qreal lineHeight = 1;  // multiple of the font size
    QColor color;
    qreal spaceAbove = 0;
};

struct ReplyMarkdownStyleSheet {
    ReplyTextStyle paragraph;
    ReplyTextStyle headings[4];  // h1 … h4; h5 and h6 read as h4
    int strongWeight = 600;
    QColor link;
    QColor linkUnderline;
    QFont inlineCode;
    QColor inlineCodeColor;
    QColor inlineCodeBackground;
    // Code blocks: no inner space, a rounded frame with a 1-unit outline on the low container colour.
    qreal codeBlockRadius = 12;
    QColor codeBlockFill;
    // What a reply is shown on: the colour a wide formula or table fades into at its edges.
    QColor surface;
    QFont codeFont;
    qreal codeLineHeight = 1.5;
    QColor codeColor;
    QColor mutedText;
    qreal quoteIndent = 14;
    qreal quoteSpace = 2;
    qreal quoteRuleWidth = 3;
    qreal listIndent = 24;
    qreal blockSpacing = 14;
    // Table cells: 0 left, 8 above, 20 right, 8 below.
    qreal cellLeft = 0, cellTop = 8, cellRight = 20, cellBottom = 8;
    QColor rule;  // every rule and border
    QColor selection;
    QColor hover;
};

ReplyMarkdownStyleSheet replyMarkdownStyleSheet(const ThemeData &theme);

}  // namespace pelto
