/*
 * Builds the prompt that asks a model for a chat title and turns the reply into plain text short
 * enough for a list. The reply goes through a fixed chain: first line, leading markup, inline
 * markdown, outer quotes, then the length limit. The steps share no state, and the order matters
 * because each works on what the one before it left.
 */
#include "agent/runtime/conversation_title.h"

#include <QRegularExpression>

#include "agent/llm/anthropic/anthropic_options.h"

namespace pelto::runtime {

namespace {

constexpr qsizetype kLongestQuotedText = 2000;
// Counted in code points, with the ellipsis of a shortened title included.
constexpr qsizetype kLongestTitle = 60;
const QString kEllipsis = QString(QChar(0x2026));

QString cutQuoted(const QString &text) {
    return text.size() > kLongestQuotedText ? text.left(kLongestQuotedText) + kEllipsis : text;
}

QString replaced(QString text, const QRegularExpression &pattern, const QString &with) {
    return text.replace(pattern, with);
}

bool isLeadingWrapper(char32_t c) {
    return c == U'*' || c == U'`' || c == U'"' || c == U'\'' || c == 0x201C || c == 0x201D || c == 0x300C ||
           c == 0x300E;
}

// Differs from the leading set in the closing corner brackets and the full stops. A dot is
// stripped at the end alone, so a title such as ".gitignore rules" keeps its first character.
bool isTrailingWrapper(char32_t c) {
    return c == U'*' || c == U'`' || c == U'"' || c == U'\'' || c == 0x201C || c == 0x201D || c == 0x300D ||
           c == 0x300F || c == U'.' || c == 0x3002;
}

// Every character the strip looks at lies in the basic plane, so UTF-16 units can be tested directly.
QString stripWrappers(const QString &text) {
    // The bounds checks let a text made of wrappers alone shrink to an empty one, which cleanTitle
    // reports as no title.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isLeadingWrapper(text[from].unicode()))
        ++from;
    while (to > from && isTrailingWrapper(text[to - 1].unicode()))
        --to;
    return text.mid(from, to - from).trimmed();
}

}  // namespace

QString conversationTitlePrompt(const QString &userText, const QString &assistantText) {
    return QStringLiteral(
               "Write a title for the conversation below, as a chat list shows it: 3 to 7 words (in Chinese "
               "or Japanese, 6 to 15 characters) naming what the user wants, in the language and script the "
               "user wrote in (Traditional or Simplified Chinese as they wrote it). Reply with the title "
               "alone, without quotes, a full stop or any other words.") +
           QStringLiteral("\n\n<user>\n") + cutQuoted(userText) + QStringLiteral("\n</user>\n\n<assistant>\n") +
           cutQuoted(assistantText) + QStringLiteral("\n</assistant>");
}

std::optional<QString> cleanTitle(const QString &reply) {
    // The group repeats, so mixed prefixes go in one pass: "## Title: **Fix" becomes "Fix".
    static const QRegularExpression lead(QStringLiteral(R"(^(#+\s*|\*\*|title:\s*)+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression link(QStringLiteral(R"(\[([^\]]+)\]\([^)]*\))"));
    static const QRegularExpression strong(QStringLiteral(R"(\*\*(.+?)\*\*)"));
    static const QRegularExpression code(QStringLiteral(R"(`([^`]+)`)"));
    // The lookarounds leave stars inside words (a*b*c) and between spaces (2 * 3 * 4) alone;
    // Unicode properties make that hold for letters outside ASCII too.
    static const QRegularExpression emphasis(QStringLiteral(R"((?<![\w*])\*(?!\s)([^*]+?)(?<!\s)\*(?![\w*]))"),
                                             QRegularExpression::UseUnicodePropertiesOption);

    QString title = reply.trimmed();
    // Without a line break indexOf gives -1, and left(-1) returns the whole string.
    title = title.left(title.indexOf(u'\n')).trimmed();
    title = replaced(title, lead, QString());
    title = replaced(title, link, QStringLiteral("\\1"));
    // Runs before emphasis so that triple stars come off fully: "a ***b*** c" becomes "a *b* c"
    // here and "a b c" two steps later.
    title = replaced(title, strong, QStringLiteral("\\1"));
    title = replaced(title, code, QStringLiteral("\\1"));
    title = replaced(title, emphasis, QStringLiteral("\\1"));
    title = stripWrappers(title);
    if (title.isEmpty())
        return std::nullopt;
    // Counting code points makes an emoji one character and keeps the cut from splitting a
    // surrogate pair.
    const QList<uint> codePoints = title.toUcs4();
    if (codePoints.size() <= kLongestTitle)
        return title;
    // Takes 59 code points, leaving the sixtieth place for the ellipsis.
    QString head = QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()), kLongestTitle - 1);
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    return head + kEllipsis;
}

std::optional<Json> titleModelConfig(AiProvider provider) {
    if (provider != AiProvider::anthropic && provider != AiProvider::bedrock && provider != AiProvider::vertexAI)
        return std::nullopt;
    llm::AnthropicOptions options;
    options.maxOutputTokens = 64;
    return options.toJson();
}

}  // namespace pelto::runtime
