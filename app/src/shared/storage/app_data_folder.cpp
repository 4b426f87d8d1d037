/*
 * Works out the path of the data folder from environment variables alone, without creating the
 * folder or checking that it exists.
 */
#include "shared/storage/app_data_folder.h"

#include <QDir>

namespace pelto {

std::optional<QString> appDataFolder() {
    // Returned as it stands, without the bundle id that the other two cases append.
    const QString overridden = qEnvironmentVariable("PELTO_DATA_DIR");
    if (!overridden.isEmpty())
        return overridden;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The base-directory rules ignore a relative XDG_DATA_HOME.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return std::nullopt;
        dataHome = home + QStringLiteral("/.local/share");
    }
    return dataHome + QLatin1Char('/') + QString::fromLatin1(appBundleId);
}

}  // namespace pelto
