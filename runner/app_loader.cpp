#include "app_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace runner {

QWidget *AppLoader::loadRootView(QWidget *parent, QString *error) {
    // PELTO_APP_LIBRARY puts another library in the app's place, such as a probe of the window's
    // entry points in the runner's tests.
    QString path = qEnvironmentVariable("PELTO_APP_LIBRARY");
    if (path.isEmpty())
        path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libpelto_app.so"));
    // Kept loaded for the life of the process: the root view's code lives in it.
    auto *library = new QLibrary(path, QCoreApplication::instance());
    library->setLoadHints(QLibrary::ExportExternalSymbolsHint);
    if (!library->load()) {
        *error = QStringLiteral("The app library could not be loaded: %1").arg(library->errorString());
        return nullptr;
    }
    using Entry = QWidget *(*)(QWidget *);
    auto entry = reinterpret_cast<Entry>(library->resolve("pelto_app_main"));
    if (!entry) {
        *error = QStringLiteral("The app library has no entry point pelto_app_main.");
        return nullptr;
    }
    return entry(parent);
}

}  // namespace runner
