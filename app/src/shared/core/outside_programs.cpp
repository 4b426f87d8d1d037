/*
 * Keeps a fixed table of outside programs and finds out which of them are present on a search
 * path. checkTools goes through the table, has findOnPath look for each executable and returns one
 * result per tool, in table order. Lookups by tool use the enum value as an index, so the table
 * and the list of names must both follow the order of the enum.
 */
#include "shared/core/outside_programs.h"

#include <QFileInfo>

namespace pelto {

const std::vector<DoctorToolInfo> &doctorTools() {
    static const std::vector<DoctorToolInfo> table = {
        {DoctorTool::git, {"git"}, "git", "git", "Git.Git", true, false},
        {DoctorTool::ffmpeg, {"ffmpeg", "ffprobe"}, "ffmpeg", "ffmpeg", "Gyan.FFmpeg", false, false},
        {DoctorTool::poppler, {"pdftotext", "pdftoppm"}, "poppler", "poppler-utils", "poppler", false, false},
        {DoctorTool::node, {"node", "npx"}, "node", "nodejs", "OpenJS.NodeJS", false, false},
        {DoctorTool::uv, {"uvx"}, "uv", "", "astral-sh.uv", false, false},
        {DoctorTool::python, {"python3"}, "python", "python3", "Python.Python.3.13", false, false},
        {DoctorTool::gcloud, {"gcloud"}, "google-cloud-sdk", "google-cloud-cli", "Google.CloudSDK", false, false},
        {DoctorTool::adb, {"adb"}, "android-platform-tools", "adb", "Google.PlatformTools", false, false},
        {DoctorTool::xcrun, {"xcrun"}, "", "", "", false, true},
    };
    return table;
}

// A value beyond the table makes at() throw std::out_of_range instead of reading past the end.
const DoctorToolInfo &doctorToolInfo(DoctorTool tool) { return doctorTools().at(static_cast<size_t>(tool)); }

QString doctorToolName(DoctorTool tool) {
    static const char *const names[] = {"git", "ffmpeg", "poppler", "node", "uv", "python", "gcloud", "adb", "xcrun"};
    return QString::fromLatin1(names[static_cast<int>(tool)]);
}

std::optional<QString> findOnPath(const QString &name, const std::optional<QString> &searchPath) {
    if (!searchPath || searchPath->isEmpty())
        return std::nullopt;
    // Empty entries are dropped, where a shell would take them as the current directory:
    // "/usr/bin::/bin" gives two folders. They are tried in order and the first match wins.
    const QStringList entries = searchPath->split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const QString candidate = entry + QLatin1Char('/') + name;
        if (QFileInfo(candidate).isFile())  // follows links: a dangling one or one to a folder fails
            return candidate;
    }
    return std::nullopt;
}

std::vector<ToolCheck> checkTools(const std::optional<QString> &searchPath) {
    std::vector<ToolCheck> checks;
    for (const DoctorToolInfo &info : doctorTools()) {
        ToolCheck check{info.tool, std::nullopt, std::nullopt};
        std::optional<QString> first;
        for (const QString &executable : info.executables) {
            const auto found = findOnPath(executable, searchPath);
            if (!found) {
                // One absent executable settles the tool: with pdftotext found but pdftoppm not,
                // poppler gets "pdftoppm" as missing and no path.
                check.missing = executable;
                break;
            }
            if (!first)
                first = found;
        }
        // With several executables the path is that of the first one listed, so for ffmpeg it is
        // ffmpeg's and not ffprobe's.
        if (!check.missing)
            check.path = first;
        checks.push_back(check);
    }
    return checks;
}

QString installHint(DoctorTool tool) {
    const DoctorToolInfo &info = doctorToolInfo(tool);
    if (info.apt.isEmpty())
        return QString();
    return QStringLiteral("sudo apt install ") + info.apt;
}

}  // namespace pelto
