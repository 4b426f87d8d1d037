#pragma once
// The two buttons inside the session panel's cards: a compact tonal one ("Commit changes") and a
// text one in the primary colour ("Summarize earlier messages"), each a glyph before its label.

#include <QAbstractButton>

namespace pelto {

class SessionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { tonal, text };

    SessionButton(Look look, char16_t glyph, const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Look look_;
    char16_t glyph_;
    bool hovered_ = false;
};

}  // namespace pelto
