#pragma once
// The small marks the session panel's rows and headers are made of: a coloured dot for a state, a
// chip for a label, a glyph of the icon font, the rule between two sections, and a line that sets
// several of them side by side.

#include <QMargins>
#include <QWidget>
#include <functional>

class QLabel;

#include "shared/theme/app_theme.h"

namespace pelto {

// A filled circle 8 by 8 in a colour the theme gives, read again on every paint.
class SessionDot : public QWidget {
    Q_OBJECT
public:
    using Colour = std::function<QColor(const AppColorScheme &)>;
    explicit SessionDot(Colour colour, QWidget *parent = nullptr);
    QColor colour() const;
    QSize sizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Colour colour_;
};

// A label in the small label style on a rounded box in the highest surface-container colour.
class SessionChip : public QWidget {
    Q_OBJECT
public:
    explicit SessionChip(QString label, QWidget *parent = nullptr);
    const QString &label() const { return label_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
};

// One glyph of the icon font in a box of `size`, in the colour the theme gives.
class SessionGlyph : public QWidget {
    Q_OBJECT
public:
    SessionGlyph(char16_t glyph, int size, SessionDot::Colour colour, QWidget *parent = nullptr);
    char16_t glyph() const { return glyph_; }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t glyph_;
    SessionDot::Colour colour_;
};

// The one-pixel rule between two sections, inset from both edges, in the outline-variant colour.
class SessionDivider : public QWidget {
    Q_OBJECT
public:
    explicit SessionDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The parts side by side, centred on one line, `spacing` apart; none of them takes the pointer.
QWidget *sessionLine(const QList<QWidget *> &parts, int spacing = 6);

// `child` with room around it; a child that keeps its own width sits at the start.
QWidget *sessionInset(QWidget *child, const QMargins &margins, bool fill = true);

// A note under a card's figures: the small body style in the secondary colour, wrapped.
QLabel *sessionNote(const QString &text);

}  // namespace pelto
