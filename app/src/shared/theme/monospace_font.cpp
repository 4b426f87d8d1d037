/*
 * Builds fonts from one shared family list: the list is made once on first use, and both builders
 * put it in place of a font's own families.
 */
#include "shared/theme/monospace_font.h"

namespace pelto {

const QStringList &monospaceFamilies() {
    static const QStringList families{
        QStringLiteral("Menlo"),          QStringLiteral("SF Mono"),          QStringLiteral("Consolas"),
        QStringLiteral("Cascadia Mono"),  QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
        QStringLiteral("Noto Sans Mono"), QStringLiteral("Roboto Mono"),      QStringLiteral("Courier New"),
        QStringLiteral("monospace")};
    return families;
}

QFont monospaceFont(qreal pixelSize) {
    QFont font = monospaceOf(QFont());
    // The pixel size of a QFont is whole, so 12.4 becomes 12 and 12.5 becomes 13.
    font.setPixelSize(qRound(pixelSize));
    return font;
}

QFont monospaceOf(QFont font) {
    font.setFamilies(monospaceFamilies());
    font.setStyleHint(QFont::Monospace);
    return font;
}

}  // namespace pelto
