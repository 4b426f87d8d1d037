#pragma once

#include <QComboBox>
#include <QVariant>
#include <functional>
#include <optional>

class QBoxLayout;
class QLineEdit;

namespace pelto {

// The untyped body of the app's dropdown field: an outlined field with a floating label, a hint
// while nothing is chosen and a trailing arrow, whose menu is never filtered by typing.
class AppDropdownField : public QComboBox {
    Q_OBJECT
public:
    struct Entry {
        QVariant value;
        QString label;
    };

    AppDropdownField(QVariant value, QList<Entry> entries, std::function<void(const QVariant &)> onChanged,
                     QString label, QString hint, std::optional<int> width, QWidget *parent);

    // The room above the outlined frame where the floating label sits. Controls beside a dropdown
    // in a row take this as their top margin so that their centres line up with the frame's.
    static constexpr int kLabelRoom = 7;

    bool menuOpen() const { return menuOpen_; }
    // The label of the entry whose value equals the current one, or empty.
    QString shownText() const;
    // The width that shows the whole text (or the hint or label while there is none) and the label.
    int naturalWidth() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // How a text too long for the field is cut: in the middle by default, since the ends of the
    // values a field holds (a model's version, a file's name, a branch's last part) tell them apart.
    void setElideMode(Qt::TextElideMode mode) {
        elideMode_ = mode;
        update();
    }

    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(int index);
    int indexOfValue() const;

    QVariant value_;
    QList<Entry> entries_;
    std::function<void(const QVariant &)> onChanged_;
    QString label_, hint_;
    bool menuOpen_ = false;
    Qt::TextElideMode elideMode_ = Qt::ElideMiddle;
};

// The app's dropdown field over values of type T. Enabled only with a change callback, which
// receives the chosen value; the value itself stays the caller's.
template <typename T>
class AppDropdown : public AppDropdownField {
public:
    struct Item {
        T value;
        QString label;
    };

    AppDropdown(std::optional<T> value, const QList<Item> &items, std::function<void(T)> onChanged, QString label = {},
                QString hint = {}, std::optional<int> width = std::nullopt, QWidget *parent = nullptr)
        : AppDropdownField(value ? QVariant::fromValue(*value) : QVariant(), toEntries(items),
                           onChanged ? std::function<void(const QVariant &)>([onChanged](const QVariant &v) {
                               if (v.isValid() && v.canConvert<T>())
                                   onChanged(v.value<T>());
                           })
                                     : std::function<void(const QVariant &)>(),
                           std::move(label), std::move(hint), width, parent) {}

private:
    static QList<Entry> toEntries(const QList<Item> &items) {
        QList<Entry> entries;
        for (const Item &item : items)
            entries.append({QVariant::fromValue(item.value), item.label});
        return entries;
    }
};

// Shares a row between the dropdowns in it that have no width of their own: each takes the width
// its text needs, and the one with the longest text takes the room left over, so that a long name
// is not cut while a field that holds a short one or only its hint stands half empty.
void fitDropdownRow(QBoxLayout *row);

// Gives a search field its leading icon: the glyph at `size`, `start` before it and 8 after it.
void searchPrefixIcon(QLineEdit *field, char16_t icon, int size = 18, int start = 12);

}  // namespace pelto
