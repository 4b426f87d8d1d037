#include "features/chat/ui/message/code_block_view.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTextDocument>

#include "features/chat/ui/message/code_block.h"
#include "features/chat/ui/message/reply_markdown_style_sheet.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr qreal kButtonSide = 28;
constexpr qreal kIconSide = 16;
constexpr char16_t kPreviewIcon = 0xE047;

QFont labelFont() {
    QFont font = monospaceFont(12);
    font.setWeight(QFont::Medium);
    return font;
}

QFont copyFont() { return AppTheme::current().text(TextRole::labelMedium).font; }

QString copyLabel(bool copied) {
    const AppLocalizations &texts = AppLocalizations::current();
    return copied ? texts.codeCopied() : texts.codeCopy();
}

}  // namespace

CodeBlockView::CodeBlockView(QString code, QString language)
    : code_(std::move(code)), language_(std::move(language)), collapsed_(collapsedCode(code_)),
      preview_(codePreviewHtml(code_, language_)) {}

void CodeBlockView::takeStateFrom(const CodeBlockView &older) {
    expanded_ = older.expanded_;
    wrap_ = older.wrap_;
    copied_ = older.copied_;
    scroll_ = older.scroll_;
}

qreal CodeBlockView::layout(const QRectF &frame, const QTextDocument &body) {
    frame_ = frame;
    header_ = QRectF(frame.left(), frame.top(), frame.width(), headerHeight);
    contentWidth_ = body.idealWidth();
    const qreal bodyHeight = body.size().height() + 2 * bodyPadding;
    viewport_ = QRectF(frame.left() + bodyPadding, header_.bottom() + bodyPadding, frame.width() - 2 * bodyPadding,
                       body.size().height());
    const qreal scrollRoom = scrollRange() > 0 ? 8 : 0;
    qreal bottom = header_.bottom() + bodyHeight + scrollRoom;
    footer_ = collapsed_ ? QRectF(frame.left(), bottom, frame.width(), footerHeight) : QRectF();
    if (collapsed_)
        bottom += footerHeight;
    frame_.setBottom(bottom);
    setScroll(scroll_);

    buttons_.clear();
    qreal right = frame.right() - 6;
    const qreal top = header_.top() + (headerHeight - kButtonSide) / 2;
    const QFontMetricsF metrics(copyFont());
    const qreal copyWidth = kIconSide + 6 + metrics.horizontalAdvance(copyLabel(copied_)) + 16;
    right -= copyWidth;
    buttons_.push_back({Action::copy, QRectF(right, top, copyWidth, kButtonSide)});
    for (Action action : {Action::save, Action::wrap, Action::preview}) {
        if (action == Action::preview && !preview_)
            continue;
        right -= kButtonSide + 2;
        buttons_.push_back({action, QRectF(right, top, kButtonSide, kButtonSide)});
    }
    if (collapsed_)
        buttons_.push_back({Action::toggleExpanded, footer_});
    return bottom - frame.top();
}

QPointF CodeBlockView::bodyOrigin() const { return viewport_.topLeft() - QPointF(scroll_, 0); }

void CodeBlockView::setScroll(qreal scroll) { scroll_ = std::clamp<qreal>(scroll, 0, scrollRange()); }

QRectF CodeBlockView::scrollBar() const {
    if (scrollRange() <= 0)
        return {};
    const qreal track = viewport_.width();
    const qreal thumb = std::max<qreal>(24, track * viewport_.width() / (viewport_.width() + scrollRange()));
    const qreal x = viewport_.left() + (track - thumb) * scroll_ / scrollRange();
    return QRectF(x, viewport_.bottom() + bodyPadding + 1, thumb, 5);
}

CodeBlockView::Action CodeBlockView::actionAt(QPointF point) const {
    for (const Button &button : buttons_)
        if (button.rect.contains(point))
            return button.action;
    return Action::none;
}

QString CodeBlockView::toolTipAt(QPointF point) const {
    const AppLocalizations &texts = AppLocalizations::current();
    switch (actionAt(point)) {
    case Action::preview:
        return texts.codePreviewInBrowser();
    case Action::wrap:
        return texts.codeWrapLongLines();
    case Action::save:
        return texts.codeSaveToFile();
    default:
        return {};
    }
}

