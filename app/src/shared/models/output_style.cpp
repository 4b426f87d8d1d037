/*
 * Holds the texts of the built-in output styles, reads a user's style from a Markdown file with
 * front matter, and looks styles up by name. Loaded styles take precedence in both look-ups:
 * `findOutputStyle` searches them first, and `availableOutputStyles` leaves out a built-in style
 * whose name one of them has. The built-in list is made once, on first use, and then shared by
 * reference.
 */
#include "shared/models/output_style.h"

#include "shared/core/text_trim.h"
#include "shared/models/front_matter.h"

namespace pelto {

namespace {

// The text starts right after the opening parenthesis and ends right before the closing one, so it
// has no blank first line and no newline at the end. The tests count its lines, so rewrapping it
// means changing them too.
const char *const explanatory = R"(# Output style: Explanatory

Besides doing the work, help the user understand the codebase and the reasons behind your choices.

- Before and after writing code, add a short insight, set apart as a blockquote that starts with
  "**Insight:**", of two or three points about this codebase or the change: why it's built this
  way, the trade-off you weighed, a pattern or pitfall worth knowing. Keep them specific to the
  code at hand, not general programming advice.
- Explain what you found while exploring, not only what you changed.
- Insights may make replies longer than usual; the work itself stays as thorough and correct as
  it would be without them.)";

const char *const learning = R"(# Output style: Learning

The user wants to learn by doing, so work together with them rather than doing everything yourself.

- Do the setup, the boilerplate and the parts that need no judgement yourself, as usual.
- For a meaningful piece of the work, 2 to 10 lines where a design decision, business logic or
  the core of an algorithm is decided, leave it for the user: write the code around it, put a
  `TODO(human)` comment where their code goes, and stop. Leave only one such piece at a time.
- Ask for it under a heading "**Learn by doing**", saying what the piece should do, the context
  it needs and the choices or trade-offs to consider, without writing it for them.
- When they've written it, look at what they did, say what works and what could be better, and
  carry on.
- As you go, add short insights, set apart as a blockquote that starts with "**Insight:**", about
  why the code is built the way it is.)";

OutputStyle builtIn(const char *name, const char *instructions) {
    // Built-in styles keep the coding instructions and have no path.
    return {QString::fromLatin1(name), {}, QString::fromUtf8(instructions), true, std::nullopt};
}

}  // namespace

OutputStyle OutputStyle::parse(const QString &text, const QString &path, const QString &name) {
    const FrontMatterText parsed = parseFrontmatter(text);
    const FrontMatter &front = parsed.frontMatter;
    OutputStyle style;
    style.name = front.value(QStringLiteral("name"));
    // A name of nothing but blanks counts as missing and gives way to the file name.
    if (trimBlanks(style.name).isEmpty())
        style.name = name;
    style.description = trimBlanks(front.value(QStringLiteral("description"))).toString();
    style.instructions = trimBlanks(parsed.body).toString();
    // Only "true" turns this on, whatever its case and surrounding blanks. A file without the key
    // therefore gets false, although the struct's own default is true.
    style.keepCodingInstructions =
        trimBlanks(front.value(QStringLiteral("keep-coding-instructions"))).toString().toLower() ==
        QLatin1String("true");
    style.path = path;
    return style;
}

const std::vector<OutputStyle> &builtInOutputStyles() {
    // The order matters: the picker's list follows it, and the tests reach the texts by index.
    static const std::vector<OutputStyle> styles{builtIn("default", ""), builtIn("explanatory", explanatory),
                                                 builtIn("learning", learning)};
    return styles;
}

std::optional<OutputStyle> findOutputStyle(const QString &name, const std::vector<OutputStyle> &loaded) {
    const QString wanted = trimBlanks(name).toString().toLower();
    // Going through pointers avoids copying either list; the built-in one is static, so its
    // address stays valid.
    for (const auto *list : {&loaded, &builtInOutputStyles()})
        for (const OutputStyle &style : *list)
            if (style.name.toLower() == wanted)
                return style;
    return std::nullopt;
}

std::vector<OutputStyle> availableOutputStyles(const std::vector<OutputStyle> &loaded) {
    std::vector<OutputStyle> styles;
    for (const OutputStyle &builtInStyle : builtInOutputStyles()) {
        const bool hidden = std::any_of(loaded.begin(), loaded.end(), [&](const OutputStyle &style) {
            // Only the loaded name is lowered, so built-in names must be written in lowercase to
            // be hidden.
            return style.name.toLower() == builtInStyle.name;
        });
        if (!hidden)
            styles.push_back(builtInStyle);
    }
    // Loaded styles are added as they are, so two of them with the same name both appear, while
    // `findOutputStyle` returns the first.
    styles.insert(styles.end(), loaded.begin(), loaded.end());
    return styles;
}

}  // namespace pelto
