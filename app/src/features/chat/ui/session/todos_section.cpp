/*
 * Builds the content of a to-do card: a done count for the header, a meter, and a row per visible
 * item. The done count is taken once and feeds the figures, the meter and the toggle's label.
 * Whether the list is long decides both if the toggle appears and if completed items may be left
 * out. The state of the toggle is an input, and a tap just calls the given callback.
 */
#include "features/chat/ui/session/todos_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "features/chat/ui/session/session_icons.h"
#include "features/chat/ui/session/session_marks.h"
#include "features/chat/ui/session/session_meter.h"
#include "features/chat/ui/session/session_row.h"
#include "features/chat/ui/session/session_styles.h"
#include "features/chat/ui/session/span_line.h"
#include "l10n/app_locale.h"
#include "l10n/session_texts.h"

namespace pelto {

namespace {

using tools::TodoItem;
using tools::TodoStatus;

constexpr int kLongAbove = 6;

qint64 doneIn(const std::vector<TodoItem> &items) {
    return std::count_if(items.begin(), items.end(),
                         [](const TodoItem &item) { return item.status == TodoStatus::completed; });
}

// One item: its state's glyph beside its text, which wraps over as many lines as it needs.
QWidget *todoRow(const TodoItem &item) {
    const ThemeData &theme = AppTheme::current();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("todo"));
    // Clicks pass through the row and its children to whatever lies beneath.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 7, 8, 7);
    layout->setSpacing(10);
    char16_t glyph = session_icons::pending;
    // The glyph gets a function from scheme to colour, while the label's colour further down is
    // fixed from the theme current when the row is built.
    SessionDot::Colour colour = [](const AppColorScheme &scheme) { return sessionSecondary(scheme); };
    TextStyle style = sessionTitle(theme);
    switch (item.status) {
    case TodoStatus::completed:
        glyph = session_icons::done;
        colour = [](const AppColorScheme &scheme) { return sessionOk(scheme); };
        style = sessionMuted(theme);
        // This has to follow the assignment of the muted style, which replaces the whole font.
        style.font.setStrikeOut(true);
        break;
    case TodoStatus::inProgress:
        glyph = session_icons::inProgress;
        colour = [](const AppColorScheme &scheme) { return scheme.onSurface; };
        style.font.setWeight(QFont::Weight(AppTheme::textWeight(QFont::DemiBold, style.font.pixelSize())));
        break;
    case TodoStatus::pending:
        break;
    }
    auto *mark = new SessionGlyph(glyph, SessionRow::kBox, std::move(colour));
    auto *text = new QLabel(item.content);
    text->setObjectName(QStringLiteral("todoText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(style.font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, style.color);
    text->setPalette(palette);
    // The glyph is centred on the ink of the text's first line, however many lines follow: on a
    // capital's middle, or on a Chinese character's, whose face sits lower in a taller line. The line
    // is measured as laid out, so the fallback face a Chinese line is set in counts.
    QTextLayout measure(item.content, style.font);
    // Only the first line is created, on a very wide line, so that its ascent and height take in
    // the faces the text really uses. If no line comes out, as may happen with empty text, the
    // plain font metrics stand in.
    measure.beginLayout();
    QTextLine first = measure.createLine();
    if (first.isValid())
        first.setLineWidth(100000);
    const qreal ascent = first.isValid() ? first.ascent() : QFontMetricsF(style.font).ascent();
    const int lineHeight = first.isValid() ? int(std::ceil(first.height())) : QFontMetrics(style.font).height();
    measure.endLayout();
    // The first character alone decides which sample is measured. The empty check must come first,
    // since front() needs a character.
    const bool ideographic = !item.content.isEmpty() && item.content.front().script() == QChar::Script_Han;
    const QRectF ink =
        QFontMetricsF(style.font).tightBoundingRect(ideographic ? QStringLiteral("中") : QStringLiteral("H"));
    // The ink rectangle is relative to the baseline, with y negative above it. With an ascent of
    // 15 and ink from -10 to 0, the middle is 15 - 5 = 10 from the top of the line.
    const qreal middle = ascent + ink.center().y();
    auto *markBox = new QWidget;
    // The glyph is placed by hand inside this box, so the box needs a fixed size of its own. It is
    // at least a glyph tall even when the line is lower.
    markBox->setFixedSize(SessionRow::kBox, std::max(lineHeight, SessionRow::kBox));
    mark->setParent(markBox);
    mark->move(0, std::max(0, int(std::round(middle - SessionRow::kBox / 2.0))));
    layout->addWidget(markBox, 0, Qt::AlignTop);
    layout->addWidget(text, 1, Qt::AlignTop);
    return row;
}

QWidget *toggleRow(qint64 done, bool showDone, std::function<void()> flip, const SessionTexts &texts) {
    SessionRowParts parts;
    parts.glyph = showDone ? session_icons::chevronDown : session_icons::chevronEnd;
    parts.title = new SpanLine({{texts.doneCount(formatCount(done)), sessionMuted(AppTheme::current())}});
    parts.onTap = std::move(flip);
    auto *row = new SessionRow(std::move(parts));
    row->setObjectName(QStringLiteral("doneToggle"));
    return row;
}

}  // namespace

bool isLongTodoList(const std::vector<TodoItem> &items) {
    const qint64 done = doneIn(items);
    // Both bounds on the done count matter: with none done there is nothing to hide, and with
    // everything done hiding would leave no items. Seven items with three done are long; six with
    // three are not.
    return qint64(items.size()) > kLongAbove && done > 0 && done < qint64(items.size());
}

SessionSectionContent buildTodos(const TodosInputs &inputs, std::function<void()> flipShowDone) {
    const SessionTexts texts = SessionTexts::current();
    const std::vector<TodoItem> &items = inputs.items;
    const qint64 count = qint64(items.size());
    const qint64 done = doneIn(items);
    const bool longList = isLongTodoList(items);
    SessionSectionContent content;
    content.trailing =
        figuresLine({{texts.doneOf(formatCount(done), formatCount(count)), sessionFigures(AppTheme::current())}});
    // An empty list gives 0 here, as dividing by its count would be 0/0.
    auto *meter = new SessionMeter(count == 0 ? 0.0 : double(done) / double(count), std::nullopt);
    // The meter lines up with the rows' text, not with the card's edge.
    content.body << sessionInset(meter, QMargins(8, 6, 8, 6));
    if (longList)
        content.body << toggleRow(done, inputs.showDone, std::move(flipShowDone), texts);
    // Items keep their order. In a short list completed items show whatever showDone says, because
    // there is no row to bring them back.
    for (const TodoItem &item : items)
        if (!longList || inputs.showDone || item.status != TodoStatus::completed)
            content.body << todoRow(item);
    return content;
}

}  // namespace pelto
