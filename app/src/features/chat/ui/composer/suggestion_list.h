#pragma once
// The card that floats above the message box while "/" or "@" is typed: a head with the list's
// title and count, the entries in painted rows of fixed height (never a widget per row), and one
// line of key hints. It never takes the focus from the box: the keys stay with the box, which
// moves the highlight; a click picks a row and the pointer resting on a row highlights it.

#include <QWidget>
#include <functional>
#include <vector>

#include "features/chat/ui/composer/suggestion_entry.h"

class QScrollBar;

namespace pelto {

class KeyHintLine;
class SuggestionRows;

// The text cut into runs of characters all in the index list (bold) or all outside it, in order;
// indexes outside the text are ignored.
struct MatchRun {
    QString text;
    bool matched = false;
    bool operator==(const MatchRun &) const = default;
};
std::vector<MatchRun> matchRuns(const QString &text, const std::vector<qsizetype> &indexes);

class SuggestionList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 52;
    static constexpr int kListPadding = 4;
    static constexpr int kListMaxHeight = 320;
    static constexpr int kHeadHeight = 34;
    static constexpr int kHintHeight = 30;
    static constexpr int kRadius = 12;

    explicit SuggestionList(QWidget *parent = nullptr);
    ~SuggestionList() override;

    void setContent(const QString &title, std::vector<SuggestionEntry> entries, int highlighted);
    const QString &title() const { return title_; }
    const std::vector<SuggestionEntry> &entries() const { return entries_; }
    int highlighted() const { return highlighted_; }
    // The pointer entered a row.
    std::function<void(int index)> onHover;

    // How tall the card would be with room for at most `limit` (shadow included).
    int heightWithin(int limit) const;
    // The room the shadow takes around the card.
    static QMargins shadowMargins();
    QScrollBar *scrollBar() const;
    // Scrolls just enough to show the row.
    void reveal(int index);
    // A row's place in the list's own coordinates, for clicks and tests.
    QRect rowRect(int index) const;
    KeyHintLine *hintLine() const { return hints_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class SuggestionRows;
    QRect cardRect() const;
    void layOut();

    QString title_;
    std::vector<SuggestionEntry> entries_;
    int highlighted_ = 0;
    SuggestionRows *rows_;
    KeyHintLine *hints_;
};

}  // namespace pelto
