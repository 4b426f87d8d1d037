/*
 * Derives the earlier folder from the current one and moves it into place with a single rename,
 * provided nothing occupies the new path.
 */
#include "shared/storage/legacy_app_data.h"

#include "shared/storage/app_data_folder.h"

#include <QDir>
#include <QFileInfo>

namespace pelto {

std::optional<QString> legacyAppDataFolder() {
    if (!qEnvironmentVariableIsEmpty("PELTO_DATA_DIR"))
        return std::nullopt;
    const std::optional<QString> current = appDataFolder();
    if (!current)
        return std::nullopt;
    // dir() gives the parent of the path: /h/.local/share/com.velmarka.pelto yields
    // /h/.local/share, to which the earlier id is added.
    return QFileInfo(*current).dir().filePath(QString::fromLatin1(legacyAppBundleId));
}

std::optional<QString> migrateLegacyAppData() {
    const std::optional<QString> legacy = legacyAppDataFolder();
    const std::optional<QString> current = appDataFolder();
    if (!legacy || !current || *legacy == *current)
        return std::nullopt;
    // A dangling link where the data folder belongs counts as taken: the move would replace the link.
    if (!QFileInfo(*legacy).isDir() || QFileInfo(*current).exists() || QFileInfo(*current).isSymLink())
        return std::nullopt;
    const QString parent = QFileInfo(*current).absolutePath();
    // The rename needs the target's parent to exist, so mkpath comes first.
    if (!QDir().mkpath(parent) || !QDir().rename(*legacy, *current))
        return std::nullopt;
    return legacy;
}

}  // namespace pelto
