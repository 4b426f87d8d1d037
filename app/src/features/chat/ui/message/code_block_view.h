#pragma once
// A fenced code block of a reply, painted as part of the reply rather than as a widget: a header with
// the language and the actions (preview, wrap, save, copy), the code in the theme's syntax colours,
// and for long code a footer that shows all lines or fewer. The code itself is a text of the reply's
// selection; the header and footer are not, so selecting a reply never takes their words along.

#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/chat/ui/message/overflow_fades.h"
#include "features/chat/ui/transcript/painted_button.h"
#include "shared/widgets/painted_scroller.h"

class QPainter;
class QTextDocument;

namespace pelto {

class CopyFeedback;
struct ReplyMarkdownStyleSheet;

class CodeBlockView {
public:
    enum class Action { none, preview, wrap, save, copy, toggleExpanded };

    static constexpr qreal headerHeight = 36;
    static constexpr qreal footerHeight = 32;
    static constexpr qreal bodyPadding = 12;
    static constexpr int copyIconSize = 16;

    CodeBlockView(QString code, QString language);

    const QString &code() const { return code_; }
    const QString &language() const { return language_; }
    // What the body shows: the first 30 lines of long code until the user expands it.
    const QString &shownCode() const { return expanded_ || !collapsed_ ? code_ : *collapsed_; }
    bool collapsible() const { return collapsed_.has_value(); }
    bool expanded() const { return expanded_; }
    bool wrapped() const { return wrap_; }
    // The header's copy control is the transcript's copy button: the same look, the same two seconds.
    bool copied() const;
    void copy();
    // Called when the copy control's mark comes or goes (its label changes width); one watcher.
    void onCopyMarkChanged(std::function<void()> changed);
    std::optional<QString> previewPage() const { return preview_; }

    void setExpanded(bool expanded) { expanded_ = expanded; }
    void setWrapped(bool wrap) { wrap_ = wrap; }
    // Takes over what the user chose in the view this one replaces (same block, newer text).
    void takeStateFrom(const CodeBlockView &older);

    // Places the parts inside `frame` (block coordinates) with the body text's laid-out size; gives
    // the height of the whole block.
    qreal layout(const QRectF &frame, const QTextDocument &body);
    QRectF frame() const { return frame_; }
    // Where the code shows, and where its text starts (moved left by the sideways scroll).
    QRectF viewport() const { return viewport_; }
    QPointF bodyOrigin() const;
    // Where the code's text is drawn: across the side padding too, so scrolled code slides out of
    // sight under the fades at the frame's edges rather than at a hard edge inside them.
    QRectF textClip() const { return viewport_.adjusted(1 - bodyPadding, -4, bodyPadding - 1, 4); }
    qreal scroll() const { return scroll_.offset(); }
    qreal scrollRange() const { return scroll_.range(); }
    PaintedScroller &scroller() { return scroll_; }
    // Where the scroll bar's thumb runs, under the code.
    QRectF scrollTrack() const;
    QRectF scrollBar() const { return scroll_.thumb(scrollTrack()); }
    const OverflowFades &fades() const { return fades_; }
    // Puts the fades in line with the scroll after it moved in another way (a drag, a wheel).
    void scrolled();

    Action actionAt(QPointF point) const;
    QString toolTipAt(QPointF point) const;

    // The frame, header and footer, under the body; the fades and scroll bar over it.
    void paintUnder(QPainter &painter, const ReplyMarkdownStyleSheet &sheet, Action hovered) const;
    void paintOver(QPainter &painter, const ReplyMarkdownStyleSheet &sheet) const;

private:
    struct Button {
        Action action;
        QRectF rect;
    };

    QString code_;
    QString language_;
    std::optional<QString> collapsed_;
    std::optional<QString> preview_;
    bool expanded_ = false;
    bool wrap_ = false;
    QRectF frame_, header_, viewport_, footer_;
    std::vector<Button> buttons_;
    PaintedButton copyButton_;
    // Shared with the views that take this one's place, so a copy's mark lasts through a rebuild.
    std::shared_ptr<CopyFeedback> copyFeedback_;
    PaintedScroller scroll_{Qt::Horizontal};
    OverflowFades fades_;
};

}  // namespace pelto
