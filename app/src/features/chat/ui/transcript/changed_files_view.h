#pragma once
// The card under a finished reply that changed files: how many and by how many lines, a row per file
// that opens onto its diffs, and the action that puts every file back as it was before the reply.
// Whether the files are back is read off the disk, not remembered from a click: the card checks
// when it is made, when its snapshots or its action come and go, and after every restore of files
// anywhere in the app, and shows "Restored" while the disk holds the reply's before-state.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "agent/tools/line_diff.h"
#include "features/chat/file_restores.h"
#include "features/chat/ui/transcript/painted_button.h"
#include "features/git/git_view_layouts.h"
#include "shared/models/changed_file.h"
#include "shared/models/file_snapshot.h"
#include "shared/widgets/painted_element.h"

namespace pelto {

class DiffView;

struct ChangedFilesViewInputs {
    std::vector<ChangedFile> files;
    // The files as they were before the reply; empty without a restore action.
    std::vector<FileSnapshot> snapshots;
    std::optional<QString> workingFolder;
    std::function<void()> onRestoreFiles;    // absent: the card only lists
    FilesRestored *filesRestored = nullptr;  // the app-wide count of restores; outlives the card
    DiffLayout diffLayout = DiffLayout::unified;
    std::function<void(DiffLayout)> setDiffLayout;  // absent: no layout switch on open rows
    // How the card asks whether the disk holds the snapshots; absent: filesAreAsIn. A test stands in
    // for a slow disk with it.
    std::function<QCoro::Task<bool>(std::vector<FileSnapshot>)> readDisk;
};

// A file's line counts as the card shows them: a file the reply created counts what it holds now.
tools::DiffCounts changedFileCounts(const ChangedFile &file);
// The "+added −removed" badge of counts, its left edge at `left` and centred on `middle`; its width.
void paintDiffCounts(QPainter &painter, const tools::DiffCounts &counts, int left, int middle);
int diffCountsWidth(const tools::DiffCounts &counts);

class ChangedFilesView : public PaintedElement, private PaintedElementHost {
public:
    static constexpr int kAllRowsUpTo = 7;  // more files than this show five and a footer
    static constexpr int kFirstRows = 5;
    static constexpr int kMostDiffHeight = 360;

    enum class Trailing { restoreButton, restoredMark, space };

    explicit ChangedFilesView(ChangedFilesViewInputs inputs);
    ~ChangedFilesView() override;

    void update(ChangedFilesViewInputs inputs);

    // What a test reads and clicks.
    bool restored() const { return restored_; }
    int checksStarted() const { return checksStarted_; }
    int checksAnswered() const { return checksAnswered_; }
    QString headerText() const;
    tools::DiffCounts totals() const;
    Trailing trailing() const;
    qsizetype shownRows() const;
    QString shownPath(qsizetype row) const;
    bool isExpanded(const QString &path) const { return expanded_.contains(path); }
    // Empty without a footer.
    QString footerText() const;
    QRect restoreRect() const { return restore_.rect(); }
    QRect rowRect(qsizetype row) const;
    QRect footerRect() const;
    QRect layoutToggleRect(qsizetype row) const;

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    void unloadHeavyPart() override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    bool wheel(QWheelEvent &event, QPoint point) override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    QString toolTipAt(QPoint point) const override;

private:
    // One shown file and, while it is open, its diffs scrolled inside a bounded area.
    struct Row {
        int top = 0;
        int diffTop = 0;
        int diffHeight = 0;  // the area shown, at most kMostDiffHeight
        int contentHeight = 0;
        PaintedButton layout;
    };

    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override { relayOut(); }
    void relayOut();
    void checkRestored();
    void setRestored(bool restored);
    void configureTrailing();
    std::vector<std::unique_ptr<DiffView>> &diffsOf(const ChangedFile &file);
    void toggle(const QString &path);
    // Runs after the pointer event that asked for it, since it lays the card out again.
    void later(std::function<void()> work);
    qsizetype rowAt(QPoint point) const;
    int shownPathWidth(qsizetype row) const;
    QRect scrollThumb(qsizetype row) const;
    void paintRow(QPainter &painter, qsizetype index, const QRect &clip);

    ChangedFilesViewInputs inputs_;
    std::vector<tools::DiffCounts> counts_;
    QSet<QString> expanded_;
    std::map<QString, std::vector<std::unique_ptr<DiffView>>> diffs_;
    std::map<QString, int> scrolled_;
    std::vector<Row> rows_;
    PaintedButton restore_;
    bool showAll_ = false;
    bool restored_ = false;
    int checksStarted_ = 0;
    int checksAnswered_ = 0;
    // Checks answer in any order; only the newest one's answer is taken.
    int checkGeneration_ = 0;
    int width_ = -1;
    int height_ = 0;
    int footerTop_ = -1;
    qsizetype pressedRow_ = -1;
    bool pressedFooter_ = false;
    std::optional<std::pair<qsizetype, int>> dragging_;  // row and the pointer's offset on its thumb
    QPointer<FilesRestored> watched_;                    // the count the card listens to now
    QObject context_;                                    // ends the card's pending checks with the card
};

}  // namespace pelto
