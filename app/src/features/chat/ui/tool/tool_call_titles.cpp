/*
 * Turns a tool call's name and input into one line of text and picks its icon. titleOf is the way
 * in: it looks the call up by address in a hash shared by the whole process, and on a miss runs
 * workOutToolTitle, a chain of rules in which the first that fits wins and the last takes any
 * call. The hash and the miss counter are static and have no lock, so titles must be asked for
 * from one thread at a time. The icon is chosen apart from this and is not kept.
 */
#include "features/chat/ui/tool/tool_call_titles.h"

#include <QHash>
#include <QSet>

#include "agent/llm/wire_json.h"
#include "agent/runtime/tool_permissions.h"
#include "agent/tools/patch_tool.h"
#include "agent/tools/project_listing.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/monospace_font.h"

namespace pelto {

namespace {

// applyPatch is in the list too, so a patch call that has a text path is titled by that path and
// doesn't get as far as patchTitle.
bool isPathTool(const QString &name) {
    return name == u"readFile" || name == u"writeFile" || name == u"editFile" || name == u"applyPatch";
}

// A value printedValue into a title: text as it stands, anything else (a missing one included) as JSON.
QString printedValue(const Json &input, const char *key) {
    // The key is checked first because the lookup below is on a const value and can't add a
    // missing one.
    if (!input.is_object() || !input.contains(key))
        return QStringLiteral("null");
    const Json &value = input[key];
    return value.is_string() ? value.get<QString>() : compactJson(value);
}

QString shownPath(const std::optional<QString> &folder, const QString &path) {
    return tools::pathRelativeTo(folder, path);
}

// No value means "not a search", either by name or because the input is no map, and lets the
// caller go on to its next rule. A search with missing fields still gets a title here.
std::optional<QString> searchToolTitle(const QString &name, const Json &input, const std::optional<QString> &folder) {
    static const QSet<QString> searches = {QStringLiteral("listDirectory"), QStringLiteral("glob"),
                                           QStringLiteral("grep"), QStringLiteral("repoMap"),
                                           QStringLiteral("codeNav")};
    if (!searches.contains(name) || !input.is_object())
        return std::nullopt;
    const QString path = llm::textAt(input, "path").value_or(QString());
    // An empty path counts as none, so it is not passed on to be made relative to the folder.
    const std::optional<QString> where = path.isEmpty() ? std::nullopt : std::optional(shownPath(folder, path));
    const QString pattern = llm::textAt(input, "pattern").value_or(QString());
    // Two spaces stand between parts because a part can hold single spaces itself, as in "foo"
    // *.txt  notes.
    const auto joined = [](QStringList parts) { return parts.join(QStringLiteral("  ")); };
    if (name == u"listDirectory")
        return where.value_or(QStringLiteral("."));
    if (name == u"repoMap") {
        QStringList parts{where.value_or(QStringLiteral("."))};
        const QString focus = llm::textAt(input, "focus").value_or(QString());
        if (!focus.isEmpty())
            parts << u'"' + focus + u'"';
        return joined(parts);
    }
    if (name == u"codeNav") {
        // Trimming removes the joining space when the action or the symbol is missing, so an
        // action alone gives "definition" with no blank after it.
        QStringList parts{
            (llm::textAt(input, "action").value_or(QString()) + u' ' + llm::textAt(input, "symbol").value_or(QString()))
                .trimmed()};
        if (where) {
            const bool hasLine = input.contains("line") && input["line"].is_number();
            parts << (hasLine ? *where + u':' + compactJson(input["line"]) : *where);
        }
        return joined(parts);
    }
    QStringList parts;
    // Only glob and grep get this far. A grep pattern is quoted to set it apart from the include
    // filter that follows it after one space.
    if (name == u"glob") {
        parts << pattern;
    } else {
        const std::optional<QString> include = llm::textAt(input, "include");
        parts << u'"' + pattern + u'"' + (include ? u' ' + *include : QString());
    }
    if (where)
        parts << *where;
    return joined(parts);
}

// The order of these rules is part of the result: moving one changes the title of calls that fit
// several. A rule whose field is missing or not text mostly falls through, down to the name and
// the whole input at the end.
QString workOutToolTitle(const ToolCall &call, const std::optional<QString> &folder) {
    const QString name = call.hasName() ? call.name() : QString();
    const Json input = call.input();
    const bool map = input.is_object();
    if (runtime::isMcpToolName(name)) {
        // Cuts off the five characters of the mcp__ prefix, so it relies on the name check above.
        // For mcp__tracker__create_issue the next separator is at 7, which gives "tracker ·
        // create_issue".
        QString text = name.sliced(5);
        const qsizetype separator = text.indexOf(QStringLiteral("__"));
        // A separator at 0 would leave an empty server name before the dot, so mcp____odd stays
        // "__odd".
        if (separator > 0)
            text = text.left(separator) + QStringLiteral(" · ") + text.sliced(separator + 2);
        return map && !input.empty() ? text + u' ' + compactJson(input) : text;
    }
    // A file tool is titled by its file even when the model also sent a command, so that the
    // question before a change names the file that changes.
    if (const std::optional<QString> path = toolCallFilePath(call))
        return shownPath(folder, *path);
    // Holds for a tool of any name, not just the terminal one, and so comes before the rules that
    // go by name.
    if (const std::optional<QString> command = llm::textAt(input, "command"))
        return *command;
    if (name == u"applyPatch")
        return patchTitle(tools::patchPaths(input));
    if (const std::optional<QString> search = searchToolTitle(name, input, folder))
        return *search;
    if (name == u"webFetch")
        if (const std::optional<QString> url = llm::textAt(input, "url"))
            return *url;
    if (name == u"webSearch")
        if (const std::optional<QString> query = llm::textAt(input, "query"))
            return *query;
    if (name == u"use_skill")
        if (const std::optional<QString> skill = llm::textAt(input, "skillName"))
            return u'/' + *skill;
    if (name == u"explore" || name == u"task") {
        if (const std::optional<QString> description = llm::textAt(input, "description")) {
            // A blank subagent name is trimmed to nothing and dropped together with its dot, which
            // leaves the description alone.
            const QString subagent = llm::textAt(input, "subagent").value_or(QString()).trimmed();
            return subagent.isEmpty() ? *description : subagent + QStringLiteral(" · ") + *description;
        }
    }
    // Without a map there is no field to print, so such a call is left to the last rule. In a map
    // a missing processId prints as null.
    if (map && (name == u"readBackgroundOutput" || name == u"stopBackgroundProcess"))
        return name + QStringLiteral(" #") + printedValue(input, "processId");
    if (map && name == u"controlProcess")
        return printedValue(input, "action") + QStringLiteral(" · pid ") + printedValue(input, "pid");
    if (map && (name == u"checkBackgroundAgent" || name == u"stopBackgroundAgent"))
        return name + u' ' + printedValue(input, "agentId");
    // Device, browser and computer calls get titles of their own with their tools; until then
    // they read like any other call.
    return name + u' ' + compactJson(input);
}

// The request and folder say what the title was made from; it may be used again only while both
// still match.
struct KeptToolTitle {
    Json request;
    std::optional<QString> folder;
    QString title;
};

// Keyed by the call object; the request is kept beside it because a freed call's address can be
// reused by a different call.
QHash<const ToolCall *, KeptToolTitle> &keptToolTitles() {
    static QHash<const ToolCall *, KeptToolTitle> kept;
    return kept;
}

// Goes up by one for each miss and is not set back, so a reader has to compare two readings.
int titlesWorkedOut = 0;
constexpr qsizetype kKeptToolTitleLimit = 4096;

}  // namespace

std::optional<QString> toolCallFilePath(const ToolCall &call) {
    if (!call.hasName() || !isPathTool(call.name()))
        return std::nullopt;
    return llm::textAt(call.input(), "path");
}

QString patchTitle(const QStringList &paths) {
    if (paths.isEmpty())
        return QStringLiteral("applyPatch");
    if (paths.size() <= 3)
        return paths.join(QStringLiteral(", "));
    return paths.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" +") + QString::number(paths.size() - 3);
}

