// `pelto-tools highlight LANG FILE`: the HTML the app's highlighter makes of a file's text, written
// from the highlighted nodes the views receive, so that it can be set beside highlight.js's own
// output under node. A language the highlighter does not know gives the text as plain (escaped)
// HTML, which is how such a block is shown.
#include "subcommand.h"

#include "agent/tools/file_tool_routines.h"
#include "finish_task.h"
#include "shared/rendering/code_highlighter.h"

namespace pelto::tools_program {

namespace {

int highlight(const QStringList &arguments) {
    if (arguments.size() != 2)
        throw UsageError(QStringLiteral("highlight takes a language and a file."));
    const QString code = tools::readText(arguments[1]);
    CodeHighlighter highlighter;
    const std::optional<HighlightNodes> nodes = finish(highlighter.highlightedNodes(code, arguments[0]));
    HighlightNodes shown;
    if (nodes)
        shown = *nodes;
    else
        shown.push_back(HighlightNode{QString(), code, {}});
    writeOutput(highlightHtml(shown).toUtf8());
    return 0;
}

const RegisterSubcommand registered({"highlight", "LANG FILE",
                                     "prints the highlighted HTML of FILE in LANG (highlight.js ids and classes)",
                                     highlight});

}  // namespace

}  // namespace pelto::tools_program
