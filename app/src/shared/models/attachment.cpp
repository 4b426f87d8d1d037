/*
 * Turns a file's bytes or a finished command's result into an attachment, and reads the content
 * back out of the stored string. A file's extension, then its leading bytes, choose between image,
 * PDF and text, each with its own size limit. Binary content is held as Base64 and text as itself,
 * and the mime type alone tells the two forms apart later, so it has to match how the data was
 * encoded. Bytes, page count and digest are made on demand in a block that copies share; the
 * digest and a PDF's page count start from the bytes.
 */
#include "shared/models/attachment.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <algorithm>

#include "shared/models/record_reader.h"
#include "shared/models/record_writer.h"
#include "shared/models/trimmed_end.h"

namespace pelto {

namespace {

const QString pdfType = QStringLiteral("application/pdf");
const QString processType = QStringLiteral("text/x-process");
const QString commandOutputType = QStringLiteral("text/x-command-output");

std::optional<QString> imageTypeOf(const QString &extension) {
    if (extension == u"png")
        return QStringLiteral("image/png");
    if (extension == u"jpg" || extension == u"jpeg")
        return QStringLiteral("image/jpeg");
    if (extension == u"gif")
        return QStringLiteral("image/gif");
    if (extension == u"webp")
        return QStringLiteral("image/webp");
    return std::nullopt;
}

// Takes what follows the last dot, lower-cased: "SHOT.PNG" gives "png" and "a.tar.gz" gives "gz".
// A name without a dot gives a null string, which matches no extension tested here.
QString attachmentExtensionOf(const QString &name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// Strict: any malformed sequence, overlong form or encoded surrogate makes the text unusable.
std::optional<QString> decodeUtf8Strictly(const QByteArray &bytes) {
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call. ConvertInitialBom keeps a leading byte order mark as U+FEFF, so bytes() can give back
    // the same bytes.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Counts "/Type /Page" objects (not "/Pages"), the page objects of a PDF.
int countPageObjects(const QByteArray &pdf) {
    static const QByteArray type("/Type");
    static const QByteArray page("/Page");
    int count = 0;
    qsizetype from = 0;
    while ((from = pdf.indexOf(type, from)) >= 0) {
        qsizetype at = from + type.size();
        while (at < pdf.size() && isAsciiSpace(pdf.at(at)))
            ++at;
        // The byte after "/Page" settles it: in "/Type /Pages" it is the letter s, so nothing is
        // counted, while the slash in "/Type/Page/Parent" lets it count. "/Page" as the very last
        // bytes counts too.
        if (pdf.mid(at, page.size()) == page &&
            (at + page.size() >= pdf.size() || !isAsciiLetter(pdf.at(at + page.size())))) {
            ++count;
            from = at + page.size();
        } else {
            // Moves past this "/Type" only, since the bytes after it may hold the start of the
            // next match.
            from += type.size();
        }
    }
    return count;
}

}  // namespace

Attachment::Attachment(QString name, QString mimeType, QString data)
    : name_(std::move(name)), mimeType_(std::move(mimeType)), data_(std::move(data)) {}

// Tests in the same order as fromBytes. The two must change together, or a file could be sized
// against one limit and then refused by another.
qint64 Attachment::limitFor(const QString &name, const QByteArray &head) {
    const QString extension = attachmentExtensionOf(name);
    if (imageTypeOf(extension))
        return imageLimit;
    if (extension == u"pdf" || head.startsWith("%PDF-"))
        return pdfLimit;
    return textLimit;
}

Attachment Attachment::fromBytes(const QString &name, const QByteArray &bytes) {
    const QString extension = attachmentExtensionOf(name);
    // The name decides before the content: a file named as an image is taken as that image.
    if (auto imageType = imageTypeOf(extension)) {
        // Checked before encoding, so content over the limit is never turned into Base64.
        if (bytes.size() > imageLimit)
            throw AttachmentTooLargeError(name, imageLimit);
        return Attachment(name, *imageType, QString::fromLatin1(bytes.toBase64()));
    }
    if (extension == u"pdf" || bytes.startsWith("%PDF-")) {
        if (bytes.size() > pdfLimit)
            throw AttachmentTooLargeError(name, pdfLimit);
        return Attachment(name, pdfType, QString::fromLatin1(bytes.toBase64()));
    }
    if (bytes.size() > textLimit)
        throw AttachmentTooLargeError(name, textLimit);
    // A zero byte is valid UTF-8, so the decoder below would let it through; this check is what
    // keeps such binary content out.
    if (bytes.contains('\0'))
        throw AttachmentUnsupportedError(name);
    auto text = decodeUtf8Strictly(bytes);
    if (!text)
        throw AttachmentUnsupportedError(name);
    return Attachment(name, QStringLiteral("text/plain"), *text);
}

// Reads the result leniently: a key that is absent or of the wrong type is skipped, and a result
// that isn't an object leaves just the title line.
Attachment Attachment::commandOutput(const QString &command, const Json &result) {
    const QString title = QStringLiteral("$ ") + command;
    QStringList lines{title};
    for (const char *stream : {"stdout", "stderr"}) {
        if (!result.is_object())
            break;
        auto it = result.find(stream);
        if (it != result.end() && it->is_string()) {
            // Only the end is trimmed, so the first line keeps its indentation: "built\n\n"
            // becomes "built". A stream of nothing but whitespace adds no line.
            const QString text = trimmedEnd(it->get<QString>());
            if (!text.trimmed().isEmpty())
                lines.append(text);
        }
    }
    if (result.is_object()) {
        if (auto it = result.find("timedOut"); it != result.end() && it->is_boolean() && it->get<bool>())
            lines.append(QStringLiteral("(stopped after running too long)"));
        if (auto it = result.find("exitCode"); it != result.end() && it->is_number_integer() && it->get<qint64>() != 0)
            lines.append(QStringLiteral("(exit code %1)").arg(it->get<qint64>()));
    }
    return Attachment(title, commandOutputType, lines.join(u'\n'));
}

bool Attachment::isBinaryType(const QString &mimeType) {
    return mimeType.startsWith(QStringLiteral("image/")) || mimeType == pdfType;
}

bool Attachment::isProcess() const { return mimeType_ == processType; }
bool Attachment::isCommandOutput() const { return mimeType_ == commandOutputType; }

const QByteArray &Attachment::bytes() const {
    Decoded &decoded = *decoded_;
    // Threads that arrive during the first decoding wait for it; afterwards the value is only
    // read, so no lock is needed.
    std::call_once(decoded.bytesOnce,
                   [&] { decoded.bytes = isBinary() ? QByteArray::fromBase64(data_.toLatin1()) : data_.toUtf8(); });
    return decoded.bytes;
}

int Attachment::pdfPageCount() const {
    Decoded &decoded = *decoded_;
    std::call_once(decoded.pageCountOnce, [&] {
        // A PDF in which no page object is found still counts as one page. The nested bytes() call
        // has its own once flag, so it doesn't wait on this one.
        decoded.pageCount = mimeType_ == pdfType ? std::clamp(countPageObjects(bytes()), 1, 1'048'576) : 0;
    });
    return decoded.pageCount;
}

const QString &Attachment::contentDigest() const {
    Decoded &decoded = *decoded_;
    std::call_once(decoded.digestOnce, [&] {
        decoded.digest = QString::fromLatin1(QCryptographicHash::hash(bytes(), QCryptographicHash::Sha256).toHex());
    });
    return decoded.digest;
}

Json Attachment::toJson() const {
    Json json = recordObject(3);
    json["name"] = name_;
    json["mimeType"] = mimeType_;
    json["data"] = data_;
    return json;
}

Attachment Attachment::fromJson(const Json &json) {
    const RecordReader reader(json, "an attachment");
    return Attachment(reader.requiredString("name"), reader.requiredString("mimeType"), reader.requiredString("data"));
}

// The decoded block is left out: it follows from these fields and may not be filled yet.
bool Attachment::operator==(const Attachment &o) const {
    return name_ == o.name_ && mimeType_ == o.mimeType_ && data_ == o.data_;
}

}  // namespace pelto
