#include "shared/theme/app_fields.h"

#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace pelto {

namespace {

constexpr int kArrowSize = 18;
constexpr int kPadding = 12;
constexpr int kMenuRowHeight = 34;
constexpr int kMenuMaxHeight = 320;
constexpr int kLabelRoom = AppDropdownField::kLabelRoom;
// The outlined frame, as tall as the app's other standard controls; the label's room comes on top.
constexpr int kFieldHeight = 36;
// The least room a long text keeps before the field stops giving way.
constexpr int kMinimumTextWidth = 96;

// The glyph a search field shows before its text; it repaints itself in the theme's colour.
class PrefixIcon : public QWidget {
public:
    PrefixIcon(QLineEdit *field, char16_t icon, int size) : QWidget(field), icon_(icon) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        AppIcons::paint(p, rect(), icon_, AppTheme::current().scheme().onSurfaceVariant);
    }

private:
    char16_t icon_;
};

// A row of the open list: the style sheet's row, and a check mark after the label of the entry
// that holds the field's value, so the value stays visible while the highlight moves.
class CheckedRowDelegate : public QStyledItemDelegate {
public:
    CheckedRowDelegate(std::function<int()> valueRow, QObject *parent)
        : QStyledItemDelegate(parent), valueRow_(std::move(valueRow)) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.row() != valueRow_())
            return;
        const QRectF mark(option.rect.right() - kPadding - kCheckSize + 4,
                          option.rect.top() + (option.rect.height() - kCheckSize) / 2.0, kCheckSize, kCheckSize);
        AppIcons::paint(*painter, mark, AppIcons::check, AppTheme::current().scheme().onSurface);
    }
    // Wide enough for the mark after the longest label.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QSize base = QStyledItemDelegate::sizeHint(option, index);
        return {base.width() + kCheckColumn, std::max(base.height(), kMenuRowHeight)};
    }

private:
    static constexpr int kCheckSize = 16;
    static constexpr int kCheckColumn = kCheckSize + 8;
    std::function<int()> valueRow_;
};

class PrefixPlacer : public QObject {
public:
    PrefixPlacer(QLineEdit *field, PrefixIcon *icon, int start) : QObject(field), icon_(icon), start_(start) {
        field->installEventFilter(this);
        place(field);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            place(static_cast<QLineEdit *>(watched));
        return false;
    }

private:
    void place(QLineEdit *field) { icon_->move(start_, (field->height() - icon_->height()) / 2); }
    PrefixIcon *icon_;
    int start_;
};

}  // namespace

AppDropdownField::AppDropdownField(QVariant value, QList<Entry> entries,
                                   std::function<void(const QVariant &)> onChanged, QString label, QString hint,
                                   std::optional<int> width, QWidget *parent)
    : QComboBox(parent), value_(std::move(value)), entries_(std::move(entries)), onChanged_(std::move(onChanged)),
      label_(std::move(label)), hint_(std::move(hint)) {
    setEditable(false);
    setFocusPolicy(Qt::TabFocus);  // a click opens the menu without taking the keyboard for typing
    setMaxVisibleItems(kMenuMaxHeight / kMenuRowHeight);
    setItemDelegate(new CheckedRowDelegate([this] { return indexOfValue(); }, this));
    for (const Entry &entry : entries_)
        addItem(entry.label, entry.value);
    setCurrentIndex(indexOfValue());
    setEnabled(bool(onChanged_));
    if (width) {
        setFixedWidth(*width);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &AppDropdownField::choose);
}

int AppDropdownField::indexOfValue() const {
    if (!value_.isValid())
        return -1;
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_[i].value == value_)
            return i;
    return -1;
}

QString AppDropdownField::shownText() const {
    const int index = indexOfValue();
    return index < 0 ? QString() : entries_[index].label;
}

int AppDropdownField::naturalWidth() const {
    const ThemeData &theme = AppTheme::current();
    const QFontMetricsF fm(theme.text(TextRole::bodyMedium).font);
    const QString text = shownText();
    // Whole pixels and one to spare: eliding compares the fractional advance with a whole width.
    int widest = int(std::ceil(fm.horizontalAdvance(text.isEmpty() ? (label_.isEmpty() ? hint_ : label_) : text))) + 1;
    // The floating label sits in a notch of the top side and needs its own room there.
    if (!label_.isEmpty())
        widest = std::max(
            widest, int(std::ceil(QFontMetricsF(theme.text(TextRole::bodySmall).font).horizontalAdvance(label_))) + 8);
    return kPadding * 2 + widest + 8 + kArrowSize;
}

QSize AppDropdownField::sizeHint() const { return {naturalWidth(), kFieldHeight + kLabelRoom}; }

QSize AppDropdownField::minimumSizeHint() const {
    // A short text never shrinks; a long one gives way down to a few words with an ellipsis.
    return {std::min(naturalWidth(), kPadding * 2 + kArrowSize + 8 + kMinimumTextWidth), kFieldHeight + kLabelRoom};
}

