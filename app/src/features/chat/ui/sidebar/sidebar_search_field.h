#pragma once
// The search field at the top of the app's sidebars. Its owner keeps the text and decides what a
// clear does; the field shows a magnifier, a hint and, at its end, either a clear button or the key
// caps of the shortcut that focuses it. Escape clears the text, or, when empty, leaves the field.

#include <QLineEdit>
#include <QWidget>

namespace pelto {

class IconButton;

class SidebarSearchField : public QWidget {
    Q_OBJECT

public:
    // An empty `hint` reads "Search chats"; `shortcutLabel` is shown while the field is empty.
    explicit SidebarSearchField(QWidget *parent = nullptr, const QString &hint = {}, const QString &shortcutLabel = {});

    QLineEdit *field() const { return field_; }
    QString text() const { return field_->text(); }
    void setText(const QString &text);
    void setShortcutLabel(const QString &label);

signals:
    void textEdited(const QString &text);
    // The clear button, or Escape with text in the field.
    void clearRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QLineEdit *field_;
    IconButton *clear_;
    QString shortcutLabel_;
};

}  // namespace pelto
