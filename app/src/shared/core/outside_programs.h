#pragma once
// Which outside programs are installed: a lookup along a search path, and the check of the fixed
// table of programs that the "doctor" command lists.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pelto {

enum class DoctorTool { git, ffmpeg, poppler, node, uv, python, gcloud, adb, xcrun };

// One row of the table: what must be present and how each platform installs it.
struct DoctorToolInfo {
    DoctorTool tool;
    QStringList executables;  // all must be present
    QString homebrew;         // empty: none
    QString apt;              // empty: none
    QString winget;           // empty: none
    bool required = false;
    bool macOsOnly = false;
};

// Every member, in table order.
const std::vector<DoctorToolInfo> &doctorTools();
const DoctorToolInfo &doctorToolInfo(DoctorTool tool);
QString doctorToolName(DoctorTool tool);

// The result of checking one member.
struct ToolCheck {
    DoctorTool tool;
    std::optional<QString> missing;  // the first executable not found
    std::optional<QString> path;     // the first executable's full path, when all were found
    bool operator==(const ToolCheck &) const = default;
};

// The first "<entry>/<name>" along `searchPath` (split at ':', empty entries skipped, never the
// current folder) that is a regular file, links followed; the executable bit is not tested.
std::optional<QString> findOnPath(const QString &name, const std::optional<QString> &searchPath);

// One record per member of the table, in order.
std::vector<ToolCheck> checkTools(const std::optional<QString> &searchPath);

// The command that installs a missing member on this platform: "sudo apt install <package>" on
// Linux, empty when the platform has no package for it.
QString installHint(DoctorTool tool);

}  // namespace pelto
