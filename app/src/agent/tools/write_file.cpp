/*
 * Plans the text of a single-file write, carries the write out and builds the JSON answer for it.
 * The planning step settles line endings before a change exists. The writing step then puts the
 * change on disk, diffs old against new text, and uses the hunk headers of that diff to cut a
 * numbered snippet from the new text.
 */
#include "agent/tools/write_file.h"

#include "agent/tools/line_diff.h"
#include "agent/tools/patch_writer.h"
#include "shared/core/file_system_error.h"
#include "shared/core/text_lines.h"

#include <QRegularExpression>

namespace pelto::tools {

namespace {

constexpr qsizetype snippetEntryLimit = 50;

}  // namespace

QString plannedWriteContent(const std::optional<QString> &oldText, const QString &content) {
    // One CRLF in the old text is enough to convert all of the content. Content with a carriage
    // return is left alone, as replacing its line feeds would turn "\r\n" into "\r\r\n".
    if (!oldText || !oldText->contains(QStringLiteral("\r\n")) || content.contains(u'\r'))
        return content;
    QString out = content;
    return out.replace(u'\n', QStringLiteral("\r\n"));
}

std::optional<QString> changedLines(const QString &newText, const QString &diffText) {
    static const QRegularExpression hunk(QStringLiteral(R"(^@@ -\d+,\d+ \+(\d+),(\d+) @@)"),
                                         QRegularExpression::MultilineOption);
    const QStringList lines = textLines(newText);
    QStringList entries;
    for (QRegularExpressionMatchIterator it = hunk.globalMatch(diffText); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype start = match.captured(1).toLongLong();
        const qsizetype length = match.captured(2).toLongLong();
        // A hunk that only deletes has no new lines; skipping it here also keeps a stray "…" out.
        if (length == 0)
            continue;
        if (!entries.isEmpty())
            entries << QStringLiteral("…");
        for (qsizetype j = start; j < start + length && j >= 1 && j <= lines.size(); ++j) {
            if (entries.size() >= snippetEntryLimit)
                return entries.join(u'\n') + QStringLiteral("\n… (more changed lines; read the file to see them)");
            // The line's text goes in last, so a "%1" inside it is not taken for a placeholder.
            entries << QStringLiteral("%1\t%2").arg(j, 6).arg(lines[j - 1]);
        }
    }
    if (entries.isEmpty())
        return std::nullopt;
    return entries.join(u'\n');
}

Json writeFileChangeSync(const FileChange &change, const std::optional<QString> &workingFolder) {
    try {
        writeChangeSync(change, workingFolder);
    } catch (const FileSystemError &error) {
        Json failed = Json::object();
        failed["error"] = QStringLiteral("Couldn't write %1: %2")
                              .arg(error.path().isEmpty() ? QStringLiteral("the file") : error.path(),
                                   error.reason().isEmpty() ? error.message() : error.reason());
        return failed;
    }
    Json result = changeEntry(change);
    if (change.oldContent && !change.deleted) {
        const QString diff = unifiedDiff(*change.oldContent, change.content);
        if (const std::optional<QString> snippet = changedLines(change.content, diff))
            result["snippet"] = *snippet;
    }
    return result;
}

}  // namespace pelto::tools
