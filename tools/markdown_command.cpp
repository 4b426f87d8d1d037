// `pelto-tools markdown [--blocks] FILE`: a reply's markdown as the app reads it. Without options the
// parse of the whole text as the CommonMark reference renderer writes HTML (math as "math-inline" and
// "math-block" elements), to set beside the reference's examples and cmark-gfm; with --blocks the
// blocks a streaming reply is drawn in, each followed by a line holding only "␞".
#include "subcommand.h"

#include "features/chat/ui/message/markdown_blocks.h"
#include "features/chat/ui/message/reply_markdown_parser.h"
#include "shared/markdown/markdown_html.h"
#include "text_file.h"

namespace pelto::tools_program {

namespace {

int markdown(const QStringList &arguments) {
    QStringList rest = arguments;
    const bool blocks = rest.removeAll(QStringLiteral("--blocks")) > 0;
    if (rest.size() != 1 || rest[0].startsWith(u"--"))
        throw UsageError(QStringLiteral("markdown reads one FILE, optionally with --blocks."));
    QString text = readTextFile(rest[0]);
    // A byte-order mark belongs to the file, not to the text.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    if (!blocks) {
        writeOutput(markdownHtml(replyMarkdownParser().parse(text)).toUtf8());
        return 0;
    }
    QString out;
    for (const QString &block : markdownBlocks(text))
        out += block + QStringLiteral("\n\u241e\n");
    writeOutput(out.toUtf8());
    return 0;
}

}  // namespace

const RegisterSubcommand registration({"markdown", "[--blocks] FILE",
                                       "a reply's markdown as HTML, or the blocks it is drawn in", markdown});

}  // namespace pelto::tools_program
