#pragma once

#include "shared/widgets/window_overlay.h"

#include <QMargins>

class QVBoxLayout;

namespace pelto {

// A dialog inside the window: a scrim over the app and a card with continuous(16) corners, the
// standard outline and a raised shadow. Escape or a click on the scrim dismisses it.
class ModalDialog : public WindowOverlay {
    Q_OBJECT
public:
    enum class Placement { centre, top };

    explicit ModalDialog(QWidget *context, Placement placement = Placement::centre);

    // The card's own layout, for the dialog's content.
    QVBoxLayout *content() const { return content_; }
    QWidget *card() const { return card_; }
    // Largest card size; with the top placement the card sits `margins` from the window's edges.
    void setMaximumCardSize(QSize size) {
        maxCard_ = size;
        placeCard();
    }
    void setCardMargins(QMargins margins) {
        margins_ = margins;
        placeCard();
    }
    void setPreferredCardWidth(int width) {
        preferredWidth_ = width;
        placeCard();
    }

    void open();
    // Closes the dialog and reports the result once.
    void done(bool accepted);
    bool isFinished() const { return finished_; }

signals:
    void finished(bool accepted);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hostResized() override { placeCard(); }
    // Places the card again after its content changed size.
    void relayOut() { placeCard(); }

private:
    void placeCard();

    Placement placement_;
    QWidget *card_;
    QVBoxLayout *content_;
    QSize maxCard_{560, 16777215};
    QMargins margins_{24, 24, 24, 24};
    int preferredWidth_ = 420;
    bool finished_ = false;
};

}  // namespace pelto
