/*
 * Turns the text that checkers print, or a JSON text itself, into diagnostics with a severity,
 * line, column, message and, where there is one, a code. Line formats are matched line by line,
 * while JSON reports are parsed whole and walked. An entry whose shape doesn't fit is skipped, so
 * one odd entry doesn't lose the rest. Among the report readers, only tscDiagnostics compares
 * paths; the others mix the findings of all files in their input, so a caller who wants one file
 * has to check that file alone.
 */
#include "agent/tools/checker_output.h"

#include "shared/core/json.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace pelto::tools {

namespace {

// Blank lines are dropped, so the parsers below don't see them.
QStringList outputLines(const QString &output) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return output.split(lineBreak, Qt::SkipEmptyParts);
}

// The JSON list a checker printed, or none.
std::optional<Json> jsonList(const QString &output) {
    std::optional<Json> parsed = parseJson(output.toUtf8());
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    return parsed;
}

// A missing key, a string such as "3" and a fraction such as 3.0 all fail, so the get<qint64>
// calls that follow read true integers.
bool isInteger(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer();
}

// Doesn't follow symbolic links, so a link and its target count as different files.
QString resolvedAgainst(const QString &path, const QString &folder) {
    const QString joined = QDir::isRelativePath(path) ? folder + u'/' + path : path;
    return QFileInfo(joined).absoluteFilePath();
}

}  // namespace

// With the project at `/p`, `src/a.ts(12,5): error TS2322: Bad type` gives an error at 12:5 when
// `file` is `/p/src/a.ts`. Paths are compared as exact strings, so `file` must be spelled the way
// resolvedAgainst spells it.
std::vector<Diagnostic> tscDiagnostics(const QString &output, const QString &projectFolder, const QString &file) {
    static const QRegularExpression pattern(QStringLiteral(R"(^(.+)\((\d+),(\d+)\): (error|warning) (TS\d+): (.*)$)"));
    std::vector<Diagnostic> out;
    for (const QString &line : outputLines(output)) {
        const QRegularExpressionMatch m = pattern.match(line);
        if (!m.hasMatch() || resolvedAgainst(m.captured(1), projectFolder) != file)
            continue;
        out.push_back({m.captured(4), m.captured(2).toLongLong(), m.captured(3).toLongLong(), m.captured(6),
                       m.captured(5), std::nullopt});
    }
    return out;
}

// An empty list says that nothing usable was reported, none that the output couldn't be read;
// callers must keep the two apart.
Diagnostics eslintDiagnostics(const QString &output) {
    const std::optional<Json> files = jsonList(output);
    if (!files)
        return std::nullopt;
    std::vector<Diagnostic> out;
    for (const Json &file : *files) {
        if (!file.is_object() || !file.contains("messages") || !file["messages"].is_array())
            continue;
        for (const Json &m : file["messages"]) {
            // Each contains() stands before the [] it guards, as reading an absent key of a const
            // Json with [] is undefined.
            if (!m.is_object() || !isInteger(m, "severity") || !isInteger(m, "line") || !isInteger(m, "column") ||
                !m.contains("message") || !m["message"].is_string())
                continue;
            Diagnostic d{m["severity"].get<qint64>() < 2 ? QStringLiteral("warning") : QStringLiteral("error"),
                         m["line"].get<qint64>(),
                         m["column"].get<qint64>(),
                         m["message"].get<QString>(),
                         std::nullopt,
                         std::nullopt};
            // ESLint gives a parsing error a null `ruleId`, which leaves the code unset.
            if (m.contains("ruleId") && m["ruleId"].is_string())
                d.code = m["ruleId"].get<QString>();
            out.push_back(std::move(d));
        }
    }
    return out;
}

Diagnostics ruffDiagnostics(const QString &output) {
    const std::optional<Json> findings = jsonList(output);
    if (!findings)
        return std::nullopt;
    std::vector<Diagnostic> out;
    for (const Json &f : *findings) {
        if (!f.is_object() || !f.contains("message") || !f["message"].is_string() || !f.contains("location") ||
            !f["location"].is_object() || !isInteger(f["location"], "row") || !isInteger(f["location"], "column"))
            continue;
        Diagnostic d{QStringLiteral("error"),
                     f["location"]["row"].get<qint64>(),
                     f["location"]["column"].get<qint64>(),
                     f["message"].get<QString>(),
                     std::nullopt,
                     std::nullopt};
        // A finding without a code is a syntax error; every rule finding is a warning.
        if (f.contains("code") && f["code"].is_string()) {
            d.code = f["code"].get<QString>();
            d.severity = QStringLiteral("warning");
        }
        out.push_back(std::move(d));
    }
    return out;
}

// `ERROR|SYNTACTIC_ERROR|EXPECTED_TOKEN|/p/a.dart|3|7|1|Expected ';'` gives an error at 3:7 with
// the code `expected_token`. Seven fields are enough; the message is then empty.
std::vector<Diagnostic> dartAnalyzeDiagnostics(const QString &output) {
    std::vector<Diagnostic> out;
    for (const QString &line : outputLines(output)) {
        const QStringList fields = line.split(u'|');
        if (fields.size() < 7 || (fields[0] != QLatin1String("ERROR") && fields[0] != QLatin1String("WARNING")))
            continue;
        bool lineOk = false;
        bool columnOk = false;
        const qint64 row = fields[4].toLongLong(&lineOk);
        const qint64 column = fields[5].toLongLong(&columnOk);
        if (!lineOk || !columnOk)
            continue;
        // The analyzer escapes a "|" inside its message; splitting took the escape apart too.
        const QString message = fields.mid(7).join(u'|').replace(QStringLiteral("\\|"), QStringLiteral("|"));
        out.push_back({fields[0].toLower(), row, column, message, fields[2].toLower(), std::nullopt});
    }
    return out;
}

