// pelto-tools: runs one subcommand and exits with its code.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "subcommand.h"

namespace pelto::tools {

namespace {

std::vector<Subcommand> &registry() {
    static std::vector<Subcommand> all;
    return all;
}

void printUsage(FILE *to) {
    std::fprintf(to, "usage: pelto-tools SUBCOMMAND [ARGUMENTS]\n\nsubcommands:\n");
    for (const Subcommand &subcommand : subcommands())
        std::fprintf(to, "  %s %s\n      %s\n", subcommand.name, subcommand.usage, subcommand.summary);
}

}  // namespace

const std::vector<Subcommand> &subcommands() { return registry(); }

RegisterSubcommand::RegisterSubcommand(const Subcommand &subcommand) {
    auto &all = registry();
    const auto at = std::lower_bound(all.begin(), all.end(), subcommand, [](const Subcommand &a, const Subcommand &b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    all.insert(at, subcommand);
}

int usageError(const Subcommand &subcommand) {
    std::fprintf(stderr, "usage: pelto-tools %s %s\n", subcommand.name, subcommand.usage);
    return 2;
}

}  // namespace pelto::tools

int main(int argc, char **argv) {
    using namespace pelto::tools;
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help")) {
        printUsage(arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? 2 : 0;
    }
    const QString name = arguments.takeFirst();
    for (const Subcommand &subcommand : subcommands()) {
        if (name == QLatin1String(subcommand.name))
            return subcommand.run(arguments);
    }
    std::fprintf(stderr, "pelto-tools: unknown subcommand \"%s\".\n", qPrintable(name));
    printUsage(stderr);
    return 2;
}
