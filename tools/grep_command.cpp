// `pelto-tools grep PATTERN DIR [--keep-out GLOB]...`: every line grep finds in DIR's project
// files, as `path:line:text` with paths relative to DIR, in path and then line order, so it can be
// set beside `rg -n --no-heading --sort path` and `git grep -n`. Secret files are left out as the
// agent's grep leaves them out; each --keep-out glob stands for a read rule of the user's. Outside a
// repository, a folder with more files than the walk takes is searched in part: the lines found
// are printed, and the exit status is 1 with a line on standard error saying so.
#include <cstdio>

#include "agent/tools/file_tool_error.h"
#include "agent/tools/glob_pattern.h"
#include "agent/tools/grep_files.h"
#include "agent/tools/grep_stream.h"
#include "search_support.h"
#include "shared/core/file_name_text.h"
#include "shared/core/file_paths.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

// Writes the tool's entry "path:7: text" in the form the peers print, "path:7:text", and a line end.
void writePeerForm(QByteArrayView entry, FILE *out) {
    qsizetype cut = -1;
    for (qsizetype colon = entry.indexOf(':'); colon >= 0 && cut < 0; colon = entry.indexOf(':', colon + 1)) {
        qsizetype end = colon + 1;
        while (end < entry.size() && entry[end] >= '0' && entry[end] <= '9')
            ++end;
        if (end > colon + 1 && end + 1 < entry.size() && entry[end] == ':' && entry[end + 1] == ' ')
            cut = end + 1;
    }
    if (cut < 0) {
        std::fwrite(entry.data(), 1, size_t(entry.size()), out);
    } else {
        std::fwrite(entry.data(), 1, size_t(cut), out);
        std::fwrite(entry.data() + cut + 1, 1, size_t(entry.size() - cut - 1), out);
    }
    std::fputc('\n', out);
}

int run(const QStringList &arguments) {
    if (arguments.size() < 2 || arguments.size() % 2 != 0)
        throw UsageError(QStringLiteral("grep takes a pattern, a folder and --keep-out globs."));
    const QString pattern = arguments[0];
    const QString folder = folderArgument(arguments[1]);
    std::vector<tools::GlobMatcher> keptOut;
    for (qsizetype i = 2; i < arguments.size(); i += 2) {
        if (arguments[i] != QStringLiteral("--keep-out"))
            throw UsageError(QStringLiteral("%1 isn't an option of grep.").arg(arguments[i]));
        try {
            keptOut.push_back(tools::globMatcher(arguments[i + 1]));
        } catch (const tools::FileToolError &error) {
            throw UsageError(error.message());
        }
    }
    QString compileError;
    if (!tools::GrepMatcher::compile(pattern, {}, &compileError))
        throw AppError(QStringLiteral("`%1` isn't a valid regular expression: %2").arg(pattern, compileError));

    std::optional<tools::ExclusionTest> exclusions;
    if (!keptOut.empty()) {
        exclusions = [keptOut, prefix = folder + u'/'](const QString &path) {
            const QString relative = path.sliced(prefix.size());
            return std::any_of(keptOut.begin(), keptOut.end(),
                               [&relative](const auto &glob) { return glob(relative); });
        };
    }
    tools::GrepSettings settings;
    settings.pattern = pattern;
    settings.limit = std::numeric_limits<qsizetype>::max();
    settings.confinedTo = fileNameBytes(canonicalPath(folder));
    const tools::GrepFolderResult searched =
        finish(tools::grepFolder(folder, settings, tools::grepFileChoice(folder, {}, {}, exclusions), gitStreamOf,
                                 gitFilesOf, std::nullopt, kStoppableTimeLimit));
    const tools::GrepJobResult &found = searched.found;
    if (found.limitReachedIn)
        throw AppError(QStringLiteral("`%1` took too long to match a line of %2.").arg(pattern, *found.limitReachedIn));
    // Written as they are, through the standard output's own buffer: a copy of a hundred thousand
    // lines would cost more than the search that found them.
    for (qsizetype i = 0; i < found.results.size(); ++i)
        writePeerForm(found.results.at(i), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw AppError(QStringLiteral("Couldn't write the output."));
    // What was found is printed all the same; the exit status tells a script it is not all there is.
    if (searched.walkCut)
        throw AppError(QStringLiteral("%1 isn't in a git repository and holds more than %2 files; only the first %2 "
                                      "found were searched.")
                           .arg(folder)
                           .arg(tools::kProjectWalkLimit));
    return 0;
}

const RegisterSubcommand registration({"grep", "PATTERN DIR [--keep-out GLOB]...",
                                       "print the lines grep finds in DIR's project files as path:line:text", &run});

}  // namespace

}  // namespace pelto::tools_program
