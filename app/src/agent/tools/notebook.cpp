/*
 * Turns a notebook's JSON into a numbered text listing, and applies an edit of one cell to that
 * JSON. Both entry points decode the text first and refuse anything without a `cells` array.
 * Reading walks the cells and renders sources and outputs as text. Editing checks the request,
 * changes the decoded copy and serializes it in the old text's layout. A cell's number is its
 * array position plus one in both, so a number read from the listing can be used for an edit.
 */
#include "agent/tools/notebook.h"

#include "agent/tools/file_tool_error.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace pelto::tools {

namespace {

// Counted in QString's UTF-16 units, for each output on its own, not for the whole cell.
constexpr qsizetype longestOutput = 2000;

// Only the top level is checked here. Entries of `cells` may still be of any type, so callers test
// each one before using it as an object.
Json decodeNotebook(const QString &text, const QString &path) {
    auto notebook = parseJson(text.toUtf8());
    if (!notebook || !notebook->is_object())
        throw FileToolError(QStringLiteral("%1 isn't a Jupyter notebook: it isn't a JSON object.").arg(path));
    if (!notebook->contains("cells") || !(*notebook)["cells"].is_array())
        throw FileToolError(QStringLiteral("%1 isn't a Jupyter notebook: it has no `cells`.").arg(path));
    return std::move(*notebook);
}

// Text as it is, a list's texts joined without separator, anything else empty.
QString cellText(const Json &value) {
    if (value.is_string())
        return value.get<QString>();
    QString joined;
    if (value.is_array())
        for (const Json &piece : value)
            if (piece.is_string())
                joined += piece.get<QString>();
    return joined;
}

// Expects an object, because value() throws on other JSON types; readNotebook skips the rest
// beforehand. An unknown or missing output type gives an empty string, which readNotebook leaves
// out of the listing.
QString outputText(const Json &output) {
    const std::string type =
        output.value("output_type", Json()).is_string() ? output["output_type"].get<std::string>() : "";
    if (type == "stream")
        return cellText(output.value("text", Json()));
    if (type == "error") {
        return cellText(output.value("ename", Json())) + QStringLiteral(": ") +
               cellText(output.value("evalue", Json()));
    }
    if ((type == "execute_result" || type == "display_data") && output.contains("data") && output["data"].is_object()) {
        const Json &data = output["data"];
        // Plain text wins over richer forms of the same result. Without it only the kinds are
        // named, so a lone image/png entry becomes "[image/png output]" and its data stays out.
        if (data.contains("text/plain"))
            return cellText(data["text/plain"]);
        QStringList kinds;
        for (const auto &[mimeType, content] : data.items())
            kinds << QStringLiteral("[%1 output]").arg(QString::fromStdString(mimeType));
        return kinds.join(u'\n');
    }
    return {};
}

QString withoutTrailingSpace(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    text.truncate(end);
    return text;
}

// Cuts after each line break and keeps the break in its piece: "x = 1\ny = 2" gives "x = 1\n" and
// "y = 2". Empty text gives an empty list, and a final break adds no empty piece. cellText joins
// the pieces back to the same text.
Json sourceLines(const QString &text) {
    Json lines = Json::array();
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype newline = text.indexOf(u'\n', start);
        const qsizetype end = newline < 0 ? text.size() : newline + 1;
        lines.push_back(text.mid(start, end - start));
        start = end;
    }
    return lines;
}

// Cell ids belong to format 4.5 and later. 4.4, or a 4 without a numeric minor version, gives
// false, so an inserted cell gets no id there.
bool hasCellIds(const Json &notebook) {
    const Json format = notebook.value("nbformat", Json());
    const Json minor = notebook.value("nbformat_minor", Json());
    if (!format.is_number())
        return false;
    const double major = format.get<double>();
    return major > 4 || (major == 4 && minor.is_number() && minor.get<double>() >= 5);
}

// Draws eight random hex digits until the id differs from every string id already in the notebook.
QString newCellId(const Json &cells) {
    QSet<QString> taken;
    for (const Json &cell : cells)
        if (cell.is_object() && cell.contains("id") && cell["id"].is_string())
            taken.insert(cell["id"].get<QString>());
    for (;;) {
        QString id;
        for (int i = 0; i < 8; ++i)
            id += QString::number(QRandomGenerator::global()->bounded(16), 16);
        if (!taken.contains(id))
            return id;
    }
}

