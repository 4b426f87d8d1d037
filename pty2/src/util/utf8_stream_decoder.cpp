#include "src/util/utf8_stream_decoder.h"

namespace pelto::pty2 {

namespace {

// Where a multi-byte sequence begins that the data does not hold completely yet; the size of
// the data when it ends on a character boundary.
qsizetype incompleteTailStart(QByteArrayView data) {
    const qsizetype n = data.size();
    for (qsizetype k = 1; k <= 3 && k <= n; ++k) {
        const auto b = static_cast<unsigned char>(data[n - k]);
        if ((b & 0xC0) == 0x80)
            continue;
        int need = 1;
        if (b >= 0xF0 && b <= 0xF4)
            need = 4;
        else if (b >= 0xE0 && b <= 0xEF)
            need = 3;
        else if (b >= 0xC2 && b <= 0xDF)
            need = 2;
        return need > k ? n - k : n;
    }
    return n;
}

}  // namespace

QString Utf8StreamDecoder::decode(QByteArrayView chunk) {
    QByteArrayView data = chunk;
    QByteArray joined;
    if (!pending_.isEmpty()) {
        joined = pending_;
        joined.append(chunk);
        data = joined;
    }
    const qsizetype split = incompleteTailStart(data);
    QString text = QString::fromUtf8(data.first(split));
    pending_ = data.sliced(split).toByteArray();
    return text;
}

QString Utf8StreamDecoder::flush() {
    if (pending_.isEmpty())
        return {};
    pending_.clear();
    return QString(QChar::ReplacementCharacter);
}

}  // namespace pelto::pty2
