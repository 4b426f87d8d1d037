#pragma once
// One card of the session panel: a header across the whole width (the title, a chevron that turns
// down while the card is open, and a summary at the end) over the card's rows. A click on the
// header folds or opens this card; with Alt held it does the same to every card. Folding animates
// the card's height (the title's colour and the chevron with it) through the app's motion setting;
// a folded card keeps a strip 4 high.

#include <QAbstractButton>
#include <QWidget>
#include <functional>

#include "features/chat/session_sections_controller.h"

class QVariantAnimation;
class QVBoxLayout;

namespace pelto {

class FoldClip;
class SlowToolTip;

class SessionSectionHeader : public QAbstractButton {
    Q_OBJECT
public:
    explicit SessionSectionHeader(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return title_; }
    // Replaces the summary at the end; the old one is deleted.
    void setTrailing(QWidget *trailing);
    QWidget *trailing() const { return trailing_; }
    void setExpanded(bool expanded, bool animated);
    bool expanded() const { return expanded_; }
    // Whether Alt was held on the press or key that clicked the header last.
    bool altHeld() const { return alt_; }
    QString toolTipText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void placeTrailing();
    void animate(QVariantAnimation *animation, qreal to, int ms);

    QString title_;
    QWidget *trailing_ = nullptr;
    bool expanded_ = true;
    bool hovered_ = false;
    bool alt_ = false;
    qreal turn_ = 1;    // the chevron: 0 pointing to the end, 1 pointing down
    qreal strong_ = 0;  // the title's colour: 0 secondary, 1 primary
    QVariantAnimation *turning_;
    QVariantAnimation *colouring_;
    SlowToolTip *tip_;
};

class SessionSectionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFoldedStrip = 4;
    static constexpr int kBottom = 12;

    SessionSectionView(SessionSection section, QWidget *parent = nullptr);

    SessionSection section() const { return section_; }
    SessionSectionHeader *header() const { return header_; }
    void setTitle(const QString &title) { header_->setTitle(title); }
    void setTrailing(QWidget *trailing) { header_->setTrailing(trailing); }
    // Replaces the rows; the old ones are deleted once the event that asked for it is over, since
    // that event may come from one of them.
    void setBody(const QList<QWidget *> &parts);
    const QList<QWidget *> &body() const { return parts_; }
    void setExpanded(bool expanded, bool animated);
    bool expanded() const { return header_->expanded(); }
    // What a click on the header runs: `toggle` alone, `toggleAll` with Alt held.
    void setFoldActions(std::function<void()> toggle, std::function<void()> toggleAll);
    bool animating() const;

private:
    SessionSection section_;
    SessionSectionHeader *header_;
    FoldClip *clip_;
    QVariantAnimation *folding_;
    QWidget *content_;
    QVBoxLayout *rows_;
    QList<QWidget *> parts_;
    std::function<void()> toggle_;
    std::function<void()> toggleAll_;
};

}  // namespace pelto
