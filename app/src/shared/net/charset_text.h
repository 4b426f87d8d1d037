#pragma once
// Text sent in a declared character set. A page is decoded by the set it names, so a Windows,
// Shift_JIS or Big5 page reads right instead of as replacement characters; only a missing or
// unknown name falls back to UTF-8.

#include <QByteArrayView>
#include <QString>

namespace pelto {

// The charset parameter of a Content-Type value, lower-cased; empty when there is none.
QByteArray charsetOf(QByteArrayView contentType);

// `bytes` decoded by the character set named `charset` (any IANA name or alias the platform
// knows); UTF-8 with malformed sequences replaced by U+FFFD when the name is empty or unknown.
QString decodeCharset(QByteArrayView bytes, const QByteArray &charset);

}  // namespace pelto
