// Composer: the parts of the view that deal with what is typed, pasted and dropped: the suggestion
// list above the box, the token in front of a "!" or "#" line, the drop overlay, the paste action
// and the expanded editor.

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include "features/chat/ui/composer/composer.h"
#include "features/chat/ui/composer/composer_attachments.h"
#include "features/chat/ui/composer/composer_chrome.h"
#include "features/chat/ui/composer/composer_drop_overlay.h"
#include "features/chat/ui/composer/composer_input.h"
#include "features/chat/ui/composer/composer_sources.h"
#include "features/chat/ui/composer/expanded_editor.h"
#include "features/chat/ui/composer/suggestion_list.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/monospace_font.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/window_overlay.h"

namespace pelto {

namespace {

// Between the list and the box, and the least room kept above the list.
constexpr int kSuggestionGap = 8;
constexpr int kSuggestionTopRoom = 12;

// Takes the QPointer by value, so the coroutine's frame keeps it while the paste runs. None means
// the state was gone before the paste began, while false means that nothing was attached. After
// the await the state is not touched again, since it may have died meanwhile.
QCoro::Task<std::optional<bool>> pasteAttachmentsOf(QPointer<ComposerState> state, bool hasText) {
    if (!state)
        co_return std::nullopt;
    QCoro::Task<bool> pasting = state->pasteClipboardAttachments(hasText);
    const bool attached = co_await pasting;
    co_return attached;
}

}  // namespace

// The cast holds only while edit_ is made as a ComposerTextField. The three paste callbacks guard
// the state and the field with QPointers instead of capturing the composer: once these are
// destroyed, a late call answers false, none or does nothing.
void Composer::setUpInput() {
    auto *field = static_cast<ComposerTextField *>(edit_);
    const QPointer<ComposerState> state(state_);
    field->setPasteAction(std::make_shared<ComposerPasteAction>(
        [state](const QString &text) { return state && state->pasteAsAttachment(text); },
        [state](bool hasText) { return pasteAttachmentsOf(state, hasText); },
        [field = QPointer<ComposerTextField>(field)] {
            if (field)
                field->pasteOwn();
        }));
    connect(field, &ComposerTextField::filesDragged, this, &Composer::setDragging);
    connect(field, &ComposerTextField::filesDropped, this, &Composer::dropFiles);
    setAcceptDrops(true);

    dropOverlay_ = new ComposerDropOverlay(std::nullopt, boxWidget());
    dropOverlay_->hide();

    // The list is made on the first suggestions, so a reveal can come while there is none.
    connect(state_, &ComposerState::highlightRevealRequested, this, [this](int index) {
        if (suggestions_)
            suggestions_->reveal(index);
    });
    connect(state_, &ComposerState::toastWithActionRequested, this,
            [this](const QString &message, const QString &label, std::function<void()> action) {
                ToastOptions options;
                options.actionLabel = label;
                options.onAction = std::move(action);
                showToast(this, message, options);
            });
    // Dropping the task does not stop it: a QCoro task starts at once and runs on after its Task
    // object is gone.
    connect(this, &Composer::expandEditorRequested, this, [this] { QCoro::Task<void> opening = openExpandedEditor(); });
}

void Composer::setSources(std::shared_ptr<ComposerSources> sources) {
    state_->setSources(std::move(sources));
    refresh();
}

// The list is a child of the window, not of the composer, so it can rise above the composer's own
// edge. It is made when there are first entries to show. Once it exists, empty entries still pass
// through here, because placeSuggestions() is what hides it.
void Composer::showSuggestions() {
    const std::vector<SuggestionEntry> &entries = state_->suggestions();
    if (entries.empty() && !suggestions_)
        return;
    QWidget *host = window();
    // A composer that is itself the window has no host to put the list in, so none is made.
    if (!suggestions_ && host != this) {
        suggestions_ = new SuggestionList(host);
        suggestions_->onHover = [this](int index) { state_->highlight(index, false); };
    }
    if (!suggestions_)
        return;
    // The composer moved to another window, so the list follows and the old window is no longer
    // watched. setParent() hides a widget, which makes placeSuggestions() show and raise it again
    // in the new window.
    if (suggestions_->parentWidget() != host && host != this) {
        suggestions_->parentWidget()->removeEventFilter(this);
        suggestions_->setParent(host);
    }
    // Safe to repeat on each call: Qt moves a filter that is already installed instead of adding
    // it twice.
    suggestions_->parentWidget()->installEventFilter(this);
    suggestions_->setContent(state_->suggestionTitle(), entries, state_->highlighted());
    placeSuggestions();
}

// Puts the list's visible body right above the box and equally wide. With the box's top at 400 in
// the window, the body ends at 392 and may be 380 high. With shadows of 10 above and 20 below, the
// limit is 410; a list that fills it gets y = 392 + 20 - 410 = 2, so its body starts at 12, the
// room kept on top.
void Composer::placeSuggestions() {
    if (!suggestions_)
        return;
    QWidget *host = suggestions_->parentWidget();
    const QMargins room = AppTheme::raisedShadowMargins(true);
    const QRect shape = boxWidget()->rect().marginsRemoved(room);
    // Before its first layout the box can be narrower than its shadow margins, which leaves no
    // width to align with.
    if (state_->suggestions().empty() || !host || !isVisible() || shape.width() <= 0) {
        suggestions_->hide();
        return;
    }
    const QPoint topLeft = boxWidget()->mapTo(host, shape.topLeft());
    const QMargins shadow = SuggestionList::shadowMargins();
    const int bottom = topLeft.y() - kSuggestionGap;
    // A box less than 20 from the window's top would give a negative height; the limit then is the
    // shadows alone.
    const int limit = std::max(0, bottom - kSuggestionTopRoom) + shadow.top() + shadow.bottom();
    const int height = suggestions_->heightWithin(limit);
    suggestions_->setGeometry(topLeft.x() - shadow.left(), bottom + shadow.bottom() - height,
                              shape.width() + shadow.left() + shadow.right(), height);
    // Stacking is settled only when the list turns visible; later calls move and resize it without
    // raising it again.
    if (!suggestions_->isVisible()) {
        suggestions_->show();
        // Above the page, and under the dialogs and toasts already over it.
        suggestions_->raise();
        for (WindowOverlay *overlay : host->findChildren<WindowOverlay *>(Qt::FindDirectChildrenOnly))
            overlay->raise();
    }
}

// Rebuilds the token only when the prefix changed or its token is missing, so typing on in a "!"
// line keeps the same widget.
void Composer::showPrefix() {
    const ComposerPrefix prefix = state_->prefix();
    if (prefix == shownPrefix_ && (prefix == ComposerPrefix::none || prefixToken_))
        return;
    shownPrefix_ = prefix;
    if (prefixToken_) {
        // The old token lives until the event loop deletes it, so the pointer is cleared now and
        // nothing reaches it in between.
        prefixToken_->deleteLater();
        prefixToken_ = nullptr;
    }
    const QFont body = AppTheme::current().text(TextRole::bodyLarge).font;
    // Set before the return below, so that the body font comes back when a shell prefix goes.
    edit_->setFont(prefix == ComposerPrefix::shell ? monospaceOf(body) : body);
    if (prefix == ComposerPrefix::none)
        return;
    const bool shell = prefix == ComposerPrefix::shell;
    prefixToken_ = new ComposerPrefixToken(
        shell ? AppIcons::terminal : AppIcons::memory,
        shell ? QStringLiteral("Shell") : AppLocalizations::current().composerMemory(),
        shell ? std::optional<QColor>(AppTheme::warning(AppTheme::current().scheme())) : std::nullopt, boxWidget());
    prefixToken_->setObjectName(QStringLiteral("composerPrefixToken"));
    inputRow_->insertWidget(0, prefixToken_, 0, Qt::AlignTop);
    prefixToken_->show();
}

// Both the field's signal and the composer's own drag events end here, so a repeated state returns
// early. The overlay is measured at each drag's start, to fit the size the box has then.
void Composer::setDragging(bool dragging) {
    if (dragging == dragging_)
        return;
    dragging_ = dragging;
    if (dragging) {
        dropOverlay_->setGeometry(boxWidget()->rect().marginsRemoved(AppTheme::raisedShadowMargins(true)));
        dropOverlay_->show();
        dropOverlay_->raise();
    } else {
        dropOverlay_->hide();
    }
    refresh();
}

// A drop is not followed by a leave event, so the drag has to be ended here. Adding the files goes
// on after the task object is dropped.
void Composer::dropFiles(const QStringList &paths) {
    setDragging(false);
    std::vector<ComposerFileItem> items;
    for (const QString &path : paths)
        items.push_back(ComposerFileItem{path, std::nullopt});
    QCoro::Task<void> adding = state_->addFiles(std::move(items));
}

void Composer::dragEnterEvent(QDragEnterEvent *event) {
    if (ComposerTextField::filesIn(event->mimeData()).isEmpty()) {
        QWidget::dragEnterEvent(event);
        return;
    }
    event->acceptProposedAction();
    setDragging(true);
}

void Composer::dragLeaveEvent(QDragLeaveEvent *event) {
    QWidget::dragLeaveEvent(event);
    setDragging(false);
}

void Composer::dropEvent(QDropEvent *event) {
    const QStringList paths = ComposerTextField::filesIn(event->mimeData());
    if (paths.isEmpty()) {
        QWidget::dropEvent(event);
        setDragging(false);
        return;
    }
    event->acceptProposedAction();
    dropFiles(paths);
}

// Refreshes on the next turn of the event loop, once the show is done. With this as its context,
// the call is dropped if the composer dies first.
void Composer::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, &Composer::refresh);
}

// The list belongs to the window, so hiding the composer alone would leave it on screen.
void Composer::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (suggestions_)
        suggestions_->hide();
}

// The composer may be destroyed while the editor is open, so after the await it is reached through
// the QPointer, and it takes the focus back only while visible.
QCoro::Task<void> Composer::openExpandedEditor() {
    const QPointer<Composer> self(this);
    const QString hint = edit_->placeholderText();
    QCoro::Task<void> editing = showExpandedEditor(this, edit_, hint);
    co_await editing;
    if (self && self->isVisible())
        self->focus();
}

}  // namespace pelto
