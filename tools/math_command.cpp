// `pelto-tools math [--inline] TEX`: the SVG that the app's TeX renderer makes of a formula
// (display style unless --inline), from which a reply draws its image. TeX the renderer cannot read
// prints the source, which is what a reply shows instead, names the error on standard error and
// exits with 1.
#include "subcommand.h"

#include "finish_task.h"
#include "shared/rendering/math_renderer.h"

#include <cstdio>

namespace pelto::tools_program {

namespace {

int math(const QStringList &arguments) {
    QStringList rest = arguments;
    const bool display = !rest.removeOne(QStringLiteral("--inline"));
    if (rest.size() != 1)
        throw UsageError(QStringLiteral("math takes the TeX of one formula."));
    const QString tex = rest[0];
    MathRenderer renderer;
    const Result<QString, QString> svg = finish(renderer.svg(tex, display));
    if (!svg) {
        writeOutput(tex.toUtf8() + '\n');
        std::fprintf(stderr, "pelto-tools math: the TeX doesn't parse (%s); its source is shown.\n",
                     qPrintable(svg.error()));
        return 1;
    }
    writeOutput(svg.value().toUtf8() + '\n');
    return 0;
}

const RegisterSubcommand registered({"math", "[--inline] TEX",
                                     "prints the SVG of a TeX formula (or its source when it doesn't parse)", math});

}  // namespace

}  // namespace pelto::tools_program
