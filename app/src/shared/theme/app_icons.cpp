/*
 * Turns the SVG glyphs bundled as resources into pixmaps of a requested colour and size. Painting
 * and icon building both go through the pixmap step, which takes a parsed renderer from a
 * process-wide cache, draws the glyph white and then recolours it. That cache has no lock, so
 * calls must stay on one thread. A code point without a usable picture gives a fully transparent
 * pixmap, not an error.
 */
#include "shared/theme/app_icons.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace pelto {

namespace {

// The name is the code point in upper-case hex without padding: 0xE004 becomes
// ":/app_icons/E004.svg".
QString resourcePath(char16_t codePoint) {
    return QStringLiteral(":/app_icons/%1.svg").arg(QString::number(int(codePoint), 16).toUpper());
}

// One renderer per glyph, made on first use and kept; SVG parsing is the expensive part.
QSvgRenderer *renderer(char16_t codePoint) {
    static QHash<char16_t, QSvgRenderer *> cache;
    auto it = cache.find(codePoint);
    if (it != cache.end())
        return it.value();
    QSvgRenderer *r = nullptr;
    QFile file(resourcePath(codePoint));
    if (file.open(QIODevice::ReadOnly)) {
        // The pictures stroke with currentColor; draw them white and tint the result.
        QByteArray svg = file.readAll();
        svg.replace("currentColor", "#ffffff");
        r = new QSvgRenderer(svg);
        if (!r->isValid()) {
            delete r;
            r = nullptr;
        }
    }
    // A failed load is stored as null too, so a missing or invalid picture is tried only once.
    cache.insert(codePoint, r);
    return r;
}

}  // namespace

bool AppIcons::has(char16_t codePoint) { return QFile::exists(resourcePath(codePoint)); }

QList<char16_t> AppIcons::codePoints() {
    QList<char16_t> list;
    // Sorting by name yields ascending code points as long as the hex names are equally long.
    const QStringList names = QDir(QStringLiteral(":/app_icons")).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        bool ok = false;
        const uint value = QStringView(name).left(name.indexOf(QLatin1Char('.'))).toUInt(&ok, 16);
        if (ok)
            list << char16_t(value);
    }
    return list;
}

QPixmap AppIcons::pixmap(char16_t codePoint, int size, const QColor &color, qreal devicePixelRatio, bool mirrored) {
    // Size 20 at ratio 1.5 gives 30 device pixels; the minimum of 1 keeps the image paintable.
    const int px = std::max(1, qRound(size * devicePixelRatio));
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (QSvgRenderer *r = renderer(codePoint)) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        if (mirrored) {
            // Together these send x to px - x, keeping the flipped glyph inside the image.
            p.translate(px, 0);
            p.scale(-1, 1);
        }
        r->render(&p, QRectF(0, 0, px, px));
        p.resetTransform();
        // SourceIn takes the fill's colour scaled by the alpha already drawn, so antialiased edges
        // survive.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

void AppIcons::paint(QPainter &painter, const QRectF &rect, char16_t codePoint, const QColor &color, bool mirrored) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal side = std::min(rect.width(), rect.height());
    const QPixmap pm = pixmap(codePoint, qRound(side), color, dpr, mirrored);
    // A 30 by 20 rect gets a side of 20, leaving 5 free at left and right.
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawPixmap(target, pm, QRectF(pm.rect()));
}

QIcon AppIcons::icon(char16_t codePoint, const QColor &color, int size, bool mirrored) {
    QIcon icon;
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QColor disabled = color;
    // Fading multiplies the colour's own alpha: 0.8 becomes 0.28.
    disabled.setAlphaF(color.alphaF() * 0.35f);
    icon.addPixmap(pixmap(codePoint, size, color, dpr, mirrored), QIcon::Normal);
    icon.addPixmap(pixmap(codePoint, size, color, dpr, mirrored), QIcon::Active);
    icon.addPixmap(pixmap(codePoint, size, disabled, dpr, mirrored), QIcon::Disabled);
    return icon;
}

}  // namespace pelto
