/*
 * Builds the card's rows from its inputs and turns clicks and typing into answers. build() fills
 * the frame's column and notes in parts_ at which index each tile, field and words line landed;
 * the lookups and the rect methods depend on those indexes. Input goes through choose, typed or
 * submit, which change answers_ first and then let refresh() push the new state to the tiles and
 * the footer. Whether the card is live depends only on onAnswerQuestions being set. Once sent_ is
 * true the three input methods return at once, until update() brings a change that clears it.
 */
#include "features/chat/ui/plan/question_card.h"

#include <QMouseEvent>
#include <QPainter>

#include "features/chat/ui/plan/painted_line_field.h"
#include "features/chat/ui/plan/plan_marks.h"
#include "features/chat/ui/tool/tool_call_details.h"
#include "l10n/plan_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kQuestionTileOut = 8;  // how far a tile's background reaches past the text column
constexpr int kQuestionTilePadY = 7;
constexpr int kQuestionTileRadius = 8;
// The mark and its gap take 16 + 10 = 26 pixels, so option labels and own words start 26 pixels
// right of the panel's padding and wrapped lines stay clear of the mark.
constexpr int kQuestionMark = 16;
constexpr int kQuestionMarkGap = 10;
constexpr int kQuestionDescriptionGap = 1;
constexpr int kQuestionGap = 16;
constexpr int kQuestionCardBottom = 12;

// Gives a row the panel's side padding by wrapping it in ToolCallDetails. field() unwraps that
// same layer to reach a line field, so the two must change together.
std::unique_ptr<PaintedElement> inset(std::unique_ptr<PaintedElement> element) {
    // Grows with its text: only a tool's output and diffs stop at a height and scroll inside.
    return std::make_unique<ToolCallDetails>(std::move(element), false, PanelFrame::kPadX, 0, 0);
}

// A weight of 0 keeps the weight of the text role. The default line height of 1.4 is repeated in
// the paint methods that centre a mark on the first line, so a change here has to be made there
// too.
std::unique_ptr<TextBlockElement> textOf(const QString &text, TextRole role, const QColor &color, int weight = 0,
                                         qreal lineHeight = 1.4) {
    QFont font = AppTheme::current().text(role).font;
    if (weight > 0)
        font.setWeight(QFont::Weight(AppTheme::textWeight(weight, font.pixelSize())));
    return std::make_unique<TextBlockElement>(TextBlockStyle{font, color, lineHeight, 0, true}, text);
}

// The read-only line of a question's own-words answer: an edit mark in the accent, then the words.
class OwnWordsLine : public PaintedElement {
public:
    explicit OwnWordsLine(const QString &words)
        : text_(textOf(words, TextRole::bodyMedium, AppTheme::current().scheme().onSurface, 600)) {}
    const QString &words() const { return text_->text(); }

    // The width left for the words is held at 1 or more, so a very narrow card never asks the text
    // to wrap at zero or a negative width.
    int heightForWidth(int width) override {
        return text_->heightForWidth(std::max(1, width - 2 * PanelFrame::kPadX - kQuestionMark - kQuestionMarkGap)) +
               2 * kQuestionTilePadY;
    }
    void paint(QPainter &painter, const QRect &clip) override {
        // Height of the first text line, using the same 1.4 as textOf. With a font height of 20 it
        // is 28, so the 16 pixel pencil is moved down by (28 - 16) / 2 = 6 below the padding and
        // stays beside the first line when the words wrap.
        const qreal firstLine = QFontMetricsF(AppTheme::current().text(TextRole::bodyMedium).font).height() * 1.4;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        AppIcons::paint(painter,
                        QRectF(PanelFrame::kPadX, kQuestionTilePadY + (firstLine - kQuestionMark) / 2, kQuestionMark,
                               kQuestionMark),
                        AppIcons::pencil, AppTheme::current().scheme().primary);
        const QPoint at(PanelFrame::kPadX + kQuestionMark + kQuestionMarkGap, kQuestionTilePadY);
        painter.translate(at);
        // The painter's origin has moved to the text, so the clip is moved back by the same amount
        // to stay over the same pixels.
        text_->paint(painter, clip.translated(-at));
        painter.restore();
    }

private:
    std::unique_ptr<TextBlockElement> text_;
};

}  // namespace

