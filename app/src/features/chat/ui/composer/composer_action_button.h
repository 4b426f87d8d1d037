#pragma once
// The round button at the end of the composer's bottom row: send, queue, stop, run or remember.
// A change of what it does fades the new button in while it grows from 60 %.

#include <QAbstractButton>

#include "features/chat/ui/composer/composer_state.h"

class QVariantAnimation;

namespace pelto {

class ProgressSpinner;

class ComposerActionButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 34;

    explicit ComposerActionButton(QWidget *parent = nullptr);

    void set(ComposerAction action, bool canSend, bool sendsQueued, bool sending);
    ComposerAction action() const { return action_; }
    // Outlined and faded: the send button with nothing to send.
    bool outlined() const { return action_ == ComposerAction::send && !isEnabled(); }
    bool showsProgress() const;

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ComposerAction action_ = ComposerAction::send;
    bool sending_ = false;
    std::optional<std::pair<ComposerAction, bool>> shown_;
    qreal appear_ = 1;
    QVariantAnimation *switcher_;
    ProgressSpinner *spinner_;
};

}  // namespace pelto