std::vector<Diagnostic> gofmtDiagnostics(const QString &errorOutput) {
    // Not anchored at the start, so the path in front is passed over: `a.go:4:2: expected operand`
    // gives 4:2.
    static const QRegularExpression position(QStringLiteral(R"(:(\d+):(\d+): (.*)$)"));
    std::vector<Diagnostic> out;
    for (const QString &line : outputLines(errorOutput)) {
        const QRegularExpressionMatch m = position.match(line);
        bool lineOk = false;
        bool columnOk = false;
        // Without a match the captures are empty and fail toLongLong, so reading them ahead of
        // hasMatch() does no harm.
        const qint64 row = m.captured(1).toLongLong(&lineOk);
        const qint64 column = m.captured(2).toLongLong(&columnOk);
        if (!m.hasMatch() || !lineOk || !columnOk)
            continue;
        out.push_back({QStringLiteral("error"), row, column, m.captured(3), std::nullopt, std::nullopt});
    }
    return out;
}

// The file is only parsed, not run. It is read as bytes so that Python applies the encoding the
// source declares, and `or 1` stands in for a position that is None or 0.
QString pythonSyntaxScript() {
    return QStringLiteral(
        "import ast, sys\n"
        "path = sys.argv[1]\n"
        "with open(path, 'rb') as f:\n"
        "    source = f.read()\n"
        "try:\n"
        "    ast.parse(source, path)\n"
        "except SyntaxError as e:\n"
        "    print(f'{e.lineno or 1}:{e.offset or 1}:{e.msg}')\n");
}

std::vector<Diagnostic> pythonSyntaxDiagnostics(const QString &output) {
    std::vector<Diagnostic> out;
    for (const QString &line : outputLines(output)) {
        const QStringList fields = line.split(u':');
        bool lineOk = false;
        bool columnOk = false;
        // value() gives an empty string past the end of the list, so a line without colons fails
        // the number check.
        const qint64 row = fields.value(0).toLongLong(&lineOk);
        const qint64 column = fields.value(1).toLongLong(&columnOk);
        if (fields.size() < 2 || !lineOk || !columnOk)
            continue;
        // The message may hold colons of its own, so its pieces are joined again: `3:9:expected
        // ':'` keeps `expected ':'` whole.
        out.push_back({QStringLiteral("error"), row, column, QStringLiteral("SyntaxError: ") + fields.mid(2).join(u':'),
                       std::nullopt, std::nullopt});
    }
    return out;
}

// The name is compared in lower case, and the prefixes take in variants such as
// `tsconfig.build.json`. Files under `.vscode` match by their folder, whatever their name.
bool allowsComments(const QString &path) {
    static const QRegularExpression segments(QStringLiteral("[/\\\\]"));
    static const QRegularExpression vscode(QStringLiteral(R"([/\\]\.vscode[/\\])"));
    const QString name = path.split(segments).last().toLower();
    return name.startsWith(QLatin1String("tsconfig")) || name.startsWith(QLatin1String("jsconfig")) ||
           name == QLatin1String(".eslintrc.json") || name == QLatin1String("devcontainer.json") ||
           name == QLatin1String(".devcontainer.json") || vscode.match(path).hasMatch();
}

std::vector<Diagnostic> jsonTextDiagnostics(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    try {
        (void)Json::parse(bytes.constBegin(), bytes.constEnd());
        return {};
    } catch (const Json::parse_error &e) {
        // The parser counts bytes from 1 up to the one it stopped at; the position is in characters.
        const qsizetype byteOffset = std::clamp<qsizetype>(static_cast<qsizetype>(e.byte) - 1, 0, bytes.size());
        // Decoding the bytes before the stop turns the byte offset into QString units: an "é" is
        // two bytes but one unit, and would otherwise push the column too far right.
        const qsizetype offset = QString::fromUtf8(bytes.left(byteOffset)).size();
        // Offset 0 is handled apart because lastIndexOf takes -1 as the last character. With no
        // break found, -1 makes the first line's columns start at 1.
        const qsizetype lastBreak = offset > 0 ? text.lastIndexOf(u'\n', offset - 1) : -1;
        const qint64 line = 1 + QStringView(text).left(offset).count(u'\n');
        // The parser's own id and position are left out: the position is in the line and column,
        // and a message that named it would make an old problem that only moved look new.
        static const QRegularExpression position(
            QStringLiteral(R"(^\[json\.exception\.[^\]]*\] (?:parse error at line \d+, column \d+: )?)"));
        const QString message = QString::fromUtf8(e.what()).remove(position);
        return {{QStringLiteral("error"), line, offset - lastBreak, QStringLiteral("Invalid JSON: ") + message,
                 std::nullopt, std::nullopt}};
    }
}

}  // namespace pelto::tools
