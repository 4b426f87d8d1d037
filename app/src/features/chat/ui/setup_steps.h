#pragma once
// The first-run guide of the new-chat view: a card of three numbered steps (choose a project
// folder, describe the first task, make the current provider usable or hand the work to an outside
// agent found on this computer), each marked done as soon as its state is there. Nothing about the
// guide is stored; it goes once the first ordinary chat exists. Also here: the suggestion pill
// that the quick starts and the steps share.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "features/chat/chat_state.h"
#include "features/chat/ui/chat_setup_sources.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;

namespace pelto {

// A rounded pill with a thin outline: an optional small muted icon, then the label. A tap runs the
// action.
class SuggestionChip : public QAbstractButton {
    Q_OBJECT
public:
    SuggestionChip(QString label, std::function<void()> action, char16_t icon = 0, QString tooltip = {},
                   QWidget *parent = nullptr);

    QString label() const { return text(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t icon_;
};

// Chips wrapped in centred rows.
QWidget *suggestionChipRow(const std::vector<SuggestionChip *> &chips, QWidget *parent = nullptr);

class SetupStepMarker;
class SetupStepText;

// One step of the card: its marker, title, detail, an optional view under the texts and an
// optional button beside them (under them when the step is narrower than 440 px).
class SetupStep : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonBesideFrom = 440;

    struct Button {
        QString label;
        bool primary = false;
        std::function<void()> action;
    };
    struct Look {
        int number = 1;
        QString title;
        std::optional<QString> detail;
        bool done = false;
        bool current = false;
        std::optional<Button> button;
    };

    explicit SetupStep(QWidget *parent = nullptr);

    void setLook(Look look);
    const Look &look() const { return look_; }
    // The view under the texts; the step owns it. Null removes it.
    void setExtra(QWidget *extra);
    QWidget *extra() const { return extra_; }
    QPushButton *button() const { return button_; }
    // The marker, named "done" or "to do" after what it shows.
    QWidget *marker() const;
    bool buttonBeside() const { return beside_; }
    // The detail as drawn: at most four lines beside a button, whole under one.
    QString shownDetail() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();
    void restyle();

    Look look_;
    SetupStepMarker *marker_;
    QLabel *title_;
    SetupStepText *detail_;
    QVBoxLayout *texts_;
    QWidget *extra_ = nullptr;
    QPushButton *button_;
    bool beside_ = true;
};

class SetupSteps : public QWidget {
    Q_OBJECT
public:
    // True when every chat is a coordinator chat, as when there are none.
    static bool wanted(const ChatState &state);

    // `suggest` receives a chip's text; the new-chat view puts it into the composer.
    SetupSteps(ChatSetupSources sources, std::function<void(QString)> suggest, QWidget *parent = nullptr);

    const std::vector<SetupStep *> &steps() const { return shown_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QWidget *chipsFor(bool project);
    QWidget *foundAgentsBlock(const std::vector<ExternalAgent> &agents);

    ChatSetupSources sources_;
    std::function<void(QString)> suggest_;
    QVBoxLayout *column_;
    SetupStep *folder_;
    SetupStep *task_;
    SetupStep *provider_;
    std::vector<QWidget *> dividers_;
    std::vector<SetupStep *> shown_;
    std::optional<bool> chipsForProject_;
    std::optional<std::vector<ExternalAgent>> agentsShown_;
};

}  // namespace pelto
