#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace pelto::pty2 {

// Decodes UTF-8 arriving in arbitrary chunks: a character split between two chunks comes out
// whole, malformed sequences become replacement characters.
class Utf8StreamDecoder {
public:
    QString decode(QByteArrayView chunk);
    // The end of the stream: an incomplete trailing sequence becomes one replacement character.
    QString flush();

private:
    QByteArray pending_;
};

}  // namespace pelto::pty2
