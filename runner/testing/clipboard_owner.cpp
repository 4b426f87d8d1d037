// Puts file addresses and an image on the clipboard together, as a file manager does when it copies
// a picture, or an image with a text, as a spreadsheet does, and keeps them there until it is
// ended. Prints "ready" once it owns the clipboard.
//   clipboard_owner FILE... [--image PNG] [--text TEXT]

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <cstdio>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    auto *data = new QMimeData;
    QList<QUrl> urls;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--image") && i + 1 < arguments.size())
            data->setImageData(QImage(arguments[++i]));
        else if (arguments[i] == QLatin1String("--text") && i + 1 < arguments.size())
            data->setText(arguments[++i]);
        else
            urls.append(QUrl::fromLocalFile(arguments[i]));
    }
    if (!urls.isEmpty())
        data->setUrls(urls);
    QGuiApplication::clipboard()->setMimeData(data);
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
