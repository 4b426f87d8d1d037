/*
 * Shows a markdown reply as a column of blocks and sends painting, selection and mouse input to
 * the block concerned. New text goes through rebuild, which reuses unchanged blocks and lowers
 * laidOut_ to the first block whose place is out of date; heightForWidth then lays out from there,
 * filling tops_ and heights_. Points arrive in reply coordinates and are moved up by the block's
 * top before a block sees them. A selection is a pair of positions, anchor_ and focus_, which are
 * set and cleared together. A press only records what it landed on, and the release decides
 * whether it was a click.
 */
#include "features/chat/ui/message/reply_markdown.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <utility>

#include "features/chat/ui/message/code_block.h"
#include "features/chat/ui/message/code_block_files.h"
#include "features/chat/ui/message/reply_quote_scope.h"
#include "features/chat/ui/message/reply_selection.h"
#include "features/chat/ui/message/reply_text_builder.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/toast.h"

namespace pelto {

namespace {

void toast(QWidget *context, const QString &message) {
    if (context)
        showToast(context, message);
}

// Holds its own copies of the path and the code and a guarded pointer to the widget, so the reply
// and its window may go away while the file is written. Success and failure both end in one toast,
// which is dropped if the widget is gone.
QCoro::Task<> saveThenTell(QPointer<QWidget> context, QString path, QString code) {
    QString message;
    try {
        auto awaited = saveCodeToFile(path, std::move(code));
        co_await awaited;
        message = AppLocalizations::current().codeSaved(QFileInfo(path).fileName());
    } catch (const std::exception &error) {
        message = QString::fromStdString(error.what());
    }
    toast(context, message);
}

// The preview's folder and file are made on a pool thread, so a slow temporary folder never stalls
// the window; the page opens once it is written.
QCoro::Task<> previewThenOpen(QPointer<QWidget> context, QString page, std::function<void(const QUrl &)> open) {
    // Exceptions are caught inside the pool task and carried back as text in the second half of
    // the pair; an empty second half means the page was written and the first half is its path.
    QFuture<std::pair<QString, QString>> writing = QtConcurrent::run([page = std::move(page)] {
        try {
            return std::pair{writePreviewPage(page), QString()};
        } catch (const std::exception &error) {
            return std::pair{QString(), QString::fromStdString(error.what())};
        }
    });
    const auto [path, error] = co_await writing;
    if (!error.isEmpty())
        toast(context, error);
    else if (open)
        open(QUrl::fromLocalFile(path));
}

}  // namespace

ReplyMarkdown::ReplyMarkdown(QString text, ReplyMarkdownOptions options)
    : options_(std::move(options)),
      sheet_(std::make_shared<ReplyMarkdownStyleSheet>(replyMarkdownStyleSheet(AppTheme::current()))) {
    // Without a widget the opener has nowhere to ask, so until setContext is called links that
    // need confirmation do nothing, while web and mail links already open.
    linkOpener_ = systemLinkOpener(nullptr);
    setText(std::move(text));
}

ReplyMarkdown::~ReplyMarkdown() { *alive_ = false; }

ReplyBlockSetting ReplyMarkdown::setting() const {
    ReplyBlockSetting setting;
    setting.sheet = sheet_;
    setting.dark = AppTheme::current().scheme().dark;
    // Takes the pixel ratio of the widget the reply is shown in, else that of the primary screen,
    // else 1 when there is no screen at all.
    setting.devicePixelRatio = context_                           ? context_->devicePixelRatioF()
                               : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio()
                                                                  : 1.0;
    setting.baseFolder = options_.baseFolder;
    setting.network = options_.network;
    return setting;
}

std::shared_ptr<ReplyBlock> ReplyMarkdown::makeBlock(const QString &text) {
    auto block = std::make_shared<ReplyBlock>(text, setting());
    std::weak_ptr<bool> alive = alive_;
    ReplyBlock *raw = block.get();
    // The handler holds a plain pointer because a shared one would make the block own itself and
    // never be freed. The pointer serves only to find the block in shown_. The weak reference
    // stops a block that outlives the reply from calling into it.
    block->setChangeHandler([this, alive, raw](ReplyBlock::Change change) {
        if (alive.lock())
            blockChanged(raw, change);
    });
    return block;
}

void ReplyMarkdown::setText(QString text) {
    text_ = std::move(text);
    rebuild();
}

void ReplyMarkdown::rebuild() {
    blocks_.setSpacing(sheet_->blockSpacing);
    // A blank reply draws nothing and offers nothing to select.
    const QString trimmed = text_.trimmed();
    const auto &now = blocks_.build(trimmed, [this](const QString &block) { return makeBlock(block); });
    // Only what follows the blocks kept in place can differ, so a streamed token costs the same in a
    // short reply as in a long one.
    const int kept = int(std::min<qsizetype>(blocks_.keptBlocks(), qsizetype(shown_.size())));
    // Starts at the shorter of the two lists and moves down to the first block that differs. With
    // 3 blocks shown, 4 new ones and 2 kept, it starts at 3 and drops to 2 if the third block was
    // replaced; if that one is the same, only the added block needs layout.
    int firstChanged = int(std::min(shown_.size(), now.size()));
    for (size_t i = kept; i < now.size(); ++i) {
        // Compares pointers, not texts: the same object in the same place still has its layout.
        if (i < shown_.size() && shown_[i] == now[i])
            continue;
        firstChanged = std::min(firstChanged, int(i));
        // The block being written keeps what the user did to its code blocks.
        if (i < shown_.size() && now[i]->text().startsWith(shown_[i]->text()))
            now[i]->takeStateFrom(*shown_[i]);
    }
    // Entries before kept are already right and stay untouched, so only the tail is copied. This
    // has to follow the loop above, which still reads the old blocks.
    shown_.resize(now.size());
    std::copy(now.begin() + std::min<size_t>(kept, now.size()), now.end(),
              shown_.begin() + std::min<size_t>(kept, now.size()));
    // Only ever lowered here, so an earlier change that still waits for layout is not forgotten.
    laidOut_ = std::min(laidOut_, firstChanged);
    // A selection survives new text as long as both ends lie in blocks that still exist. Testing
    // anchor_ alone is enough before reading focus_, as the two are set together.
    if (anchor_ && (anchor_->block >= int(shown_.size()) || focus_->block >= int(shown_.size()))) {
        anchor_.reset();
        focus_.reset();
    }
}

void ReplyMarkdown::setContext(QWidget *context) {
    context_ = context;
    // Replaces whatever opener was in place, so that the confirming dialog appears over the new
    // widget.
    linkOpener_ = systemLinkOpener(context);
}

void ReplyMarkdown::styleChanged() {
    sheet_ = std::make_shared<ReplyMarkdownStyleSheet>(replyMarkdownStyleSheet(AppTheme::current()));
    // Blocks hold the sheet they were made with, so every one must be made again. Clearing both
    // lists keeps rebuild from finding an old block to reuse.
    blocks_.clear();
    shown_.clear();
    laidOut_ = 0;
    // No real width equals -1, so the next heightForWidth lays out everything, and paint draws
    // nothing until then.
    width_ = -1;
    rebuild();
    requestLayout();
}

// Expects the tops and heights before the given block to be valid, since each top is built on the
// block above. With a spacing of 12 and a first block 20 high, the second starts at 32. Spacing
// goes only between blocks, not after the last.
void ReplyMarkdown::layoutFrom(int block) {
    tops_.resize(shown_.size());
    heights_.resize(shown_.size());
    const qreal spacing = sheet_->blockSpacing;
    for (size_t i = block; i < shown_.size(); ++i) {
        tops_[i] = i == 0 ? 0 : tops_[i - 1] + heights_[i - 1] + spacing;
        heights_[i] = shown_[i]->layout(width_);
    }
    laidOut_ = int(shown_.size());
    height_ = shown_.empty() ? 0 : tops_.back() + heights_.back();
}

int ReplyMarkdown::heightForWidth(int width) {
    if (width != width_) {
        width_ = width;
        laidOut_ = 0;
    }
    // The size test catches a reply that only lost blocks: going from 5 to 3 leaves laidOut_ at 3,
    // so nothing needs measuring, but the arrays must shrink and the total height be taken again.
    // The start is capped by the old array size, as no top exists beyond it.
    if (laidOut_ < int(shown_.size()) || tops_.size() != shown_.size())
        layoutFrom(std::min<int>(laidOut_, int(tops_.size())));
    // Rounded up so that a fraction of a pixel in the last block is not cut off.
    return qCeil(height_);
}

void ReplyMarkdown::paint(QPainter &painter, const QRect &clip) {
    if (width_ < 0)
        return;
    // Text or a picture may have arrived since the last layout; this brings tops_ up to date
    // before they are read, and costs little when nothing changed.
    heightForWidth(width_);
    for (size_t i = 0; i < shown_.size(); ++i) {
        if (tops_[i] > clip.bottom() || tops_[i] + heights_[i] < clip.top())
            continue;
        painter.save();
        painter.translate(0, tops_[i]);
        const bool hovered = int(i) == hoveredBlock_;
        // The block paints in its own coordinates, so the clip moves up by the same amount as the
        // painter moved down. Hover is passed only to the block under the pointer; the others get
        // -1 and no action.
        shown_[i]->paint(painter, QRectF(clip).translated(0, -tops_[i]), selectedRanges(int(i)),
                         hovered ? hoveredCode_ : -1, hovered ? hoveredAction_ : CodeBlockView::Action::none);
        painter.restore();
    }
}

// The blocks themselves and their measured heights stay, so the reply keeps its size while its
// texts are dropped.
void ReplyMarkdown::unloadHeavyPart() {
    for (const auto &block : shown_)
        block->unload();
}

// Gives -1 until the layout matches the blocks, which callers must check before indexing tops_.
// Otherwise there is always an answer: a point above the reply falls to the first block and one
// below it to the last. With tops at 0 and 32, y = 25 belongs to block 0 even if that block is
// only 20 high.
int ReplyMarkdown::blockAt(qreal y) const {
    if (shown_.empty() || tops_.size() != shown_.size())
        return -1;
    for (size_t i = 0; i < shown_.size(); ++i) {
        // The gap below a block belongs to it.
        if (i + 1 == shown_.size() || y < tops_[i + 1])
            return int(i);
    }
    return int(shown_.size()) - 1;
}

ReplyMarkdown::Position ReplyMarkdown::positionAt(QPoint at) const {
    const int block = blockAt(at.y());
    if (block < 0)
        return {};
    // Between two blocks, the nearer one takes the point.
    const auto [piece, offset] = shown_[block]->nearest(QPointF(at) - QPointF(0, tops_[block]));
    if (piece < 0)
        return {};
    return Position{block, piece, offset};
}

// Gives one range for each piece of the block, {-1, -1} for pieces outside the selection, or an
// empty list when the block has no part in it. For a selection from block 0, piece 1, offset 4 to
// block 2, piece 0, offset 3, block 0 has piece 0 unselected and piece 1 selected from 4 to its
// end, block 1 is selected whole, and block 2 has only 0 to 3 of its first piece.
std::vector<std::pair<int, int>> ReplyMarkdown::selectedRanges(int block) const {
    if (!anchor_ || !focus_ || *anchor_ == *focus_)
        return {};
    // The user may drag upwards, so the focus can come before the anchor; everything below works
    // on the ordered pair.
    const Position start = std::min(*anchor_, *focus_);
    const Position end = std::max(*anchor_, *focus_);
    if (block < start.block || block > end.block)
        return {};
    const int count = shown_[block]->pieceCount();
    std::vector<std::pair<int, int>> ranges(count, {-1, -1});
    for (int piece = 0; piece < count; ++piece) {
        const Position first{block, piece, 0};
        const Position last{block, piece, shown_[block]->pieceLength(piece)};
        if (last < start || end < first)
            continue;
        ranges[piece] = {std::max(start, first).offset, std::min(end, last).offset};
    }
    return ranges;
}

std::optional<TextAtPoint> ReplyMarkdown::textAt(QPoint at) {
    const int block = blockAt(at.y());
    if (block < 0)
        return std::nullopt;
    const QPointF top(0, tops_[block]);
    std::optional<TextAtPoint> found = shown_[block]->textAt(QPointF(at) - top);
    if (found)
        return std::move(*found).movedBy(top);
    return found;
}

QString ReplyMarkdown::selectedText() const {
    if (!anchor_ || !focus_ || *anchor_ == *focus_)
        return {};
    std::vector<SelectedPiece> pieces;
    for (int block = std::min(anchor_->block, focus_->block); block <= std::max(anchor_->block, focus_->block);
         ++block) {
        const auto ranges = selectedRanges(block);
        for (size_t piece = 0; piece < ranges.size(); ++piece) {
            // A selection that ends right at the start of a piece gives it the range 0 to 0, which
            // would otherwise add an empty piece to the joined text.
            if (ranges[piece].first < 0 || ranges[piece].second <= ranges[piece].first)
                continue;
            pieces.push_back({shown_[block]->pieceRect(int(piece)).translated(0, tops_[block]),
                              shown_[block]->pieceText(int(piece), ranges[piece].first, ranges[piece].second)});
        }
    }
    return joinSelectedPieces(pieces);
}

void ReplyMarkdown::clearSelection() {
    if (!anchor_)
        return;
    anchor_.reset();
    focus_.reset();
    requestRepaint();
}

void ReplyMarkdown::selectAll() {
    if (shown_.empty())
        return;
    // Copying reads tops_, so a layout must exist. A reply that was never laid out gets a width of
    // 1 for now, and the first real width replaces it.
    heightForWidth(std::max(width_, 1));
    const int last = int(shown_.size()) - 1;
    const int pieces = shown_[last]->pieceCount();
    if (pieces == 0)
        return;
    anchor_ = Position{0, 0, 0};
    focus_ = Position{last, pieces - 1, shown_[last]->pieceLength(pieces - 1)};
    requestRepaint();
}

// An empty selection leaves the clipboard as it was.
void ReplyMarkdown::copySelection() const {
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// The menu can stay open after the reply is gone, so its callbacks check alive_ before touching
// it. The selected text is taken now, when the menu is made.
QMenu *ReplyMarkdown::contextMenu() {
    std::weak_ptr<bool> alive = alive_;
    return quotingSelectionMenu(
        context_, selectedText(),
        [this, alive] {
            if (alive.lock())
                copySelection();
        },
        [this, alive] {
            if (alive.lock())
                selectAll();
        });
}

QRectF ReplyMarkdown::pieceRect(int block, int piece) const {
    return shown_[block]->pieceRect(piece).translated(0, tops_[block]);
}

int ReplyMarkdown::pieceCount(int block) const { return shown_[block]->pieceCount(); }

int ReplyMarkdown::pieceLength(int block, int piece) const { return shown_[block]->pieceLength(piece); }

const CodeBlockView *ReplyMarkdown::codeBlock(int block, int index) const {
    if (block < 0 || block >= int(shown_.size()))
        return nullptr;
    const std::vector<CodeBlockView> &codes = shown_[block]->codeBlocks();
    return index >= 0 && index < int(codes.size()) ? &codes[index] : nullptr;
}

const OverflowFades *ReplyMarkdown::formulaFades(int block, int piece) const {
    return block >= 0 && block < int(shown_.size()) ? shown_[block]->formulaFades(piece) : nullptr;
}

std::optional<std::pair<qreal, qreal>> ReplyMarkdown::formulaScroll(int block, int piece) const {
    if (block < 0 || block >= int(shown_.size()))
        return std::nullopt;
    return shown_[block]->formulaScroll(piece);
}

// Tries the scroll bar first, then a code block's button, and only then starts a selection, so
// dragging a thumb or pressing a button leaves the selection alone.
bool ReplyMarkdown::mousePress(QMouseEvent &event, QPoint at) {
    if (event.button() != Qt::LeftButton || shown_.empty())
        return false;
    pressed_ = {};
    pressed_.at = at;
    const int block = blockAt(at.y());
    if (block < 0)
        return false;
    const QPointF local = QPointF(at) - QPointF(0, tops_[block]);
    pressed_.block = block;
    if (shown_[block]->pressScrollBar(local)) {
        pressed_.scrolling = true;
        return true;
    }
    const ReplyBlockHit hit = shown_[block]->hitAt(local);
    if (hit.action != CodeBlockView::Action::none) {
        pressed_.codeBlock = hit.codeBlock;
        pressed_.action = hit.action;
        return true;
    }
    // A press on a link also starts a selection, because the user may want to drag over its text.
    // The link is kept until the release shows whether it was a click.
    pressed_.link = hit.link;
    const bool had = anchor_.has_value();
    // Shift keeps the anchor and moves only the focus, which extends the existing selection.
    if (event.modifiers() & Qt::ShiftModifier && anchor_) {
        focus_ = positionAt(at);
    } else {
        anchor_ = focus_ = positionAt(at);
        if (anchor_->block < 0) {
            anchor_.reset();
            focus_.reset();
        }
    }
    selecting_ = anchor_.has_value();
    if (had || selecting_)
        requestRepaint();
    return true;
}

bool ReplyMarkdown::mouseMove(QMouseEvent &event, QPoint at) {
    if (pressed_.scrolling && (event.buttons() & Qt::LeftButton)) {
        // The reply may have lost blocks since the press, so the index is checked again. The move
        // counts as handled either way, because the drag goes on until the release.
        if (pressed_.block < int(shown_.size()))
            shown_[pressed_.block]->dragScrollBar(QPointF(at) - QPointF(0, tops_[pressed_.block]));
        return true;
    }
    if (selecting_ && (event.buttons() & Qt::LeftButton)) {
        const Position position = positionAt(at);
        // Repaints only when the selection reaches another character, not for every pixel the
        // mouse moves.
        if (position.block >= 0 && position != focus_) {
            focus_ = position;
            requestRepaint();
        }
        return true;
    }
    // Hovering a code block's button shows it under the pointer.
    int block = blockAt(at.y()), code = -1;
    CodeBlockView::Action action = CodeBlockView::Action::none;
    if (block >= 0) {
        const ReplyBlockHit hit = shown_[block]->hitAt(QPointF(at) - QPointF(0, tops_[block]));
        code = hit.codeBlock;
        action = hit.action;
    }
    if (block != hoveredBlock_ || code != hoveredCode_ || action != hoveredAction_) {
        hoveredBlock_ = block;
        hoveredCode_ = code;
        hoveredAction_ = action;
        requestRepaint();
    }
    return false;
}

bool ReplyMarkdown::mouseRelease(QMouseEvent &event, QPoint at) {
    if (event.button() != Qt::LeftButton)
        return false;
    // The press state is cleared before anything acts on it, so whatever an action or link sets
    // off finds no press still held.
    const Pressed pressed = std::exchange(pressed_, {});
    const bool wasSelecting = std::exchange(selecting_, false);
    if (pressed.action != CodeBlockView::Action::none) {
        const int block = blockAt(at.y());
        // A button acts only when the release is on the same button of the same code block;
        // sliding off it before letting go cancels the press.
        if (block == pressed.block) {
            const ReplyBlockHit hit = shown_[block]->hitAt(QPointF(at) - QPointF(0, tops_[block]));
            if (hit.codeBlock == pressed.codeBlock && hit.action == pressed.action)
                runAction(block, pressed.codeBlock, pressed.action);
        }
        return true;
    }
    if (pressed.scrolling) {
        if (pressed.block < int(shown_.size()))
            shown_[pressed.block]->releaseScrollBar();
        return true;
    }
    // A click without a drag on a link follows it.
    if (wasSelecting && anchor_ && focus_ && *anchor_ == *focus_ && !pressed.link.isEmpty()) {
        anchor_.reset();
        focus_.reset();
        // The link of an image not yet loaded carries its address after the scheme and a colon,
        // hence the extra 1 when cutting it off. Such a click loads the image in place and opens
        // nothing.
        if (pressed.link.startsWith(kLoadImageScheme + u':'))
            shown_[pressed.block]->loadWebImage(pressed.link.mid(kLoadImageScheme.size() + 1));
        else
            openReplyLink(pressed.link, linkOpener_);
    }
    return wasSelecting;
}

bool ReplyMarkdown::mouseDoubleClick(QMouseEvent &event, QPoint at) {
    if (event.button() != Qt::LeftButton)
        return false;
    const Position position = positionAt(at);
    if (position.block < 0)
        return false;
    // The word under the pointer, as a text field selects it.
    QTextDocument document;
    const int length = shown_[position.block]->pieceLength(position.piece);
    document.setPlainText(shown_[position.block]->pieceText(position.piece, 0, length));
    QTextCursor cursor(&document);
    // A text document counts a closing paragraph mark as a character, so the last valid position
    // is one less than its count. For "two words" the count is 10 and the piece length 9; offset 5
    // then selects 4 to 9.
    cursor.setPosition(std::min(position.offset, document.characterCount() - 1));
    cursor.select(QTextCursor::WordUnderCursor);
    // If the plain copy differs in length from the piece, its offsets would not match the piece's
    // characters, so no word is selected.
    if (!cursor.hasSelection() || document.characterCount() - 1 != length)
        return false;
    anchor_ = Position{position.block, position.piece, cursor.selectionStart()};
    focus_ = Position{position.block, position.piece, cursor.selectionEnd()};
    requestRepaint();
    return true;
}

// True only when a strip under the pointer moved; otherwise the caller still has the wheel event
// to use.
bool ReplyMarkdown::wheel(QWheelEvent &event, QPoint at) {
    const int block = blockAt(at.y());
    return block >= 0 && shown_[block]->wheel(QPointF(at) - QPointF(0, tops_[block]), event);
}

void ReplyMarkdown::mouseLeave() {
    if (hoveredAction_ != CodeBlockView::Action::none || hoveredBlock_ >= 0) {
        hoveredBlock_ = hoveredCode_ = -1;
        hoveredAction_ = CodeBlockView::Action::none;
        requestRepaint();
    }
}

std::optional<Qt::CursorShape> ReplyMarkdown::cursorAt(QPoint at) const {
    const int block = blockAt(at.y());
    if (block < 0)
        return std::nullopt;
    const ReplyBlockHit hit = shown_[block]->hitAt(QPointF(at) - QPointF(0, tops_[block]));
    // Tested before the piece, so that link text gets the hand and not the text cursor.
    if (hit.action != CodeBlockView::Action::none || !hit.link.isEmpty())
        return Qt::PointingHandCursor;
    if (hit.piece >= 0)
        return Qt::IBeamCursor;
    return std::nullopt;
}

QString ReplyMarkdown::toolTipAt(QPoint at) const {
    const int block = blockAt(at.y());
    if (block < 0)
        return {};
    const QPointF local = QPointF(at) - QPointF(0, tops_[block]);
    const ReplyBlockHit hit = shown_[block]->hitAt(local);
    if (hit.codeBlock >= 0 && hit.action != CodeBlockView::Action::none)
        return shown_[block]->codeBlocks()[hit.codeBlock].toolTipAt(local);
    // The tip names only the host the image would be fetched from, not the whole address.
    if (hit.link.startsWith(kLoadImageScheme + u':'))
        return AppLocalizations::current().replyImageLoadTip(QUrl(hit.link.mid(kLoadImageScheme.size() + 1)).host());
    return {};
}

void ReplyMarkdown::runAction(int block, int codeBlock, CodeBlockView::Action action) {
    ReplyBlock &target = *shown_[block];
    const CodeBlockView &code = target.codeBlocks()[codeBlock];
    switch (action) {
    case CodeBlockView::Action::copy:
        target.copyCode(codeBlock);
        break;
    case CodeBlockView::Action::wrap:
        target.toggleWrap(codeBlock);
        break;
    case CodeBlockView::Action::toggleExpanded:
        target.toggleExpanded(codeBlock);
        break;
    case CodeBlockView::Action::save: {
        if (!chooseSaveFile_)
            break;
        // The chooser is given a file name suggested by the code's language; an empty path means
        // no file was chosen, and nothing is saved.
        const QString path = chooseSaveFile_(codeFileName(code.language()));
        if (!path.isEmpty())
            saveThenTell(context_, path, code.code());
        break;
    }
    case CodeBlockView::Action::preview:
        // Code that has no preview page gives nothing here, and the action ends quietly.
        if (const auto page = code.previewPage())
            previewThenOpen(context_, *page, linkOpener_.open);
        break;
    case CodeBlockView::Action::none:
        break;
    }
}

// Layout restarts at the changed block, since its height moves all blocks below it: a change in
// block 3 of 10 leaves the first three as they are. A block that is not in shown_ leaves laidOut_
// alone, though the request at the end is still made.
void ReplyMarkdown::blockChanged(const ReplyBlock *block, ReplyBlock::Change change) {
    for (size_t i = 0; i < shown_.size(); ++i) {
        if (shown_[i].get() == block) {
            laidOut_ = std::min(laidOut_, int(i));
            break;
        }
    }
    if (change == ReplyBlock::Change::layout)
        requestLayout();
    else
        requestRepaint();
}

}  // namespace pelto
