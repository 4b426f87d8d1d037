#pragma once
// The message box at the foot of a chat: the rounded box with the approval and queued bars, the
// attachments, the text field and the bottom row with the mode and the action button, and under it
// the line of chips and key hints. What it holds and does lives in ComposerState; this view draws
// it and turns clicks and edits into the state's operations.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <tuple>
#include <vector>

#include "features/chat/ui/composer/composer_hints.h"
#include "features/chat/ui/composer/composer_state.h"
#include "features/chat/ui/composer/suggestion_list.h"

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class QVariantAnimation;

namespace pelto {

class AddMenu;
class ApprovalBar;
class ComposerActionButton;
class ComposerBox;
class ComposerChip;
class ComposerDropOverlay;
class ComposerEntrance;
class ComposerKeys;
class ComposerPrefixToken;
class ComposerSources;
class IconButton;
class ModeMenu;
class PromptStashController;
class QueuedMessageBar;

class Composer : public QWidget {
    Q_OBJECT
public:
    Composer(ComposerInputs inputs, ComposerState::DraftStoreLookup drafts, std::shared_ptr<ChatClock> clock,
             QWidget *parent = nullptr);
    ~Composer() override;

    void setInputs(ComposerInputs inputs);
    ComposerState &state() { return *state_; }
    // The chat's model picker, placed beside the mode; the composer takes it.
    void setModelPicker(QWidget *picker);
    // The prompts set aside for later, shared by every composer; none turns the stash off.
    void setPromptStash(PromptStashController *stash);

    // Operations of the page.
    void focus();
    bool hasFocus() const;
    void fill(const QString &text) { state_->fill(text); }
    void quote(const QString &quoted) { state_->quote(quoted); }
    QCoro::Task<void> attachImage(QByteArray bytes, QString name) {
        return state_->attachImage(std::move(bytes), std::move(name));
    }
    void startCommand(const QString &name) { state_->startCommand(name); }
    void mentionFile(const QString &path) { state_->mentionFile(path); }
    // What the "@" suggestions read: the folder's files and status, terminals and processes.
    void setSources(std::shared_ptr<ComposerSources> sources);

    // Parts for tests and the gallery.
    QPlainTextEdit *textField() const { return edit_; }
    ComposerActionButton *actionButton() const { return action_; }
    ApprovalBar *approvalBar() const { return approvalBar_; }
    QueuedMessageBar *queuedBar() const { return queuedBar_; }
    ComposerHints *hints() const { return hints_; }
    IconButton *expandButton() const { return expand_; }
    AddMenu *addMenu() const { return addMenu_; }
    ModeMenu *modeMenu() const { return modeMenu_; }
    // The list above the box; null until it first had entries.
    SuggestionList *suggestionList() const { return suggestions_; }
    ComposerDropOverlay *dropOverlay() const { return dropOverlay_; }
    ComposerPrefixToken *prefixToken() const { return prefixToken_; }
    bool dragging() const { return dragging_; }
    // The colour the box's border is drawn in now.
    QColor borderColour() const;
    // The key hints the line shows now.
    std::vector<KeyHint> keyHints() const;

signals:
    // The expanded editor and the file dialog belong to the attachment code.
    void expandEditorRequested();
    void attachRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showValue();
    void readValue();
    void refresh();
    void rebuildBars();
    void rebuildAttachments();
    void rebuildChips();
    void updateTextHeight();
    void focusForApproval();
    void announce(const QString &message);
    void rebuildFolderChips(std::vector<QWidget *> &chips);
    std::optional<QString> statusNote() const;
    // The keys' and the attachments' parts of the view (composer_input_view.cpp).
    void setUpInput();
    // The box as a plain widget, for the parts of the view kept apart from its definition.
    QWidget *boxWidget() const;
    void showSuggestions();
    void placeSuggestions();
    void showPrefix();
    void setDragging(bool dragging);
    void dropFiles(const QStringList &paths);
    QCoro::Task<void> openExpandedEditor();

    ComposerState *state_;
    ComposerKeys *keys_;
    ComposerBox *box_;
    QVBoxLayout *boxColumn_;
    QWidget *section_;
    QVBoxLayout *sectionColumn_;
    ApprovalBar *approvalBar_ = nullptr;
    QueuedMessageBar *queuedBar_ = nullptr;
    QWidget *attachmentsRow_;
    std::vector<std::pair<Attachment, ComposerEntrance *>> previews_;
    QPlainTextEdit *edit_;
    IconButton *expand_;
    QWidget *expandGap_;
    QHBoxLayout *bottomRow_;
    AddMenu *addMenu_;
    QWidget *modeGroup_;
    ModeMenu *modeMenu_;
    QWidget *modeDivider_;
    QWidget *modelPicker_ = nullptr;
    ComposerActionButton *action_;
    ComposerHints *hints_;
    QLabel *announcer_;
    bool showingValue_ = false;
    QPointer<SuggestionList> suggestions_;
    ComposerDropOverlay *dropOverlay_ = nullptr;
    ComposerPrefixToken *prefixToken_ = nullptr;
    QHBoxLayout *inputRow_ = nullptr;
    ComposerPrefix shownPrefix_ = ComposerPrefix::none;
    bool dragging_ = false;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    // What the bars were last built from: a streamed reply changes the inputs many times a second,
    // and a bar is built again only when what it shows changed.
    std::optional<std::tuple<std::optional<QString>, std::optional<QString>, QString>> approvalShown_;
    std::optional<std::pair<QueuedMessage, bool>> queuedShown_;
    // What the chips under the box were last built from; a streamed reply must not remake them.
    std::optional<QString> chipsShown_;
};

}  // namespace pelto
