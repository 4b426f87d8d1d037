/*
 * Turns the JSON input of a call into checked edits and applies them one after another to a text
 * in memory. Each edit goes from strict to loose: the old text as given, then without copied line
 * numbers, then with the file's CRLF line ends, and last through the loose matcher. Whatever can't
 * be placed, or fits several places without `replaceAll`, is thrown as a FileToolError, so a
 * caller gets the text after all edits or none.
 */
#include "agent/tools/edit_file.h"

#include "agent/tools/file_tool_error.h"
#include "agent/tools/loose_match.h"
#include "agent/tools/similar_text.h"

namespace pelto::tools {

namespace {

Edit editIn(const Json &item, const QString &label) {
    // Anything but an object is read as an empty one, so it ends in the refusal for a missing
    // `oldString`.
    const Json object = item.is_object() ? item : Json::object();
    Edit edit;
    edit.label = label;
    const auto oldString = object.find("oldString");
    if (oldString == object.end() || !oldString->is_string() || oldString->get_ref<const std::string &>().empty())
        throw FileToolError(label + QStringLiteral("`oldString` is required."));
    const auto newString = object.find("newString");
    if (newString == object.end() || !newString->is_string())
        throw FileToolError(label + QStringLiteral("`newString` is required."));
    edit.oldString = oldString->get<QString>();
    edit.newString = newString->get<QString>();
    if (edit.oldString == edit.newString)
        throw FileToolError(label + QStringLiteral("`oldString` and `newString` are the same."));
    const auto replaceAll = object.find("replaceAll");
    // Just a JSON true counts; "yes" or 1 leaves it off and is not refused.
    edit.replaceAll = replaceAll != object.end() && replaceAll->is_boolean() && replaceAll->get<bool>();
    return edit;
}

// The ranges must be in rising order without overlap, since each slice runs from the last range's
// end to the next one's start.
QString replaceRanges(const QString &text, const std::vector<LooseRange> &ranges) {
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (const LooseRange &range : ranges) {
        out += QStringView(text).sliced(at, range.start - at);
        out += range.replacement;
        at = range.end;
    }
    out += QStringView(text).sliced(at);
    return out;
}

// Non-overlapping occurrences from the start, the ones a replacement changes; QString::count also
// counts overlapping ones.
qsizetype occurrences(const QString &text, const QString &sought) {
    qsizetype count = 0;
    // `sought` must not be empty, or the search would never move on; editIn refuses an empty
    // `oldString`.
    for (qsizetype at = text.indexOf(sought); at >= 0; at = text.indexOf(sought, at + sought.size()))
        ++count;
    return count;
}

bool hasLineFeedWithoutReturn(const QString &text) { return text.contains(u'\n') && !text.contains(u'\r'); }

// For text without "\r" only; an existing "\r\n" would become "\r\r\n".
QString withCrlf(QString text) { return text.replace(u'\n', QStringLiteral("\r\n")); }

}  // namespace

std::vector<Edit> editsIn(const Json &input) {
    const Json object = input.is_object() ? input : Json::object();
    const auto edits = object.find("edits");
    // A null `edits` counts as absent, as a null `oldString` does below.
    if (edits == object.end() || edits->is_null())
        return {editIn(object, QString())};
    const auto oldString = object.find("oldString");
    if (oldString != object.end() && !oldString->is_null())
        throw FileToolError(QStringLiteral("Give either `oldString` and `newString`, or `edits`, not both."));
    if (!edits->is_array() || edits->empty())
        throw FileToolError(QStringLiteral("`edits` must be a list of objects with `oldString` and `newString`."));
    std::vector<Edit> out;
    const bool several = edits->size() > 1;
    for (size_t k = 0; k < edits->size(); ++k)
        out.push_back(editIn((*edits)[k], several ? QStringLiteral("Edit %1: ").arg(k + 1) : QString()));
    return out;
}

QString applyEdit(const QString &text, const Edit &edit, const std::optional<QString> &before, const QString &path) {
    QString sought = edit.oldString;
    QString replacement = edit.newString;
    if (!text.contains(sought)) {
        // Tried only when the text doesn't occur as given, so a file that really holds such
        // numbers is matched with them.
        const std::optional<QString> unnumbered = withoutCopiedLineNumbers(sought);
        if (unnumbered && !unnumbered->trimmed().isEmpty()) {
            sought = *unnumbered;
            replacement = withoutLineNumberPrefixes(replacement);
        }
    }
    qsizetype count = occurrences(text, sought);
    const bool crlf = text.contains(QStringLiteral("\r\n"));
    if (crlf && count == 0 && hasLineFeedWithoutReturn(sought)) {
        sought = withCrlf(sought);
        count = occurrences(text, sought);
    }
    // Done even when `sought` needed no change: a one-line `oldString` replaced by two lines would
    // otherwise leave a bare "\n" in a CRLF file.
    if (crlf && hasLineFeedWithoutReturn(replacement))
        replacement = withCrlf(replacement);
    if (count == 0) {
        const std::vector<LooseRange> ranges = looseMatches(text, sought, replacement);
        if (ranges.size() == 1 || (!ranges.empty() && edit.replaceAll))
            return replaceRanges(text, ranges);
        // Here the ranges are none, or several without `replaceAll`. Several are refused just
        // below, so the replacing code after that deals with exact matches only.
        count = static_cast<qsizetype>(ranges.size());
    }
    if (count > 1 && !edit.replaceAll)
        throw FileToolError(edit.label + QStringLiteral("`oldString` is in %1 %2 times. Include more of the "
                                                        "surrounding text so it matches once, or set `replaceAll`.")
                                             .arg(path, QString::number(count)));
    if (count >= 1) {
        if (edit.replaceAll) {
            QString out = text;
            return out.replace(sought, replacement);
        }
        const qsizetype at = text.indexOf(sought);
        return text.left(at) + replacement + text.mid(at + sought.size());
    }
    if (before && before->contains(sought))
        throw FileToolError(edit.label + QStringLiteral("`oldString` was in %1, but the edits before this one in the "
                                                        "same call changed it. Edits are made in order, each on the "
                                                        "text the ones before left: match the text as they leave "
                                                        "it, or merge the overlapping edits into one.")
                                             .arg(path));
    throw FileToolError(edit.label + notFoundMessage(text, sought, path));
}

QString applyEdits(const QString &text, const std::vector<Edit> &edits, const QString &path) {
    QString current = text;
    std::optional<QString> before;
    for (const Edit &edit : edits) {
        current = applyEdit(current, edit, before, path);
        // Set after the first edit, so a refusal of that one can't blame an earlier edit.
        if (!before)
            before = text;
    }
    return current;
}

}  // namespace pelto::tools
