#pragma once
// The fill bars of the session panel: a full-width meter 6 high (a task list's progress, how full
// the context is) that runs without a value while work of unknown length goes on, and a small one,
// 28 by 8, that stands in a folded section's header. Colours are theme roles read on every paint.

#include <QWidget>
#include <optional>

#include "features/chat/ui/session/session_marks.h"

class QVariantAnimation;

namespace pelto {

class SessionMeter : public QWidget {
    Q_OBJECT
public:
    // No fraction: the bar runs back and forth (still under reduced motion).
    SessionMeter(std::optional<double> fraction, std::optional<QColor> colour, QWidget *parent = nullptr);

    std::optional<double> fraction() const { return fraction_; }
    bool running() const { return !fraction_.has_value(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::optional<double> fraction_;
    std::optional<QColor> colour_;
    QVariantAnimation *run_ = nullptr;
};

// Filled from the start to the fraction (clamped to 0 … 1); not read out by screen readers.
class SessionMiniMeter : public QWidget {
    Q_OBJECT
public:
    SessionMiniMeter(double fraction, std::optional<QColor> colour, QWidget *parent = nullptr);
    double fraction() const { return fraction_; }
    QSize sizeHint() const override { return {28, 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double fraction_;
    std::optional<QColor> colour_;
};

}  // namespace pelto
