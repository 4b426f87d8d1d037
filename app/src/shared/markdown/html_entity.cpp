/*
 * Decodes one whole reference, from its "&" to its ";". A "#" after the ampersand leads to a
 * number that is range-checked and converted; anything else is a name looked up by binary search
 * in a table built into the program.
 */
#include "shared/markdown/html_entity.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace pelto {

namespace {

struct NamedReference {
    const char *name;
    const char *utf8;
};

// The rows must stand in ascending strcmp order of their names, or the binary search below misses
// some of them.
constexpr NamedReference namedReferences[] = {
#include "html_entities.inc"
};

}  // namespace

std::optional<QString> decodeHtmlEntity(QStringView reference) {
    if (reference.size() < 3 || reference.front() != u'&' || reference.back() != u';')
        return std::nullopt;
    const QStringView body = reference.sliced(1, reference.size() - 2);
    if (body.startsWith(u'#')) {
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        const QStringView digits = body.sliced(hex ? 2 : 1);
        // "&#x;" has no digits and is no reference. The limits of six hexadecimal and seven
        // decimal digits also keep the number well within a uint.
        if (digits.isEmpty() || digits.size() > (hex ? 6 : 7))
            return std::nullopt;
        bool ok = false;
        const uint point = digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return std::nullopt;
        if (point == 0 || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return QString(QChar(0xfffd));
        const char32_t character = point;
        return QString::fromUcs4(&character, 1);
    }
    const QByteArray name = body.toLatin1();
    const auto *end = std::end(namedReferences);
    const auto *found = std::lower_bound(
        std::begin(namedReferences), end, name,
        [](const NamedReference &row, const QByteArray &key) { return std::strcmp(row.name, key.constData()) < 0; });
    // The search gives the first row not less than the name, which may be a different one, so
    // equality is still checked.
    if (found == end || name != found->name)
        return std::nullopt;
    return QString::fromUtf8(found->utf8);
}

}  // namespace pelto