// The notebook written back the way its old text was laid out: the same indentation unit, line
// endings and final line break.
QString written(const Json &notebook, const QString &oldText) {
    // Captures the blanks before the first key. A notebook written on one line has none and falls
    // back to one space. A match holds at least one character, so `unit[0]` exists either way.
    static const QRegularExpression opening(QStringLiteral("^\\{\\r?\\n([ \\t]+)\""));
    const auto match = opening.match(oldText);
    const QString unit = match.hasMatch() ? match.captured(1) : QStringLiteral(" ");
    // A unit mixing spaces and tabs is rare; its first character repeated keeps its width.
    const char indentChar = unit[0] == u'\t' ? '\t' : ' ';
    // The false keeps characters outside ASCII as they are instead of escaping them, so untouched
    // cells don't change. The replace handler substitutes invalid UTF-8 where the default would
    // throw.
    QString text =
        QString::fromStdString(notebook.dump(int(unit.size()), indentChar, false, Json::error_handler_t::replace));
    // One CRLF anywhere in the old text selects CRLF for the whole result. Line breaks inside JSON
    // strings are escaped in the dump, so the replacement reaches only the layout.
    const bool crlf = oldText.contains(QLatin1String("\r\n"));
    if (crlf)
        text.replace(u'\n', QLatin1String("\r\n"));
    // dump() ends without a line break, so the old text's final one is added here, or none if it
    // had none.
    if (oldText.endsWith(QLatin1String("\r\n")))
        text += QLatin1String("\r\n");
    else if (oldText.endsWith(u'\n'))
        text += u'\n';
    return text;
}

}  // namespace

bool isNotebookPath(const QString &path) { return path.endsWith(QLatin1String(".ipynb"), Qt::CaseInsensitive); }

Json readNotebook(const QString &path, const QString &text) {
    const Json notebook = decodeNotebook(text, path);
    const Json &cells = notebook["cells"];
    QString content;
    for (size_t i = 0; i < cells.size(); ++i) {
        const Json &cell = cells[i];
        // A skipped entry still uses up its number: if the third entry is no object, the listing
        // goes from cell 2 to cell 4, matching the positions editNotebook counts.
        if (!cell.is_object())
            continue;
        const QString number = QString::number(i + 1);
        const Json type = cell.value("cell_type", Json());
        content += QStringLiteral("<cell %1 %2").arg(number, type.is_string() ? type.get<QString>() : QString());
        if (cell.contains("id") && cell["id"].is_string())
            content += QStringLiteral(" id=") + cell["id"].get<QString>();
        content += QLatin1String(">\n");
        QString source = cellText(cell.value("source", Json()));
        if (!source.isEmpty()) {
            // One final break is removed and one added, so the closing tag starts on its own line
            // without an extra blank line for sources that already end in a break.
            if (source.endsWith(u'\n'))
                source.chop(1);
            content += source + u'\n';
        }
        if (cell.contains("outputs") && cell["outputs"].is_array()) {
            for (const Json &output : cell["outputs"]) {
                if (!output.is_object())
                    continue;
                QString shown = outputText(output);
                if (shown.isEmpty())
                    continue;
                // An output of 5000 characters shows its first 2000 and then "… [3000 more
                // characters]".
                if (shown.size() > longestOutput)
                    shown = shown.left(longestOutput) +
                            QStringLiteral("… [%1 more characters]").arg(shown.size() - longestOutput);
                content += QStringLiteral("<output>\n") + withoutTrailingSpace(shown) + QStringLiteral("\n</output>\n");
            }
        }
        content += QStringLiteral("</cell %1>\n").arg(number);
    }
    Json result;
    result["path"] = path;
    result["cells"] = cells.size();
    result["content"] = withoutTrailingSpace(content);
    result["note"] = cells.empty() ? "The notebook has no cells."
                                   : "This is a Jupyter notebook, shown as its cells. Change a cell with editFile's "
                                     "`cell` and `newSource`, by its number here.";
    return result;
}

