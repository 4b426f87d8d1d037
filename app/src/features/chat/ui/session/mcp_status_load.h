#pragma once
// The session panel's load of the MCP servers' statuses for the chat's folder: one load at a time,
// each folder loaded once (unless forced, as at the end of a reply, when servers may have started
// or failed), and only the latest load's answer kept, so a slow load of an earlier folder never
// replaces the statuses of the current one. A failed load counts as no servers.
//
// The statuses themselves come from the MCP client; until the panel has one, the loader is empty,
// every load answers no servers at once, and the connectors section stays hidden.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace pelto {

// One server as the connectors section lists it: the MCP client's status record takes its place.
struct McpStatusEntry {
    QString key;

    bool operator==(const McpStatusEntry &) const = default;
};

using McpStatusLoader = std::function<QCoro::Task<std::vector<McpStatusEntry>>(QString folder)>;

class McpStatusLoad : public QObject {
    Q_OBJECT
public:
    explicit McpStatusLoad(McpStatusLoader loader = {}, QObject *parent = nullptr);

    void setLoader(McpStatusLoader loader);
    // Unless forced, nothing when `folder` is the folder of the load there is. Without a folder the
    // load is finished at once with no servers.
    void load(const std::optional<QString> &folder, bool force = false);

    bool loading() const { return loading_; }
    // The latest finished load's servers; none while it runs.
    const std::vector<McpStatusEntry> &statuses() const { return statuses_; }
    const std::optional<QString> &folder() const { return folder_; }

signals:
    // The latest load finished (also one that failed).
    void finished();

private:
    static QCoro::Task<void> run(QPointer<McpStatusLoad> self, int generation, McpStatusLoader loader, QString folder);
    void settle(int generation, std::vector<McpStatusEntry> statuses);

    McpStatusLoader loader_;
    std::optional<QString> folder_;
    bool started_ = false;
    bool loading_ = false;
    int generation_ = 0;
    std::vector<McpStatusEntry> statuses_;
};

}  // namespace pelto