// One option of a question: its mark, its label and, unless dimmed, its description; the whole tile
// picks it on an interactive card.
class OptionTile : public PaintedElement {
public:
    // An empty onClick makes the tile read-only: it ignores the mouse, and being chosen turns its
    // label bold.
    OptionTile(tools::QuestionOption option, bool multiSelect, std::function<void()> onClick)
        : option_(std::move(option)), multiSelect_(multiSelect), onClick_(std::move(onClick)) {
        build();
    }

    void setState(bool chosen, bool dimmed) {
        if (chosen == chosen_ && dimmed == dimmed_)
            return;
        // Dimming drops the description and a read-only pick makes the label bold, and both can
        // change the tile's height. On a live tile a pick changes only the mark and the
        // background, so a repaint is enough.
        const bool relayout = dimmed != dimmed_ || (!onClick_ && chosen != chosen_);
        chosen_ = chosen;
        dimmed_ = dimmed;
        if (relayout) {
            build();
            // Forgets the cached width. Otherwise heightForWidth would return the old height when
            // asked for the same width again.
            width_ = -1;
            requestLayout();
        } else {
            requestRepaint();
        }
    }

    // The painted background and the click area are this same rect, based on the width of the last
    // layout. It reaches 8 pixels past the text column on both sides.
    QRect tileRect() const {
        return {PanelFrame::kPadX - kQuestionTileOut, 0, width_ - 2 * (PanelFrame::kPadX - kQuestionTileOut), height_};
    }
    char16_t mark() const {
        if (!chosen_)
            return PlanIcons::openMark;
        return multiSelect_ ? PlanIcons::doneMark : PlanIcons::activeMark;
    }
    bool chosen() const { return chosen_; }
    bool dimmed() const { return dimmed_; }
    // Bold is kept for read-only cards, so picking on a live card never changes how a label wraps.
    bool bold() const { return chosen_ && !onClick_; }
    bool showsDescription() const { return description_ != nullptr; }

    // Stacks padding, label, gap and description, and keeps the result until the width or the
    // content changes. With a label 20 high and a description 17 high: 7 + 20 = 27, the
    // description starts at 28 and ends at 45, and the tile is 52 high.
    int heightForWidth(int width) override {
        if (width == width_)
            return height_;
        width_ = width;
        const int textWidth = std::max(1, width - 2 * PanelFrame::kPadX - kQuestionMark - kQuestionMarkGap);
        height_ = kQuestionTilePadY + label_->heightForWidth(textWidth);
        if (description_) {
            descriptionTop_ = height_ + kQuestionDescriptionGap;
            height_ = descriptionTop_ + description_->heightForWidth(textWidth);
        }
        height_ += kQuestionTilePadY;
        return height_;
    }

    void paint(QPainter &painter, const QRect &clip) override {
        const ThemeData &theme = AppTheme::current();
        const AppColorScheme &scheme = theme.scheme();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (chosen_)
            AppTheme::paintContinuous(painter, tileRect(), kQuestionTileRadius, scheme.primaryContainer);
        // Drawn after the chosen background, so hovering or pressing still shows on a picked tile.
        // Pressed wins over hovered when both are set.
        if (onClick_ && (hovered_ || pressed_))
            AppTheme::paintContinuous(painter, tileRect(), kQuestionTileRadius,
                                      pressed_ ? theme.interaction().highlight : theme.interaction().hover);
        const qreal firstLine = QFontMetricsF(labelFont()).height() * 1.4;
        AppIcons::paint(painter,
                        QRectF(PanelFrame::kPadX, kQuestionTilePadY + (firstLine - kQuestionMark) / 2, kQuestionMark,
                               kQuestionMark),
                        mark(), chosen_ ? scheme.primary : scheme.onSurfaceVariant);
        const int x = PanelFrame::kPadX + kQuestionMark + kQuestionMarkGap;
        painter.translate(x, kQuestionTilePadY);
        label_->paint(painter, clip.translated(-x, -kQuestionTilePadY));
        if (description_) {
            // The painter already stands at the label, so only the rest of the way is added: for a
            // description at 28 that is 21 after the first 7. The clip below is still in tile
            // coordinates and is moved by the full distance.
            painter.translate(0, descriptionTop_ - kQuestionTilePadY);
            description_->paint(painter, clip.translated(-x, -descriptionTop_));
        }
        painter.restore();
    }