QString titleOf(const ToolCall &call, const std::optional<QString> &folder) {
    QHash<const ToolCall *, KeptToolTitle> &kept = keptToolTitles();
    const auto found = kept.constFind(&call);
    // Compared by value, so a call that was changed in place, or a new one at an old address, gets
    // a fresh title.
    if (found != kept.constEnd() && found->folder == folder && found->request == call.request)
        return found->title;
    ++titlesWorkedOut;
    QString title = workOutToolTitle(call, folder);
    // Only a new address can make the hash grow, so replacing the entry of a known call doesn't
    // empty a full one. The test still reads the iterator from above, so nothing in between may
    // change the hash.
    if (kept.size() >= kKeptToolTitleLimit && found == kept.constEnd())
        kept.clear();
    kept.insert(&call, KeptToolTitle{call.request, folder, title});
    return title;
}

QString compactJson(const Json &value) { return QString::fromStdString(value.dump()); }

// Uses the same single place per call as titleOf with a folder, so asking for both in turn works
// the title out each time.
QString toolCallDisplayTitle(const ToolCall &call) { return titleOf(call, std::nullopt); }

int toolCallTitlesComputed() { return titlesWorkedOut; }

char16_t toolIconFor(const QString &name, const Json &input) {
    // A skill call without a text skillName matches nothing below either and ends with the
    // terminal icon, as do commands, MCP calls and codeNav.
    if (name == u"use_skill" && llm::textAt(input, "skillName"))
        return AppIcons::memory;
    if (name == u"readFile")
        return AppIcons::file;
    if (name == u"listDirectory")
        return AppIcons::folder;
    if (name == u"glob" || name == u"grep" || name == u"repoMap")
        return AppIcons::search;
    if (name == u"writeFile" || name == u"editFile" || name == u"applyPatch")
        return AppIcons::pencil;
    if (name == u"webFetch" || name == u"webSearch" || name == u"browser")
        return AppIcons::globe;
    if (name == u"explore" || name == u"task")
        return AppIcons::agent;
    if (name == u"iosSimulator")
        return AppIcons::phone;
    if (name == u"androidEmulator")
        return AppIcons::android;
    if (name == u"computer")
        return AppIcons::desktop;
    return AppIcons::terminal;
}

QFont toolCallMonoFont(int pixelSize) { return monospaceFont(pixelSize); }

}  // namespace pelto
