/*
 * Picks the image reads among a reply's calls and drops those whose file a markdown image in the
 * reply names. Both sides are brought to the same form, a cleaned and decoded path, and compared
 * as text; the disk is not asked, so two links to one file count as two files.
 */
#include "features/chat/ui/tool/read_image_calls.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "agent/tools/file_tool_routines.h"
#include "features/chat/ui/tool/tool_call_titles.h"

namespace pelto {

namespace {

// The file an address names, or none for an address that names no local file.
std::optional<QString> markdownImageFile(const QString &address, const std::optional<QString> &folder) {
    // Strict parsing refuses a malformed address instead of repairing it, and such an address
    // hides no read.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    QUrl located;
    if (!url.scheme().isEmpty()) {
        if (url.scheme() != u"file")
            return std::nullopt;
        located = url;
    } else if (address.startsWith(u'/')) {
        // Made a file URL so that percent escapes are decoded below as in the other branches.
        located = QUrl(QStringLiteral("file://") + address);
    } else if (folder) {
        // Resolving replaces what follows the base's last slash: "a.png" against "/tmp" would give
        // "/a.png", against "/tmp/" it gives "/tmp/a.png".
        QString base = *folder;
        if (!base.endsWith(u'/'))
            base += u'/';
        located = QUrl::fromLocalFile(base).resolved(url);
    } else {
        // Without a folder the path stays relative, so "a.png" does not match a read of
        // "/tmp/a.png".
        located = url;
    }
    if (!located.isValid())
        return std::nullopt;
    // Decoding turns "%20" into a blank, and cleaning folds "/tmp/x/../a.png" into "/tmp/a.png".
    return QDir::cleanPath(located.path(QUrl::FullyDecoded));
}

// A call's own file is a plain path, never an address: a blank or "%" in it means just that.
QString readCallFile(const QString &path, const std::optional<QString> &folder) {
    if (path.startsWith(u'/') || !folder)
        return QDir::cleanPath(path);
    return QDir::cleanPath(*folder + u'/' + path);
}

}  // namespace

bool readsImageFile(const ToolCall &call) {
    // An image name alone is not enough: without media data there is nothing to show.
    if (!call.hasName() || call.name() != u"readFile" || call.mediaData().isEmpty())
        return false;
    if (const std::optional<QString> path = toolCallFilePath(call); path && tools::imageMimeTypeOf(*path))
        return true;
    // A missing output becomes a null value, which fails the object test.
    const Json output = call.output.value_or(Json());
    return output.is_object() && output.contains("mimeType") && output["mimeType"].is_string() &&
           output["mimeType"].get<QString>().startsWith(QStringLiteral("image/"));
}

std::vector<const ToolCall *> readImageCallsNotShownIn(const std::vector<const ToolCall *> &calls,
                                                       const QString &replyText, const std::optional<QString> &folder) {
    std::vector<const ToolCall *> reads;
    for (const ToolCall *call : calls)
        if (readsImageFile(*call))
            reads.push_back(call);
    // With no image in the reply nothing can be hidden, so the reads are returned as they are.
    if (reads.empty() || !replyText.contains(QStringLiteral("![")))
        return reads;
    // Captures the address up to a blank, ")" or ">", so "![x](  </tmp/b.png>)" yields
    // "/tmp/b.png" and a title after the address is left out.
    static const QRegularExpression markdownImage(QStringLiteral("!\\[[^\\]]*\\]\\(\\s*<?([^)\\s>]+)>?"));
    QSet<QString> shown;
    for (const QRegularExpressionMatch &match : markdownImage.globalMatch(replyText))
        if (const std::optional<QString> file = markdownImageFile(match.captured(1), folder))
            shown.insert(*file);
    std::vector<const ToolCall *> kept;
    for (const ToolCall *call : reads) {
        QString own = toolCallFilePath(*call).value_or(QString());
        // The paths from the markdown side use forward slashes.
        own.replace(u'\\', u'/');
        if (!shown.contains(readCallFile(own, folder)))
            kept.push_back(call);
    }
    return kept;
}

}  // namespace pelto
