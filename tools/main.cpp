// pelto-tools SUBCOMMAND [ARGUMENTS]: runs one headless capability of the App library and prints
// its result. A new capability adds one row to the table below.
#include "subcommand.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

using pelto::tools_program::Subcommand;

// The name must match the first argument exactly; the other two strings appear in the usage text.
// All three are read as Latin-1, so keep them to ASCII.
const Subcommand subcommands[] = {
    {"diff", "OLD NEW", "the line diff of two text files, as a patch that git apply takes",
     pelto::tools_program::diffSubcommand},
};

QString usage() {
    QString text = QStringLiteral("usage: pelto-tools SUBCOMMAND [ARGUMENTS]\n\nsubcommands:\n");
    // The three values go into one arg call, which replaces them in a single pass, so a %1 inside
    // a summary would stay as it is.
    for (const Subcommand &subcommand : subcommands)
        text += QStringLiteral("  %1 %2\n      %3\n")
                    .arg(QLatin1StringView(subcommand.name), QLatin1StringView(subcommand.arguments),
                         QLatin1StringView(subcommand.summary));
    return text;
}

void printError(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

}  // namespace

int main(int argc, char **argv) {
    // Must exist before a subcommand runs, since those that wait for asynchronous work start an
    // event loop.
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const Subcommand *chosen = nullptr;
    // The loop doesn't stop at a match, so with duplicate names the last row would win. The
    // isEmpty test guards first(), which needs a non-empty list.
    for (const Subcommand &subcommand : subcommands)
        if (!arguments.isEmpty() && arguments.first() == QLatin1StringView(subcommand.name))
            chosen = &subcommand;
    // With no arguments only the usage is printed; an unknown name is reported first. Both exit
    // with 2, like wrong arguments to a known subcommand.
    if (!chosen) {
        if (!arguments.isEmpty())
            printError(QStringLiteral("pelto-tools: there is no subcommand %1.\n").arg(arguments.first()));
        printError(usage());
        return 2;
    }
    const QString prefix = QStringLiteral("pelto-tools %1: ").arg(QLatin1StringView(chosen->name));
    try {
        chosen->run(arguments.mid(1));
        return 0;
    } catch (const pelto::tools_program::UsageError &error) {
        printError(prefix + error.message() + QStringLiteral("\nusage: pelto-tools %1 %2\n")
                                                  .arg(QLatin1StringView(chosen->name),
                                                       QLatin1StringView(chosen->arguments)));
        return 2;
    } catch (const pelto::AppError &error) {
        // The arguments were acceptable but the work failed, so the message comes without a usage
        // line and the status is 1.
        printError(prefix + error.message() + u'\n');
        return 1;
    }
}
