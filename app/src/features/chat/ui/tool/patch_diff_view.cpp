/*
 * Splits a patch's text into its files and stacks them in one column: a header per file, then its
 * diff or a muted line when there is none. The constructor builds the whole column, and later only
 * the layout of its diff views is switched. The view is also the column's host, so what an element
 * asks for is passed on to the view's own host.
 */
#include "features/chat/ui/tool/patch_diff_view.h"

#include <QPainter>

#include "agent/tools/patch_writer.h"
#include "features/chat/ui/tool/tool_call_titles.h"
#include "features/git/diff_view.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kPatchFileGap = 12;
constexpr int kPatchHeaderGap = 4;
constexpr int kPatchMarkGap = 8;

// A file's path on one line, cut with an ellipsis, then its mark in small muted text.
class PatchFileHeader : public PaintedElement {
public:
    PatchFileHeader(QString path, QString mark) : path_(std::move(path)), mark_(std::move(mark)) {}

    // Keeps the width for paint, which is given only a clip; the header must be measured before it
    // is painted.
    int heightForWidth(int width) override {
        width_ = width;
        return QFontMetrics(toolCallMonoFont(12)).height();
    }
    void paint(QPainter &painter, const QRect &) override {
        const ThemeData &theme = AppTheme::current();
        const QFont markFont = theme.text(TextRole::bodySmall).font;
        // The gap before the mark is counted in, so the path gets what is left: at a width of 200,
        // a mark 30 wide leaves 200 - 38 = 162.
        const int markWidth = mark_.isEmpty() ? 0 : QFontMetrics(markFont).horizontalAdvance(mark_) + kPatchMarkGap;
        const QFont font = toolCallMonoFont(12);
        const QFontMetrics metrics(font);
        // The floor of 0 covers a header narrower than its mark.
        const QString path = metrics.elidedText(path_, Qt::ElideRight, std::max(0, width_ - markWidth));
        painter.setFont(font);
        painter.setPen(theme.scheme().onSurface);
        painter.drawText(QPoint(0, metrics.ascent()), path);
        if (!mark_.isEmpty()) {
            painter.setFont(markFont);
            painter.setPen(theme.scheme().onSurfaceVariant);
            // The mark follows the path as cut, not the right edge, so a short path has its mark
            // close by.
            painter.drawText(QRect(metrics.horizontalAdvance(path) + kPatchMarkGap, 0, markWidth, metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, mark_);
        }
    }

private:
    QString path_;
    QString mark_;
    int width_ = 0;
};

// One line that neither wraps nor is cut, so the width plays no part in its height.
class PatchMutedLine : public PaintedElement {
public:
    explicit PatchMutedLine(QString text) : text_(std::move(text)) {}
    int heightForWidth(int) override {
        return QFontMetrics(AppTheme::current().text(TextRole::bodySmall).font).height();
    }
    void paint(QPainter &painter, const QRect &) override {
        const ThemeData &theme = AppTheme::current();
        painter.setFont(theme.text(TextRole::bodySmall).font);
        painter.setPen(theme.scheme().onSurfaceVariant);
        painter.drawText(QPoint(0, QFontMetrics(painter.font()).ascent()), text_);
    }

private:
    QString text_;
};

}  // namespace

PatchDiffView::PatchDiffView(const QString &diff, DiffLayout layout) {
    column_.setHost(this);
    const std::vector<tools::PatchDiffFile> files = tools::patchDiffFiles(diff);
    // In this case headers_ stays empty, as there is no path to show.
    if (files.empty()) {
        column_.add(std::make_unique<DiffView>(diff, layout));
        return;
    }
    const AppLocalizations &texts = AppLocalizations::current();
    bool first = true;
    for (const tools::PatchDiffFile &file : files) {
        // Deletion is tested first, so a file flagged both deleted and created is marked as
        // deleted.
        const QString mark = file.deleted ? texts.diffFileDeleted() : file.created ? texts.diffFileNew() : QString();
        headers_ << (mark.isEmpty() ? file.path : file.path + u' ' + mark);
        // The gap goes above a header, and the first one has none, so the column starts flush with
        // its top.
        column_.add(std::make_unique<PatchFileHeader>(file.path, mark), first ? 0 : kPatchFileGap);
        first = false;
        if (file.diff.isEmpty())
            column_.add(std::make_unique<PatchMutedLine>(texts.toolNoChanges()), kPatchHeaderGap);
        else
            column_.add(std::make_unique<DiffView>(file.diff, layout), kPatchHeaderGap);
    }
}

void PatchDiffView::setLayout(DiffLayout layout) {
    // The column also holds headers and muted lines, which have no layout; the cast skips them.
    for (std::size_t i = 0; i < column_.count(); ++i)
        if (auto *view = dynamic_cast<DiffView *>(column_.at(i)))
            view->setLayout(layout);
}

}  // namespace pelto
