#pragma once
// A web page as the model reads it: the readable text of its HTML, with headings, list items and
// preformatted blocks as Markdown and links as [text](address), and the page's title.
//
// The conversion is a single left-to-right scan. A page may be megabytes of hostile markup (many
// "<a" or "<!--" that never close), so no step searches again from every "<": what one failed
// search has read is remembered and never read a second time, which keeps the work linear in the
// page.

#include <QString>
#include <QStringView>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto::tools {

struct PageText {
    QString text;
    std::optional<QString> title;  // none when the page has no title, or a blank one
};

PageText htmlToText(QStringView html, const QUrl &base);

// The same, on a thread of its own, so a large page never holds up the caller's thread.
QCoro::Task<PageText> htmlToTextInWorker(QString html, QUrl base);

// Replaces the numeric and the common named character references in one pass; others stay as
// written.
QString decodeEntities(QStringView text);

// The address a link points to, resolved against `base`; none for an empty, in-page ("#...") or
// "javascript:" address, or one that isn't an address.
std::optional<QString> resolveLink(QStringView address, const QUrl &base);

// Lines trimmed, blank runs made one blank line and outer blank lines dropped; inside ``` fences
// lines keep their indentation and their blank lines.
QString tidyText(QStringView text);

}  // namespace pelto::tools
