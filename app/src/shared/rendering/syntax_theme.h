#pragma once
// The colours and font styles of highlighted code, read from one of highlight.js's own theme style
// sheets, so that code looks as highlight.js's themes draw it: GitHub in the light theme, Atom One
// Dark in the dark one. A theme sheet is a list of rules whose selectors are class names, joined
// (".hljs-title.class_": both on one span) or nested (".hljs-meta .hljs-string": a string inside a
// meta span); the most specific rule wins, and a later one among equals.

#include <QColor>
#include <QString>
#include <QTextCharFormat>
#include <optional>
#include <vector>

#include "shared/rendering/highlight_node.h"

namespace pelto {

// A piece of highlighted code in one format.
struct SyntaxRun {
    QString text;
    QTextCharFormat format;
};

class SyntaxTheme {
public:
    enum class Brightness { light, dark };

    // The theme for the app's brightness, from the style sheets built into the app.
    static const SyntaxTheme &forBrightness(Brightness brightness);
    static SyntaxTheme fromCss(const QString &css);

    // The code's own colours (the ".hljs" rule).
    QColor foreground() const { return foreground_; }
    QColor background() const { return background_; }

    // The format of text inside spans with these class attributes, outermost first; empty where
    // no rule applies, so the code's own style shows.
    QTextCharFormat format(const QStringList &classAttributes) const;

    // The nodes as runs of text, each in the format its spans give it; neighbouring runs in the
    // same format are joined.
    std::vector<SyntaxRun> runs(const HighlightNodes &nodes) const;

private:
    struct Rule {
        std::vector<QStringList> selector;  // compound selectors, outermost first; each a set of classes
        int specificity = 0;
        QTextCharFormat format;
    };
    std::vector<Rule> rules_;
    QColor foreground_;
    QColor background_;

    void collect(const HighlightNodes &nodes, QStringList &chain, std::vector<SyntaxRun> &into) const;
};

}  // namespace pelto