void AppDropdownField::showPopup() {
    if (!isEnabled())
        return;
    menuOpen_ = true;
    update();
    QComboBox::showPopup();
}

void AppDropdownField::hidePopup() {
    QComboBox::hidePopup();
    menuOpen_ = false;
    update();
}

void AppDropdownField::keyPressEvent(QKeyEvent *event) {
    // Typing never filters or jumps between entries; only the keys that open the menu act.
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
    case Qt::Key_F4:
        showPopup();
        return;
    default:
        event->ignore();
    }
}

void AppDropdownField::choose(int index) {
    if (index < 0 || index >= entries_.size())
        return;
    const QVariant chosen = entries_[index].value;
    hidePopup();
    // The value stays the caller's: show it again until the caller rebuilds the field.
    setCurrentIndex(indexOfValue());
    if (onChanged_ && chosen.isValid() && !chosen.isNull())
        onChanged_(chosen);
}

void AppDropdownField::paintEvent(QPaintEvent *) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &s = theme.scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString text = shownText();
    const bool floating = !label_.isEmpty() && (!text.isEmpty() || menuOpen_);

    QFont labelFont = theme.text(TextRole::bodySmall).font;
    const QFontMetrics labelMetrics(labelFont);
    // The top keeps room for the floating label, which sits on the frame's upper side.
    QRectF frame = QRectF(rect()).adjusted(0.5, kLabelRoom + 0.5, -0.5, -0.5);
    QColor border = !isEnabled() ? theme.interaction().disabledLine : (menuOpen_ || hasFocus() ? s.primary : s.outline);
    QPainterPath outline;
    outline.addRoundedRect(frame, 10, 10);
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    if (floating) {
        // Notch the top side where the floating label sits.
        const QRectF notch(kPadding - 4, frame.top() - 1.5, labelMetrics.horizontalAdvance(label_) + 8, 3);
        p.save();
        QPainterPath clip;
        clip.addRect(QRectF(rect()));
        QPainterPath hole;
        hole.addRect(notch);
        p.setClipPath(clip.subtracted(hole));
        p.drawPath(outline);
        p.restore();
        p.setFont(labelFont);
        p.setPen(menuOpen_ ? s.primary : s.onSurfaceVariant);
        p.drawText(QRectF(kPadding, frame.top() - labelMetrics.height() / 2.0, notch.width(), labelMetrics.height()),
                   Qt::AlignLeft | Qt::AlignTop, label_);
    } else {
        p.drawPath(outline);
    }

    const QColor foreground = isEnabled() ? s.onSurface : theme.interaction().disabledText;
    const QRectF textRect = QRectF(rect()).adjusted(kPadding, kLabelRoom, -(kPadding + kArrowSize + 8), 0);
    p.setFont(theme.text(TextRole::bodyMedium).font);
    QString shown = text;
    QColor color = foreground;
    if (shown.isEmpty()) {
        shown = (!label_.isEmpty() && !menuOpen_) ? label_ : hint_;
        color = isEnabled() ? s.onSurfaceVariant : theme.interaction().disabledText;
    }
    p.setPen(color);
    const Qt::Alignment start = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    p.drawText(textRect, start | Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(shown, elideMode_, int(textRect.width())));

    const QRectF arrow(width() - kPadding - kArrowSize, kLabelRoom + (height() - kLabelRoom - kArrowSize) / 2.0,
                       kArrowSize, kArrowSize);
    AppIcons::paint(p, arrow, menuOpen_ ? AppIcons::arrowUp : AppIcons::arrowDown,
                    isEnabled() ? s.onSurfaceVariant : theme.interaction().disabledText);
}

void fitDropdownRow(QBoxLayout *row) {
    AppDropdownField *longest = nullptr;
    QList<AppDropdownField *> fields;
    for (int i = 0; i < row->count(); ++i) {
        auto *field = qobject_cast<AppDropdownField *>(row->itemAt(i)->widget());
        if (!field || field->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
            continue;
        fields << field;
        if (!longest || field->naturalWidth() > longest->naturalWidth())
            longest = field;
    }
    for (AppDropdownField *field : fields) {
        // The others keep the width their text needs; only the longest grows.
        field->setSizePolicy(field == longest ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
        row->setStretchFactor(field, field == longest ? 1 : 0);
    }
}

void searchPrefixIcon(QLineEdit *field, char16_t icon, int size, int start) {
    auto *glyph = new PrefixIcon(field, icon, size);
    new PrefixPlacer(field, glyph, start);
    // The field's own left padding becomes the icon's room, whatever the style sheet gave it.
    field->setStyleSheet(QStringLiteral("QLineEdit { padding-left: %1px; }").arg(start + size + 8));
}

}  // namespace pelto
