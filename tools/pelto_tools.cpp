// pelto-tools SUBCOMMAND [ARGUMENTS]: runs one headless capability of the App library and prints
// its result.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "subcommand.h"

namespace pelto::tools_program {

namespace {

// Subcommands register from global objects in several files, whose order of construction across
// files C++ leaves open. A static inside the function is built on first use, so it exists
// whichever registers first.
std::vector<Subcommand> &registry() {
    static std::vector<Subcommand> all;
    return all;
}

// Written by length and not as a format, so a % in a message or argument stays as it is.
void printError(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

QString usage() {
    QString text = QStringLiteral("usage: pelto-tools SUBCOMMAND [ARGUMENTS]\n\nsubcommands:\n");
    for (const Subcommand &subcommand : subcommands())
        text += QStringLiteral("  %1 %2\n      %3\n")
                    .arg(QLatin1StringView(subcommand.name), QLatin1StringView(subcommand.usage),
                         QLatin1StringView(subcommand.summary));
    return text;
}

}  // namespace

const std::vector<Subcommand> &subcommands() { return registry(); }

RegisterSubcommand::RegisterSubcommand(const Subcommand &subcommand) {
    auto &all = registry();
    // Keeps the list sorted by name whatever the order of registration: "math" goes between
    // "markdown" and "mention". The usage text lists the subcommands in this order.
    const auto at = std::lower_bound(all.begin(), all.end(), subcommand, [](const Subcommand &a, const Subcommand &b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    all.insert(at, subcommand);
}

int usageError(const Subcommand &subcommand) {
    printError(QStringLiteral("usage: pelto-tools %1 %2\n")
                   .arg(QLatin1StringView(subcommand.name), QLatin1StringView(subcommand.usage)));
    return 2;
}

void writeOutput(const QByteArray &bytes) {
    // Output is buffered, so a full disk may show only at the flush. Without that check a
    // truncated result could still exit with 0.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        throw AppError(QStringLiteral("Couldn't write the output."));
}

}  // namespace pelto::tools_program

// Picks the subcommand by its exact name, hands it the arguments after that name and returns its
// exit code. Exceptions end here: a usage error becomes 2, another AppError 1.
int main(int argc, char **argv) {
    using namespace pelto::tools_program;
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const Subcommand *chosen = nullptr;
    for (const Subcommand &subcommand : subcommands())
        if (!arguments.isEmpty() && arguments.first() == QLatin1StringView(subcommand.name))
            chosen = &subcommand;
    // Reached both with no arguments and with an unknown name; only the latter gets the extra line
    // before the usage.
    if (!chosen) {
        if (!arguments.isEmpty())
            printError(QStringLiteral("pelto-tools: there is no subcommand %1.\n").arg(arguments.first()));
        printError(usage());
        return 2;
    }
    const QString prefix = QStringLiteral("pelto-tools %1: ").arg(QLatin1StringView(chosen->name));
    try {
        return chosen->run(arguments.mid(1));
    } catch (const UsageError &error) {
        // The reason comes first, then the usage line of this subcommand alone, not the full list.
        printError(prefix + error.message() + u'\n');
        return usageError(*chosen);
    } catch (const pelto::AppError &error) {
        printError(prefix + error.message() + u'\n');
        return 1;
    }
}