    bool mousePress(QMouseEvent &event, QPoint point) override {
        if (!onClick_ || event.button() != Qt::LeftButton || !tileRect().contains(point))
            return false;
        pressed_ = true;
        requestRepaint();
        return true;
    }
    // Tracks hovering only and reports the move as not handled. A repaint is asked for just when
    // the pointer crosses the tile's edge, not on each move.
    bool mouseMove(QMouseEvent &, QPoint point) override {
        const bool over = onClick_ && tileRect().contains(point);
        if (std::exchange(hovered_, over) != over)
            requestRepaint();
        return false;
    }
    // Clears the pressed state first, so one press gives at most one click, and a release outside
    // the tile cancels it. The callback comes last because it can reach the card's send action; no
    // member of the tile is read after it.
    bool mouseRelease(QMouseEvent &, QPoint point) override {
        if (!std::exchange(pressed_, false))
            return false;
        requestRepaint();
        if (tileRect().contains(point) && onClick_)
            onClick_();
        return true;
    }
    void mouseLeave() override {
        if (std::exchange(hovered_, false) || std::exchange(pressed_, false))
            requestRepaint();
    }
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override {
        return onClick_ && tileRect().contains(point) ? std::optional(Qt::PointingHandCursor) : std::nullopt;
    }

private:
    QFont labelFont() const {
        QFont font = AppTheme::current().text(TextRole::bodyMedium).font;
        if (bold())
            font.setWeight(QFont::Weight(AppTheme::textWeight(600, font.pixelSize())));
        return font;
    }

    // Makes both text blocks anew, since their font and colour are handed over at construction. A
    // dimmed tile, or an option without a description, leaves description_ null, and layout and
    // painting then skip it.
    void build() {
        const AppColorScheme &scheme = AppTheme::current().scheme();
        label_ = std::make_unique<TextBlockElement>(
            TextBlockStyle{labelFont(), dimmed_ ? scheme.onSurfaceVariant : scheme.onSurface, 1.4, 0, true},
            option_.label);
        description_.reset();
        if (!option_.description.isEmpty() && !dimmed_)
            description_ = textOf(option_.description, TextRole::bodySmall, scheme.onSurfaceVariant);
    }

    tools::QuestionOption option_;
    bool multiSelect_;
    std::function<void()> onClick_;
    bool chosen_ = false;
    bool dimmed_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    std::unique_ptr<TextBlockElement> label_;
    std::unique_ptr<TextBlockElement> description_;
    int descriptionTop_ = 0;
    int width_ = -1;
    int height_ = 0;
};

// answers_ is built from inputs_, not from the parameter, which has been moved from by then. This
// needs inputs_ to be declared before answers_ in the class.
QuestionCard::QuestionCard(QuestionCardInputs inputs)
    : inputs_(std::move(inputs)), answers_(inputs_.questions, inputs_.answers) {
    build();
}

QuestionCard::~QuestionCard() = default;

void QuestionCard::update(QuestionCardInputs inputs) {
    // Both comparisons with the old inputs have to be made before the move below replaces them.
    const bool wasInteractive = interactive();
    const bool same = inputs.questions == inputs_.questions && inputs.answers == inputs_.answers;
    inputs_ = std::move(inputs);
    if (!same) {
        // Different questions or given answers drop the picks and typed words. If only the action
        // is swapped for another one, nothing is rebuilt and sent_ stays as it was; submit() picks
        // up the new action from inputs_ when it sends.
        answers_ = QuestionAnswers(inputs_.questions, inputs_.answers);
        sent_ = false;
        build();
    } else if (wasInteractive != interactive()) {
        // The card was handed its action again (or lost it): a send that went nowhere may be tried anew.
        sent_ = false;
        build();
    }
}

