#pragma once
// The scrolling list of the history panel: the "Now" row, then one row per restore point, newest
// first, joined by a rail. Rows are painted, not widgets; their heights are plain arithmetic (a
// fixed head, and a line per file while the row's files are open), summed once per change, so a
// chat with a thousand points costs only the rows on screen. Whether a point's files are already as
// at that point is read off the disk for the rows that are shown, when they are first shown, when
// their snapshots change and after every restore of files.

#include <QAbstractScrollArea>
#include <QHash>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "agent/tools/line_diff.h"
#include "features/chat/file_restores.h"
#include "features/chat/restore_point.h"
#include "shared/models/message_list.h"

namespace pelto {

class HistoryList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRail = 56;
    static constexpr int kNowHeight = 40;
    static constexpr int kHead = 56;
    static constexpr int kFileLine = 24;
    static constexpr int kRoom = 12;  // above the first row and below the last
    static constexpr int kToolTipDelayMs = 800;

    using PointAction = std::function<void(const RestorePoint &point)>;

    explicit HistoryList(FilesRestored *filesRestored, QWidget *parent = nullptr);
    ~HistoryList() override;

    // The points of one chat, oldest first, over the messages they were found in. While `busy` no
    // point can be restored and none reads as restored.
    void setPoints(std::vector<RestorePoint> points, MessageList messages, bool busy, std::optional<QString> folder);
    void setActions(PointAction onRestore, PointAction onTap);

    // What a test reads and clicks, by row of points (0 = the newest); rectangles in viewport terms.
    qsizetype pointCount() const { return qsizetype(rows_.size()); }
    const RestorePoint &point(qsizetype row) const;
    QString titleOf(qsizetype row) const;
    QString detailOf(qsizetype row) const;
    bool isRestored(qsizetype row) const;
    bool filesShown(qsizetype row) const;
    bool canRestore() const { return !busy_ && bool(onRestore_); }
    QRect rowRect(qsizetype row) const;
    QRect restoreRect(qsizetype row) const;
    QRect toggleRect(qsizetype row) const;
    // The rail's span through a row, from its top: where the line starts and ends.
    std::pair<qreal, qreal> railSpan(qsizetype row) const;
    int checksStarted() const { return checksStarted_; }
    int checksAnswered() const { return checksAnswered_; }
    // Rows whose snapshots were made: only those shown so far.
    int snapshotsMade() const { return snapshotsMade_; }
    // Lays out and reads the disk for the rows on screen now, as a paint would.
    void checkShownRows();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // What a row keeps while its key (index and round) stays: its open file list and the reading
    // of the disk, with the snapshots that reading was of.
    struct Kept {
        bool showFiles = false;
        bool restored = false;
        bool stale = true;  // read the disk again when the row is next shown
        std::optional<std::vector<FileSnapshot>> checked;
    };
    struct Row {
        QString key;
        std::optional<std::vector<FileSnapshot>> snapshots;  // made when the row is first shown
        std::vector<tools::DiffCounts> counts;               // per file
        tools::DiffCounts totals;
    };

    int rowHeight(qsizetype row) const;
    qsizetype rowAtY(int y) const;
    int rowTop(qsizetype row) const;
    void sumHeights();
    void syncBar();
    void ensureChecked(qsizetype row);
    const std::vector<FileSnapshot> &snapshotsOf(qsizetype row);
    void paintNow(QPainter &painter, int top);
    void paintPoint(QPainter &painter, qsizetype row, int top);
    void paintRail(QPainter &painter, int top, int height, bool fromTop, bool toBottom);
    QString toolTipAt(QPoint point) const;

    FilesRestored *filesRestored_;
    std::vector<RestorePoint> points_;  // newest first
    std::vector<Row> rows_;
    QHash<QString, Kept> kept_;
    std::vector<int> tops_;  // of each point row, in content terms; one more for the end
    MessageList messages_;
    bool busy_ = false;
    std::optional<QString> folder_;
    PointAction onRestore_;
    PointAction onTap_;
    qsizetype pressed_ = -1;
    enum class Part { none, row, restore, toggle } pressedPart_ = Part::none;
    qsizetype hovered_ = -1;
    Part hoveredPart_ = Part::none;
    QTimer toolTipTimer_;
    QPoint toolTipAt_;
    int checksStarted_ = 0;
    int checksAnswered_ = 0;
    int snapshotsMade_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelto
