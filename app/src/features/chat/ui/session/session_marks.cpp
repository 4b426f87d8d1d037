/*
 * Paints the small parts that session rows and headers are built from, and sets them in lines,
 * insets and notes. The painted widgets ask AppTheme for their colours inside paintEvent, so a
 * repaint is enough after a theme change; sessionNote copies its font and colour when it is made
 * and has to be built again. The helper functions return widgets without a parent, which the
 * caller must place in a layout or delete.
 */
#include "features/chat/ui/session/session_marks.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <cmath>

#include "features/chat/ui/session/session_styles.h"
#include "shared/theme/app_icons.h"

namespace pelto {

namespace {

// SessionDot::sizeHint repeats this size as a literal, so the two have to change together.
constexpr int kDotSize = 8;
constexpr int kChipPadding = 6;
constexpr int kChipHeight = 18;
constexpr int kDividerInset = 12;

}  // namespace

SessionDot::SessionDot(Colour colour, QWidget *parent) : QWidget(parent), colour_(std::move(colour)) {
    setFixedSize(kDotSize, kDotSize);
    // Clicks go to the widget beneath, so a row stays clickable where a mark covers it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Calls the stored function with the current scheme, so `colour_` must not be empty: calling an
// empty std::function throws.
QColor SessionDot::colour() const { return colour_(AppTheme::current().scheme()); }

void SessionDot::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour());
    painter.drawEllipse(QRectF(rect()));
}

SessionChip::SessionChip(QString label, QWidget *parent) : QWidget(parent), label_(std::move(label)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Rounds the text width up so that a fraction of a pixel does not cut the label: 30.2 wide gives
// 31 + 2 * 6 = 43. It measures with the same text role that paintEvent draws with; a change to one
// needs the other.
QSize SessionChip::sizeHint() const {
    const QFontMetricsF metrics(AppTheme::current().text(TextRole::labelSmall).font);
    return {int(std::ceil(metrics.horizontalAdvance(label_))) + 2 * kChipPadding, kChipHeight};
}

void SessionChip::paintEvent(QPaintEvent *) {
    const ThemeData &theme = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(painter, QRectF(rect()), 6, theme.scheme().surfaceContainerHighest);
    const TextStyle &style = theme.text(TextRole::labelSmall);
    painter.setFont(style.font);
    painter.setPen(theme.scheme().onSurfaceVariant);
    painter.drawText(rect(), Qt::AlignCenter, label_);
}

SessionGlyph::SessionGlyph(char16_t glyph, int size, SessionDot::Colour colour, QWidget *parent)
    : QWidget(parent), glyph_(glyph), colour_(std::move(colour)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SessionGlyph::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    AppIcons::paint(painter, QRectF(rect()), glyph_, colour_(AppTheme::current().scheme()));
}

SessionDivider::SessionDivider(QWidget *parent) : QWidget(parent) {
    setFixedHeight(1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SessionDivider::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect().adjusted(kDividerInset, 0, -kDividerInset, 0),
                            AppTheme::current().scheme().outlineVariant);
}

// Adding a part to the layout makes it a child of the line, which then owns it. The mouse
// attribute on the line covers its children too, so even a part that handles clicks elsewhere gets
// none here.
QWidget *sessionLine(const QList<QWidget *> &parts, int spacing) {
    auto *line = new QWidget;
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *part : parts)
        layout->addWidget(part, 0, Qt::AlignVCenter);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return line;
}

QWidget *sessionInset(QWidget *child, const QMargins &margins, bool fill) {
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->addWidget(child, fill ? 1 : 0);
    // With no stretch on the child, this trailing stretch takes the spare width and keeps the
    // child at the start.
    if (!fill)
        layout->addStretch(1);
    return box;
}

QLabel *sessionNote(const QString &text) {
    const ThemeData &theme = AppTheme::current();
    auto *note = new QLabel(text);
    // Plain text keeps QLabel from reading markup in the note, so a "<b>" shows as typed.
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(theme.text(TextRole::bodySmall).font);
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, sessionSecondary(theme.scheme()));
    note->setPalette(palette);
    return note;
}

}  // namespace pelto
