// `pelto-tools mention KIND DIR`: what picking "@diff", "@branch" or "@terminal" in the message box
// would attach, read in DIR as the box reads it; or, when it would attach nothing, the problem's
// name (noChanges, noBaseBranch, onBaseBranch, emptyTerminal, failed). The terminal's text is read
// from standard input, as the terminal tab would hold it.
#include <QFile>

#include "features/chat/ui/composer/context_mentions.h"
#include "features/git/git_client.h"
#include "search_support.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

// More than any terminal keeps is never needed: its tail is 80,000 characters at most.
constexpr qint64 kTerminalInputLimit = 16 * 1024 * 1024;

int run(const QStringList &arguments) {
    if (arguments.size() != 2)
        throw UsageError(QStringLiteral("mention takes a kind (diff, branch or terminal) and a folder."));
    const std::optional<ContextMention> kind = contextMentionNamed(arguments[0]);
    if (!kind || *kind == ContextMention::process)
        throw UsageError(QStringLiteral("The kind is diff, branch or terminal."));
    const QString folder = folderArgument(arguments[1]);
    std::optional<QString> terminal;
    if (*kind == ContextMention::terminal) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            throw AppError(QStringLiteral("Couldn't read the terminal's text from standard input."));
        terminal = QString::fromUtf8(input.read(kTerminalInputLimit));
    }
    const ContextMentionContent content =
        finish(readContextMention(*kind, folder, std::make_shared<const GitClient>(), terminal));
    if (content.text) {
        writeOutput(content.text->toUtf8());
        return 0;
    }
    writeOutput(contextMentionProblemName(content.problem.value_or(ContextMentionProblem::failed)).toUtf8() + '\n');
    return 1;
}

const RegisterSubcommand registration({"mention", "KIND DIR",
                                       "print what an @diff, @branch or @terminal mention attaches in DIR", &run});

}  // namespace

}  // namespace pelto::tools_program