void QuestionCard::build() {
    ElementColumn &column = this->column();
    while (column.count() > 0)
        column.take(column.count() - 1);
    // The indexes in parts_ and the footer pointer refer to the rows just removed, so they are
    // cleared before new ones are added.
    parts_.clear();
    footer_ = nullptr;
    const PlanTexts texts = PlanTexts::current();
    const AppColorScheme &scheme = AppTheme::current().scheme();
    const bool live = interactive();
    setWaiting(live);
    column.add(std::make_unique<PanelHeading>(PlanIcons::question, texts.questions));
    const std::vector<tools::UserQuestion> &questions = inputs_.questions;
    for (size_t i = 0; i < questions.size(); ++i) {
        const tools::UserQuestion &question = questions[i];
        Question shown;
        // The first row of a question carries the gap to the question before it, 16 pixels or 2
        // under the heading. That row is the header, or the question text when there is no header.
        int space = i == 0 ? 2 : kQuestionGap;
        if (!question.header.isEmpty()) {
            column.add(inset(textOf(question.header, TextRole::labelMedium, scheme.onSurfaceVariant)), space);
            space = 2;
        }
        column.add(inset(textOf(question.question, TextRole::bodyMedium, scheme.onSurface, 600)), space);
        space = 6;
        for (size_t j = 0; j < question.options.size(); ++j) {
            // Left empty on a read-only card, which is how the tile learns that it can't be
            // clicked.
            std::function<void()> click;
            if (live)
                click = [this, i, j] { choose(i, j); };
            // The count before adding is the index the tile is about to get. Adding first would
            // make tile() return the row after it.
            shown.tiles.push_back(column.count());
            column.add(std::make_unique<OptionTile>(question.options[j], question.multiSelect, std::move(click)),
                       space);
            space = 2;
        }
        if (!live && answers_.answered() && !answers_.ownWords(i).trimmed().isEmpty()) {
            shown.ownWords = column.count();
            column.add(std::make_unique<OwnWordsLine>(answers_.ownWords(i).trimmed()), space);
        }
        if (live) {
            auto field = std::make_unique<PaintedLineField>(
                texts.ownWordsHint,
                PaintedLineField::Actions{[this, i](const QString &text) { typed(i, text); }, [this] { submit(); }});
            // The field is new, but the words live in answers_, so a rebuild puts back what was
            // typed.
            field->setText(answers_.ownWords(i));
            shown.field = column.count();
            column.add(inset(std::move(field)), 6);
        }
        parts_.push_back(std::move(shown));
    }
    if (live) {
        auto footer =
            std::make_unique<PanelFooter>(texts.replyBelowHint, AppIcons::send, texts.answer, [this] { submit(); });
        // The column owns the footer; this plain pointer is taken before ownership moves and is
        // valid until the next build().
        footer_ = footer.get();
        column.add(std::move(footer), kQuestionCardBottom + 2);
        column.setBottomSpace(0);
    } else {
        column.setBottomSpace(kQuestionCardBottom);
    }
    // New tiles start unchosen and undimmed, so the kept state has to be applied to them before
    // the card is shown.
    refresh();
}

// The cast relies on build() having noted only OptionTile rows in tiles. An index out of range
// gives null.
OptionTile *QuestionCard::tile(size_t question, size_t option) const {
    if (question >= parts_.size() || option >= parts_[question].tiles.size())
        return nullptr;
    return static_cast<OptionTile *>(column().at(parts_[question].tiles[option]));
}

