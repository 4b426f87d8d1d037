/*
 * Takes a command line apart as text, with separate passes that a caller can chain. Two passes
 * rewrite the line, one joining continued lines and one turning ANSI-C strings into plain quoted
 * ones; the others cut it into segments or words. The strict word reader gives up when quoting or
 * braces leave the words uncertain, whereas the loose one throws quoting away and gives an answer
 * for every input. The functions share no changing state, so the order of the passes is up to the
 * caller.
 */
#include "agent/permissions/shell_command_words.h"

#include <QRegularExpression>
#include <array>

namespace pelto::permissions {

namespace {

// Git's global options that take the next word as their value.
constexpr std::array<const char *, 8> gitValueOptions = {
    "-C", "-c", "--git-dir", "--work-tree", "--namespace", "--config-env", "--super-prefix", "--attr-source",
};

bool isGitValueOption(const QString &word) {
    for (const char *option : gitValueOptions)
        if (word == QLatin1String(option))
            return true;
    return false;
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads up to `most` hexadecimal digits from `at`; the number of digits read goes to `count`.
quint32 readHex(const QString &text, qsizetype at, int most, int &count) {
    // Each digit shifts the value by four bits: "4a" gives 4 * 16 + 10 = 74. Reading stops early
    // at the first other character or the end of the text, and `count` tells the caller how far to
    // move on.
    quint64 value = 0;
    count = 0;
    while (count < most && at + count < text.size() && hexValue(text[at + count]) >= 0) {
        value = value * 16 + hexValue(text[at + count]);
        ++count;
    }
    return value > 0xffffffffu ? 0xffffffffu : static_cast<quint32>(value);
}

void appendCodePoint(QString &out, char32_t codePoint) {
    const char32_t units[] = {codePoint};
    out += QString::fromUcs4(units, 1);
}

// Decodes the body of one ANSI-C quoted string, from `at` (just after "$'") to its closing quote.
// Returns the position after the closing quote, or -1 when there is none.
qsizetype decodeAnsiC(const QString &command, qsizetype at, QString &out) {
    qsizetype i = at;
    while (i < command.size()) {
        const QChar c = command[i];
        if (c == u'\'')
            return i + 1;
        // An ordinary character is copied, and so is a backslash at the very end of the command,
        // which has nothing to escape; the loop then ends without a closing quote.
        if (c != u'\\' || i + 1 >= command.size()) {
            out += c;
            ++i;
            continue;
        }
        const QChar e = command[i + 1];
        // Skips the backslash and the letter. The numeric escapes below move on further by the
        // digits they used.
        i += 2;
        switch (e.unicode()) {
        case u'x': {
            int count = 0;
            const quint32 value = readHex(command, i, 2, count);
            // Without a digit the escape stays as written, so "\x" remains two characters.
            if (count == 0) {
                out += QStringLiteral("\\x");
            } else {
                appendCodePoint(out, value);
                i += count;
            }
            break;
        }
        case u'u':
        case u'U': {
            int count = 0;
            const quint32 value = readHex(command, i, e == u'u' ? 4 : 8, count);
            // Values from 0x110000 up and the surrogate range 0xd800 to 0xdfff are not characters.
            // Such an escape keeps its backslash and letter, and since `i` has not moved, its
            // digits follow as ordinary text: "\U00110000" comes out unchanged.
            const bool valid = count > 0 && value < 0x110000 && !(value >= 0xd800 && value <= 0xdfff);
            if (valid) {
                appendCodePoint(out, value);
                i += count;
            } else {
                out += u'\\';
                out += e;
            }
            break;
        }
        case u'0':
        case u'1':
        case u'2':
        case u'3':
        case u'4':
        case u'5':
        case u'6':
        case u'7': {
            int value = e.unicode() - u'0';
            // Takes at most three octal digits, counting the one already read: "\101" is (1 * 8 +
            // 0) * 8 + 1 = 65, the letter A.
            for (int digits = 1; digits < 3 && i < command.size() && command[i] >= u'0' && command[i] <= u'7';
                 ++digits, ++i)
                value = value * 8 + (command[i].unicode() - u'0');
            // Three octal digits can exceed a byte, so the value wraps: "\777" is 511 and becomes
            // 255.
            appendCodePoint(out, static_cast<char32_t>(value % 256));
            break;
        }
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'e':
        case u'E':
            out += QChar(27);
            break;
        case u'a':
        case u'b':
        case u'f':
        case u'v':
            // A space rather than the control character: a rule compares words, and these would
            // otherwise glue two words into one the shell would see apart.
            out += u' ';
            break;
        default:
            out += e;
        }
    }
    return -1;
}

}  // namespace

QString joinContinuedLines(const QString &command) {
    if (!command.contains(u'\\'))
        return command;
    QString out;
    out.reserve(command.size());
    for (qsizetype i = 0; i < command.size(); ++i) {
        if (command[i] == u'\\') {
            if (i + 1 < command.size() && command[i + 1] == u'\n') {
                ++i;
                continue;
            }
            if (i + 2 < command.size() && command[i + 1] == u'\r' && command[i + 2] == u'\n') {
                i += 2;
                continue;
            }
        }
        out += command[i];
    }
    return out;
}

QStringList commandSegments(const QString &command) {
    QStringList segments;
    qsizetype start = 0;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (c != u'&' && c != u'|' && c != u';' && c != u'\n')
            continue;
        // Segments keep their surrounding blanks and may be empty: "a;" gives "a" and an empty
        // one.
        segments.append(command.sliced(start, i - start));
        // "&&" and "||" are one operator each.
        if ((c == u'&' || c == u'|') && i + 1 < command.size() && command[i + 1] == c)
            ++i;
        start = i + 1;
    }
    segments.append(command.sliced(start));
    return segments;
}

QStringList plainWords(const QString &segment) {
    QStringList words;
    qsizetype start = -1;
    // Runs one step past the end, which counts as a blank, so a word that reaches the end of the
    // segment is closed too.
    for (qsizetype i = 0; i <= segment.size(); ++i) {
        const bool blank = i == segment.size() || segment[i].isSpace();
        if (blank && start >= 0) {
            words.append(segment.sliced(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return words;
}

std::optional<QStringList> shellWords(const QString &text) {
    QStringList words;
    QString word;
    QChar quote;
    // Tells an empty quoted word from no word at all: '' sets it without adding a character, so
    // "echo '' x" gives three words.
    bool started = false;
    int braces = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes blanks, braces and commas are plain text. A backslash escapes the next
        // character in double quotes only; in single quotes it is kept.
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            } else if (quote == u'"' && c == u'\\' && i + 1 < text.size()) {
                word += text[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            started = true;
        } else if (c == u'$' && i + 1 < text.size() && text[i + 1] == u'\'') {
            return std::nullopt;
        } else if (c == u'\\') {
            if (i + 1 < text.size())
                word += text[++i];
            started = true;
        } else if (c == u' ') {
            // A space is the one separator here, hence the need for words already joined with
            // single spaces. It also ends an open brace, since a brace expansion cannot span two
            // words.
            if (started)
                words.append(word);
            word.clear();
            started = false;
            braces = 0;
        } else {
            word += c;
            started = true;
            // Counts the open braces of the current word. A comma or ".." counts as an expansion
            // only while one is open, so "{a}" and "a,b" pass as single words and "{a,b}" gives
            // none.
            if (c == u'{')
                ++braces;
            else if (c == u'}' && braces > 0)
                --braces;
            else if (braces > 0 && (c == u',' || (c == u'.' && i + 1 < text.size() && text[i + 1] == u'.')))
                return std::nullopt;
        }
    }
    if (!quote.isNull())
        return std::nullopt;
    if (started)
        words.append(word);
    return words;
}

QString decodeAnsiCQuotes(const QString &command) {
    if (!command.contains(QLatin1String("$'")))
        return command;
    QString out;
    qsizetype i = 0;
    while (i < command.size()) {
        const qsizetype open = command.indexOf(QLatin1String("$'"), i);
        if (open < 0) {
            out += QStringView(command).sliced(i);
            break;
        }
        out += QStringView(command).sliced(i, open - i);
        QString decoded;
        const qsizetype end = decodeAnsiC(command, open + 2, decoded);
        if (end < 0) {
            // An unterminated string is copied as it stands, together with the rest of the
            // command.
            out += QStringView(command).sliced(open);
            break;
        }
        // A single quote in the decoded text would end the new single-quoted string early, so it
        // is dropped: "$'it\'s'" becomes 'its'.
        decoded.remove(u'\'');
        out += u'\'' + decoded + u'\'';
        i = end;
    }
    return out;
}

QStringList ruleWords(const QString &text) {
    static const QRegularExpression emptySubstitution(QStringLiteral("\\$\\(\\s*\\)|`\\s*`"));
    static const QRegularExpression splitter(QStringLiteral("[\\s(){}$`]+"));
    QString loose = text;
    // Has to come before the split, which would cut at "$", the parentheses and the backquotes:
    // "r$()m" must turn into "rm", not into "r" and "m".
    if (loose.contains(u'$') || loose.contains(u'`'))
        loose.remove(emptySubstitution);
    // Quotes and backslashes are deleted rather than split at, so a name broken up by them, such
    // as r"m", becomes whole again.
    loose.remove(u'"');
    loose.remove(u'\'');
    loose.remove(u'\\');
    QStringList words;
    for (const QString &piece : loose.split(splitter, Qt::SkipEmptyParts)) {
        // Without a slash lastIndexOf() gives -1 and the whole piece stays. A piece that ends in a
        // slash leaves nothing and is dropped.
        const QString word = piece.sliced(piece.lastIndexOf(u'/') + 1);
        if (!word.isEmpty())
            words.append(word);
    }
    QStringList kept;
    kept.reserve(words.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        kept.append(words[i]);
        if (words[i] != QLatin1String("git"))
            continue;
        // For "git -C repo --no-pager push" this passes "-C" with its value "repo", then
        // "--no-pager", and stops before "push", so a rule for "git push" finds the two words side
        // by side.
        while (i + 1 < words.size() && words[i + 1].startsWith(u'-')) {
            ++i;
            if (isGitValueOption(words[i]))
                ++i;
        }
    }
    return kept;
}

}  // namespace pelto::permissions