// Changes only its own decoded copy, so a throw at any step leaves the caller with the old text.
// The checks run in a fixed order, which decides the message when an input has several faults.
QString editNotebook(const QString &text, const Json &input, const QString &path) {
    Json notebook = decodeNotebook(text, path);
    Json &cells = notebook["cells"];
    const Json cellValue = input.value("cell", Json());
    const Json modeValue = input.value("editMode", Json());
    const Json typeValue = input.value("cellType", Json());
    const Json sourceValue = input.value("newSource", Json());

    // JSON numbers may arrive as floating point, so 2.0 is accepted and 2.5 refused. The 1e15
    // bound keeps the cast to qint64 within range.
    if (!cellValue.is_number() || !std::isfinite(cellValue.get<double>()) ||
        std::trunc(cellValue.get<double>()) != cellValue.get<double>() || std::abs(cellValue.get<double>()) > 1e15)
        throw FileToolError(QStringLiteral("`cell` must be a cell's number."));
    const auto cell = static_cast<qint64>(cellValue.get<double>());
    // A missing mode means replace. A value that isn't text becomes an empty string, which the
    // next check refuses.
    const QString mode = modeValue.is_null()     ? QStringLiteral("replace")
                         : modeValue.is_string() ? modeValue.get<QString>()
                                                 : QString();
    if (mode != QLatin1String("replace") && mode != QLatin1String("insert") && mode != QLatin1String("delete"))
        throw FileToolError(QStringLiteral("`editMode` must be `replace`, `insert` or `delete`."));
    const QString cellType = typeValue.is_string() ? typeValue.get<QString>() : QString();
    // Past this check an empty `cellType` can only mean that none was given.
    if (!typeValue.is_null() && cellType != QLatin1String("code") && cellType != QLatin1String("markdown"))
        throw FileToolError(QStringLiteral("`cellType` must be `code` or `markdown`."));

    const auto count = static_cast<qint64>(cells.size());
    const qint64 position = cell - 1;
    // Inserting may also go one past the end, which appends: with 5 cells, 6 is valid for insert
    // but not for replace or delete.
    const qint64 highest = mode == QLatin1String("insert") ? count : count - 1;
    if (position < 0 || position > highest) {
        if (count == 0 && mode != QLatin1String("insert"))
            throw FileToolError(
                QStringLiteral("%1 has no cells; add one with `editMode` `insert` and `cell` 1.").arg(path));
        throw FileToolError(
            QStringLiteral("%1 has cells 1 to %2; there's no cell %3 to %4.").arg(path).arg(count).arg(cell).arg(mode));
    }
    if (mode != QLatin1String("delete") && !sourceValue.is_string())
        throw FileToolError(QStringLiteral("`newSource` is required."));

    if (mode == QLatin1String("delete")) {
        cells.erase(cells.begin() + position);
    } else if (mode == QLatin1String("insert")) {
        if (cellType.isEmpty())
            throw FileToolError(QStringLiteral("`cellType` is required to insert a cell."));
        Json fresh = Json::object();
        // Keys are written in the order they are set, so the id has to come first to stand first
        // in the cell.
        if (hasCellIds(notebook))
            fresh["id"] = newCellId(cells);
        fresh["cell_type"] = cellType;
        fresh["metadata"] = Json::object();
        fresh["source"] = sourceLines(sourceValue.get<QString>());
        if (cellType == QLatin1String("code")) {
            fresh["execution_count"] = nullptr;
            fresh["outputs"] = Json::array();
        }
        cells.insert(cells.begin() + position, std::move(fresh));
    } else {
        Json &target = cells[size_t(position)];
        if (!target.is_object())
            throw FileToolError(QStringLiteral("Cell %1 of %2 isn't a cell.").arg(cell).arg(path));
        target["source"] = sourceLines(sourceValue.get<QString>());
        if (!cellType.isEmpty())
            target["cell_type"] = cellType;
        // Tested after the type change, so the new type decides. Code cells lose results that came
        // from the old source, and other types lose both fields altogether.
        if (target.value("cell_type", Json()) == "code") {
            target["execution_count"] = nullptr;
            target["outputs"] = Json::array();
        } else {
            target.erase("execution_count");
            target.erase("outputs");
        }
    }
    return written(notebook, text);
}

}  // namespace pelto::tools