// The noted row is the wrapper made by inset(), so the field is its child. Null on a read-only
// card, where no field index is noted.
PaintedLineField *QuestionCard::field(size_t question) const {
    if (question >= parts_.size() || !parts_[question].field)
        return nullptr;
    return &static_cast<PaintedLineField &>(
        static_cast<ToolCallDetails *>(column().at(*parts_[question].field))->child());
}

// Options are muted only when a read-only card has given answers. Without answers none is chosen,
// and muting would grey out every option and hide its description.
void QuestionCard::refresh() {
    const bool dimming = !interactive() && answers_.answered();
    for (size_t i = 0; i < parts_.size(); ++i)
        for (size_t j = 0; j < parts_[i].tiles.size(); ++j) {
            const bool chosen = answers_.isChosen(i, j);
            tile(i, j)->setState(chosen, dimming && !chosen);
        }
    if (footer_)
        footer_->setEnabled(answers_.complete() && !sent_);
}

void QuestionCard::choose(size_t question, size_t option) {
    if (!interactive() || sent_)
        return;
    const bool answersAtOnce = answers_.choose(question, option);
    // A pick on a question of one choice clears its own words, so the field is given the stored
    // text again. The same call changes nothing on a question of several choices, where the words
    // stay.
    if (PaintedLineField *words = field(question))
        words->setText(answers_.ownWords(question));
    refresh();
    requestRepaint();
    // Sending comes after the refresh, so the picked tile already shows its mark when the answers
    // go out.
    if (answersAtOnce)
        submit();
}

// The field is not written back here, since the text came from it.
void QuestionCard::typed(size_t question, const QString &text) {
    if (!interactive() || sent_)
        return;
    answers_.setOwnWords(question, text);
    refresh();
    requestRepaint();
}

// Reached from the footer, from Enter in a field and from a click that answers at once. An
// incomplete card has no message, so Enter in a half-filled card does nothing.
void QuestionCard::submit() {
    if (!interactive() || sent_)
        return;
    const std::optional<QString> message = answers_.message();
    if (!message)
        return;
    // A second click before the card turns read-only must not send the answers again.
    sent_ = true;
    // sent_ is already true here, so a text change reported while an editor closes is dropped by
    // typed() and can't alter the answers being sent.
    for (size_t i = 0; i < parts_.size(); ++i)
        if (PaintedLineField *words = field(i))
            words->stopEditing();
    refresh();
    // A copy, because the action may lead to update(), which replaces inputs_ and would destroy
    // the function while it is still running.
    const std::function<void(const QString &)> send = inputs_.onAnswerQuestions;
    send(*message);
}

QRect QuestionCard::optionRect(size_t question, size_t option) const {
    const OptionTile *shown = tile(question, option);
    return shown ? shown->tileRect().translated(partOrigin(parts_[question].tiles[option])) : QRect();
}

QRect QuestionCard::fieldRect(size_t question) const {
    const PaintedLineField *words = field(question);
    // The field's rect is relative to the wrapper's content, so the wrapper's origin and its side
    // padding are both added.
    return words ? words->rect().translated(partOrigin(*parts_[question].field) + QPoint(kPadX, 0)) : QRect();
}

// The footer's index is not noted in build(), so it is looked up by pointer. On a read-only card
// footer_ is null, no row matches and the result is an empty rect.
QRect QuestionCard::answerRect() const {
    for (std::size_t i = 0; i < column().count(); ++i)
        if (column().at(i) == footer_)
            return footer_->button().rect().translated(partOrigin(i));
    return {};
}

QuestionCard::OptionLook QuestionCard::optionLook(size_t question, size_t option) const {
    const OptionTile *shown = tile(question, option);
    if (!shown)
        return {};
    // The bold and description values come from the tile itself, so tests see what is drawn and
    // not just what answers_ holds.
    return {shown->mark(), shown->chosen(), shown->dimmed(), shown->bold(), shown->showsDescription()};
}

QString QuestionCard::ownWordsShown(size_t question) const {
    if (question >= parts_.size() || !parts_[question].ownWords)
        return {};
    return static_cast<OwnWordsLine *>(column().at(*parts_[question].ownWords))->words();
}

}  // namespace pelto
