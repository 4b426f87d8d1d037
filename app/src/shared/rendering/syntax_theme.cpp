/*
 * Turns a CSS theme sheet into rules sorted by specificity and applies them to a tree of highlight
 * nodes. fromCss cuts the text at braces, commas and semicolons, and keeps the selectors made
 * wholly of class names. runs walks the tree through collect, which holds the class attributes of
 * the open spans as a stack and asks format for the merged style at each piece of text. Since the
 * rules are sorted when the sheet is read, format can merge the matching ones in list order and
 * let later ones overwrite earlier ones.
 */
#include "shared/rendering/syntax_theme.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace pelto {

namespace {

// A selector of class names only, as "a.b .c" → [[a, b], [c]]; none for any other kind.
std::optional<std::vector<QStringList>> classSelector(const QString &text) {
    std::vector<QStringList> compounds;
    for (const QString &part : text.split(u' ', Qt::SkipEmptyParts)) {
        // One part without a leading dot rejects the whole selector: "pre code.hljs" gives none,
        // not a rule for .hljs.
        if (!part.startsWith(u'.'))
            return std::nullopt;
        QStringList classes = part.mid(1).split(u'.');
        // An empty name comes from a lone, doubled or trailing dot, as in ".a..b".
        if (classes.contains(QString()))
            return std::nullopt;
        compounds.push_back(std::move(classes));
    }
    if (compounds.empty())
        return std::nullopt;
    return compounds;
}

// Unhandled properties and colours Qt cannot parse stay unset in the format, so merging it does
// not overwrite what a less specific rule gave.
QTextCharFormat declarations(const QString &text) {
    QTextCharFormat format;
    for (const QString &declaration : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0)
            continue;
        const QString name = declaration.left(colon).trimmed().toLower();
        const QString value = declaration.mid(colon + 1).trimmed().toLower();
        if (name == u"color" && QColor::isValidColor(value)) {
            format.setForeground(QColor(value));
        } else if ((name == u"background" || name == u"background-color") && QColor::isValidColor(value)) {
            format.setBackground(QColor(value));
        } else if (name == u"font-style") {
            format.setFontItalic(value == u"italic" || value == u"oblique");
        } else if (name == u"font-weight") {
            bool number = false;
            const int weight = value.toInt(&number);
            // 700 gives Bold and 400 gives Normal. Normal is set explicitly so that it can undo a
            // bold merged earlier.
            format.setFontWeight(value == u"bold" || (number && weight >= 600) ? QFont::Bold : QFont::Normal);
        } else if (name == u"text-decoration") {
            format.setFontUnderline(value.contains(u"underline"));
        }
    }
    return format;
}

// Whether the compounds, outermost first, lie along the chain of elements ending at its last,
// which the last compound must be.
bool matches(const std::vector<QStringList> &selector, const std::vector<QStringList> &chain) {
    // The element may carry more classes than the compound names: [hljs-title, class_] meets
    // .hljs-title as well as .hljs-title.class_.
    const auto has = [](const QStringList &element, const QStringList &compound) {
        return std::all_of(compound.begin(), compound.end(), [&](const QString &c) { return element.contains(c); });
    };
    if (chain.empty() || !has(chain.back(), selector.back()))
        return false;
    // Searches outwards from the parent of the last element. For ".x .a" in the chain hljs, x, y,
    // a it starts at y, skips it and stops at x. Taking the nearest match is enough, as it leaves
    // the most ancestors for the compounds still to be placed.
    qsizetype element = qsizetype(chain.size()) - 2;
    for (qsizetype i = qsizetype(selector.size()) - 2; i >= 0; --i) {
        while (element >= 0 && !has(chain[size_t(element)], selector[size_t(i)]))
            --element;
        if (element < 0)
            return false;
        // Moves past the matched element, so one span cannot stand for two nested compounds.
        --element;
    }
    return true;
}

SyntaxTheme load(const QString &resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The syntax theme %s is missing from the app.", qPrintable(resource));
    return SyntaxTheme::fromCss(QString::fromUtf8(file.readAll()));
}

}  // namespace

