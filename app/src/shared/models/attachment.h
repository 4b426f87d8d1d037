#pragma once
// A file or a piece of text the user sends with a message.

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

#include "shared/core/json.h"
#include "shared/models/attachment_error.h"

namespace pelto {

class Attachment {
public:
    static constexpr qint64 imageLimit = 5'242'880;
    static constexpr qint64 pdfLimit = 10'485'760;
    static constexpr qint64 textLimit = 262'144;

    // `data` is Base64 for binary types, the text itself for every other type.
    Attachment(QString name, QString mimeType, QString data);

    // The attachment for a file's content; throws AttachmentTooLargeError or AttachmentUnsupportedError.
    static Attachment fromBytes(const QString &name, const QByteArray &bytes);
    // The most bytes fromBytes takes for a content of this name, told from its first five bytes: a
    // file can be sized against it before it is read.
    static qint64 limitFor(const QString &name, const QByteArray &head);
    // The attachment for a command the user ran; `result` is the terminal tool's result object.
    static Attachment commandOutput(const QString &command, const Json &result);

    static bool isBinaryType(const QString &mimeType);
    bool isBinary() const { return isBinaryType(mimeType_); }
    bool isProcess() const;
    bool isCommandOutput() const;

    const QString &name() const { return name_; }
    const QString &mimeType() const { return mimeType_; }
    const QString &data() const { return data_; }

    // The content's bytes and, for a PDF, its page count; both made once, on first use.
    const QByteArray &bytes() const;
    int pdfPageCount() const;
    // The SHA-256 of `bytes()` as 64 lower-case hex digits, made once: the name under which the
    // conversation store keeps one copy of each content.
    const QString &contentDigest() const;

    Json toJson() const;
    // Throws RecordFormatError when `name`, `mimeType` or `data` is missing or not a string.
    static Attachment fromJson(const Json &json);

    bool operator==(const Attachment &other) const;

private:
    QString name_;
    QString mimeType_;
    QString data_;
    // Decoded once, on first use, by whichever thread asks first; copies share it, since the
    // content it is made from never changes after construction.
    struct Decoded {
        std::once_flag bytesOnce;
        QByteArray bytes;
        std::once_flag pageCountOnce;
        int pageCount = 0;
        std::once_flag digestOnce;
        QString digest;
    };
    std::shared_ptr<Decoded> decoded_ = std::make_shared<Decoded>();
};

}  // namespace pelto