void CodeBlockView::paintUnder(QPainter &painter, const ReplyMarkdownStyleSheet &sheet, Action hovered) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(painter, frame_, sheet.codeBlockRadius, sheet.codeBlockFill, sheet.rule);
    painter.setPen(QPen(sheet.rule, 1));
    painter.drawLine(QPointF(frame_.left() + 1, header_.bottom() - 0.5),
                     QPointF(frame_.right() - 1, header_.bottom() - 0.5));

    const AppLocalizations &texts = AppLocalizations::current();
    qreal buttonsLeft = header_.right();
    for (const Button &button : buttons_)
        if (button.action != Action::toggleExpanded)
            buttonsLeft = std::min(buttonsLeft, button.rect.left());
    const QFont label = labelFont();
    painter.setFont(label);
    painter.setPen(sheet.mutedText);
    const QRectF labelRect(header_.left() + 14, header_.top(), std::max<qreal>(0, buttonsLeft - header_.left() - 20),
                           headerHeight);
    const QString name = language_.isEmpty() ? texts.codeLanguageFallback() : language_;
    painter.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(label).elidedText(name, Qt::ElideRight, labelRect.width()));

    for (const Button &button : buttons_) {
        if (button.action == hovered && button.action != Action::none) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(sheet.hover);
            if (button.action == Action::toggleExpanded)
                painter.drawRect(button.rect.adjusted(1, 0, -1, -1));
            else
                painter.drawRoundedRect(button.rect, 6, 6);
        }
        const QRectF icon(button.rect.left() + (kButtonSide - kIconSide) / 2, button.rect.center().y() - kIconSide / 2,
                          kIconSide, kIconSide);
        switch (button.action) {
        case Action::preview:
            AppIcons::paint(painter, icon, kPreviewIcon, sheet.mutedText);
            break;
        case Action::wrap:
            if (wrap_) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(sheet.inlineCodeBackground);
                painter.drawRoundedRect(button.rect, 6, 6);
            }
            AppIcons::paint(painter, icon, AppIcons::wrapText, wrap_ ? sheet.codeColor : sheet.mutedText);
            break;
        case Action::save:
            AppIcons::paint(painter, icon, AppIcons::save, sheet.mutedText);
            break;
        case Action::copy: {
            const QRectF copyIcon(button.rect.left() + 8, icon.top(), kIconSide, kIconSide);
            AppIcons::paint(painter, copyIcon, copied_ ? AppIcons::check : AppIcons::copy, sheet.mutedText);
            painter.setFont(copyFont());
            painter.setPen(sheet.mutedText);
            painter.drawText(QRectF(copyIcon.right() + 6, button.rect.top(), button.rect.right() - copyIcon.right() - 6,
                                    kButtonSide),
                             Qt::AlignVCenter | Qt::AlignLeft, copyLabel(copied_));
            break;
        }
        case Action::toggleExpanded: {
            painter.setPen(QPen(sheet.rule, 1));
            painter.drawLine(QPointF(footer_.left() + 1, footer_.top() + 0.5),
                             QPointF(footer_.right() - 1, footer_.top() + 0.5));
            const QString text = expanded_ ? texts.codeShowLess() : texts.codeShowAllLines(codeLineCount(code_));
            const QFont font = copyFont();
            const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
            const qreal left = footer_.center().x() - (kIconSide + 6 + textWidth) / 2;
            AppIcons::paint(painter, QRectF(left, footer_.center().y() - kIconSide / 2, kIconSide, kIconSide),
                            expanded_ ? AppIcons::arrowUp : AppIcons::arrowDown, sheet.mutedText);
            painter.setFont(font);
            painter.setPen(sheet.mutedText);
            painter.drawText(QRectF(left + kIconSide + 6, footer_.top(), textWidth + 2, footerHeight),
                             Qt::AlignVCenter | Qt::AlignLeft, text);
            break;
        }
        case Action::none:
            break;
        }
    }
    painter.restore();
}

void CodeBlockView::paintOver(QPainter &painter, const ReplyMarkdownStyleSheet &sheet) const {
    if (scrollRange() <= 0)
        return;
    painter.save();
    // Fades at the edges where code runs on out of sight, over the padding and the text.
    const QRectF strip(frame_.left() + 1, viewport_.top() - bodyPadding, 0, viewport_.height() + 2 * bodyPadding);
    auto fade = [&](qreal edge, qreal direction) {
        QLinearGradient gradient(QPointF(edge, 0), QPointF(edge + direction * fadeWidth, 0));
        gradient.setColorAt(0, sheet.codeBlockFill);
        gradient.setColorAt(1, withAlpha(sheet.codeBlockFill, 0));
        const qreal left = direction > 0 ? edge : edge - fadeWidth;
        painter.fillRect(QRectF(left, strip.top(), fadeWidth, strip.height()), gradient);
    };
    if (scroll_ > 0.5)
        fade(frame_.left() + 1, 1);
    if (scroll_ < scrollRange() - 0.5)
        fade(frame_.right() - 1, -1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(sheet.mutedText, 0.35));
    const QRectF bar = scrollBar();
    painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    painter.restore();
}

}  // namespace pelto
