/*
 * Translates a tool's input in two passes: first all keys are renamed at every depth, then the
 * fields of file and subagent tools are moved to the names hooks expect. The second pass looks
 * values up in the untouched input and edits only the renamed copy.
 */
#include "agent/hooks/claude_tool_input.h"

#include "agent/tools/file_tool_routines.h"

namespace pelto::hooks {

namespace {

// Puts an underscore before each capital A to Z, so "oldString" becomes "old_string" but "userID"
// becomes "user_i_d".
QString snakeCase(const QString &key) {
    QString result;
    for (const QChar c : key) {
        if (c >= u'A' && c <= u'Z') {
            result += u'_';
            result += c.toLower();
        } else {
            result += c;
        }
    }
    return result;
}

// Only keys change; text values are copied as they are. If two keys turn into the same name, the
// one visited later wins.
Json snakeKeys(const Json &value) {
    if (value.is_object()) {
        Json object = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            object[snakeCase(QString::fromStdString(it.key())).toStdString()] = snakeKeys(it.value());
        return object;
    }
    if (value.is_array()) {
        Json array = Json::array();
        for (const Json &item : value)
            array.push_back(snakeKeys(item));
        return array;
    }
    return value;
}

}  // namespace

QString subagentTypeOf(const Json &input, const QString &tool) {
    if (input.is_object()) {
        const auto found = input.find("subagent");
        if (found != input.end() && found->is_string() && !found->get<QString>().trimmed().isEmpty())
            return found->get<QString>().trimmed();
    }
    return tool == u"task" ? QStringLiteral("general-purpose") : QStringLiteral("Explore");
}

Json claudeToolInput(const QString &tool, const Json &input, const std::optional<QString> &cwd) {
    if (!input.is_object())
        return Json::object();
    Json result = snakeKeys(input);
    if (tool == u"readFile" || tool == u"writeFile" || tool == u"editFile") {
        const auto path = input.find("path");
        const bool isText = path != input.end() && path->is_string();
        // Dropped even when it isn't text, in which case the hook sees no file_path at all.
        result.erase("path");
        // The same resolution the file tools use, so a hook judges the file the tool will touch.
        if (isText)
            result["file_path"] = tools::resolvePath(path->get<QString>(), cwd);
    }
    if (tool == u"explore" || tool == u"task") {
        result.erase("subagent");
        result["subagent_type"] = subagentTypeOf(input, tool);
        const auto taskText = input.find("task");
        // A missing task becomes null, so hooks find a "prompt" key on every subagent call.
        result["prompt"] = taskText != input.end() ? *taskText : Json(nullptr);
        result.erase("task");
    }
    return result;
}

}  // namespace pelto::hooks