SyntaxTheme SyntaxTheme::fromCss(const QString &css) {
    static const QRegularExpression comments(QStringLiteral(R"(/\*.*?\*/)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    // Comments go first, because a brace, comma or semicolon inside one would be taken for the
    // sheet's own.
    QString text = css;
    text.remove(comments);
    SyntaxTheme theme;
    for (const QString &block : text.split(u'}', Qt::SkipEmptyParts)) {
        const qsizetype brace = block.indexOf(u'{');
        if (brace < 0)
            continue;
        const QTextCharFormat format = declarations(block.mid(brace + 1));
        for (const QString &selectorText : block.left(brace).split(u',', Qt::SkipEmptyParts)) {
            const auto selector = classSelector(selectorText.simplified());
            if (!selector)
                continue;
            // Kept out of the rules: text outside all spans has the chain [[hljs]], which this
            // rule would match, and its format has to stay empty.
            if (selector->size() == 1 && selector->front() == QStringList{QStringLiteral("hljs")}) {
                if (format.hasProperty(QTextFormat::ForegroundBrush))
                    theme.foreground_ = format.foreground().color();
                if (format.hasProperty(QTextFormat::BackgroundBrush))
                    theme.background_ = format.background().color();
                continue;
            }
            Rule rule;
            rule.selector = *selector;
            // Counts classes over all compounds, so ".hljs-meta .hljs-string" and
            // ".hljs-title.class_" both get 2.
            for (const QStringList &compound : rule.selector)
                rule.specificity += int(compound.size());
            rule.format = format;
            theme.rules_.push_back(std::move(rule));
        }
    }
    // Equal specificity keeps the sheet's order, so a later rule still wins among equals.
    std::stable_sort(theme.rules_.begin(), theme.rules_.end(),
                     [](const Rule &a, const Rule &b) { return a.specificity < b.specificity; });
    return theme;
}

// The first call loads both sheets, whichever brightness it asks for; the returned reference stays
// valid while the program runs.
const SyntaxTheme &SyntaxTheme::forBrightness(Brightness brightness) {
    static const SyntaxTheme light = load(QStringLiteral(":/syntax_themes/light.css"));
    static const SyntaxTheme dark = [] {
        SyntaxTheme theme = load(QStringLiteral(":/syntax_themes/dark.css"));
        // Links in code are not to be taken for links the reply offers.
        for (Rule &rule : theme.rules_)
            rule.format.clearProperty(QTextFormat::TextUnderlineStyle);
        return theme;
    }();
    return brightness == Brightness::light ? light : dark;
}

QTextCharFormat SyntaxTheme::format(const QStringList &classAttributes) const {
    // The theme sheets select below the code's own ".hljs" element.
    std::vector<QStringList> chain{{QStringLiteral("hljs")}};
    for (const QString &attribute : classAttributes)
        chain.push_back(attribute.split(u' ', Qt::SkipEmptyParts));
    // A merge overwrites just the properties the later rule sets, so a colour from one rule and
    // italics from another combine.
    QTextCharFormat format;
    for (const Rule &rule : rules_)
        if (matches(rule.selector, chain))
            format.merge(rule.format);
    return format;
}

std::vector<SyntaxRun> SyntaxTheme::runs(const HighlightNodes &nodes) const {
    std::vector<SyntaxRun> runs;
    QStringList chain;
    collect(nodes, chain, runs);
    return runs;
}

// A node without a class is a piece of text; one with a class contributes its children alone. The
// chain is the same on return as on entry.
void SyntaxTheme::collect(const HighlightNodes &nodes, QStringList &chain, std::vector<SyntaxRun> &into) const {
    for (const HighlightNode &node : nodes) {
        if (node.className.isEmpty()) {
            if (node.value.isEmpty())
                continue;
            const QTextCharFormat shown = format(chain);
            // The list is shared by the whole recursion, so text also joins across span borders:
            // "1" and "2" in two neighbouring number spans become "12".
            if (!into.empty() && into.back().format == shown)
                into.back().text += node.value;
            else
                into.push_back(SyntaxRun{node.value, shown});
            continue;
        }
        chain.push_back(node.className);
        collect(node.children, chain, into);
        chain.pop_back();
    }
}

}  // namespace pelto
