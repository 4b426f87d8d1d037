/*
 * Finds the character set named in a Content-Type value and decodes bytes with it. `charsetOf`
 * returns the name in lower case, the form `decodeCharset` compares with its ASCII names.
 */
#include "shared/net/charset_text.h"

#include <QStringDecoder>

namespace pelto {

namespace {

bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

QByteArray charsetOf(QByteArrayView contentType) {
    const QByteArray lower = contentType.toByteArray().toLower();
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = lower.indexOf("charset=", from);
        if (at < 0)
            return {};
        qsizetype i = at + 8;
        // The closing quote needs no handling, since it is not a word byte and ends the name.
        if (i < lower.size() && lower[i] == '"')
            ++i;
        const qsizetype start = i;
        while (i < lower.size() && isWordByte(lower[i]))
            ++i;
        if (i > start)
            return lower.mid(start, i - start);
        // An empty value does not end the search: `charset=; charset="big5"` still gives "big5".
        from = at + 1;
    }
}

QString decodeCharset(QByteArrayView bytes, const QByteArray &charset) {
    // Pages labelled ASCII are UTF-8 more often than not; reading them as UTF-8 loses nothing.
    if (!charset.isEmpty() && charset != "us-ascii" && charset != "ascii") {
        QStringDecoder decoder(charset.constData());
        // An unknown name makes the decoder invalid and falls through to UTF-8.
        if (decoder.isValid()) {
            QString text = decoder.decode(bytes);
            return text;
        }
    }
    return QString::fromUtf8(bytes);
}

}  // namespace pelto
