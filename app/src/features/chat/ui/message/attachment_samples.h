#pragma once
// Attachments as the tests of the message views build them: a picture of a given shape.

#include <QBuffer>
#include <QImage>

#include "shared/models/attachment.h"

namespace pelto::testing_attachments {

inline Attachment pngOf(int width, int height, const QString &name = QStringLiteral("shot.png")) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Attachment::fromBytes(name, bytes);
}

}  // namespace pelto::testing_attachments
