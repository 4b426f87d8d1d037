// `pelto-tools web-fetch URL [OFFSET]`: the result object the agent's webFetch tool gives for the
// address, as JSON. `pelto-tools web-text FILE BASE`: an HTML file's readable text as the tool
// converts a page fetched from BASE, to set beside a text browser's dump of the same file.
#include "subcommand.h"

#include "agent/tools/html_to_text.h"
#include "agent/tools/web_fetch.h"
#include "finish_task.h"
#include "text_file.h"

namespace pelto::tools_program {

namespace {

int webFetch(const QStringList &arguments) {
    if (arguments.isEmpty() || arguments.size() > 2)
        throw UsageError(QStringLiteral("web-fetch takes a URL and, optionally, an OFFSET."));
    qint64 offset = 0;
    if (arguments.size() == 2) {
        bool ok = false;
        offset = arguments[1].toLongLong(&ok);
        if (!ok)
            throw UsageError(QStringLiteral("The OFFSET must be a whole number."));
    }
    const Json result = finish(tools::fetchUrl(arguments[0], nullptr, offset));
    writeOutput(QByteArray::fromStdString(result.dump(2)) + '\n');
    return result.contains("error") ? 1 : 0;
}

int webText(const QStringList &arguments) {
    if (arguments.size() != 2)
        throw UsageError(QStringLiteral("web-text reads one FILE and takes the BASE address it came from."));
    const QUrl base(arguments[1], QUrl::StrictMode);
    if (!base.isValid() || base.isRelative())
        throw UsageError(QStringLiteral("The BASE must be an absolute address."));
    const tools::PageText page = tools::htmlToText(readTextFile(arguments[0]), base);
    writeOutput(page.text.toUtf8() + '\n');
    return 0;
}

}  // namespace

const RegisterSubcommand fetchRegistration({"web-fetch", "URL [OFFSET]",
                                            "what the agent's web fetch gives for an address, as JSON", webFetch});
const RegisterSubcommand textRegistration({"web-text", "FILE BASE",
                                           "an HTML file's readable text as the web fetch converts it", webText});

}  // namespace pelto::tools_program
