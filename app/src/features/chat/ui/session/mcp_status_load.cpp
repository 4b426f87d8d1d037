/*
 * Loads server statuses through a replaceable coroutine and publishes the newest answer. Each
 * accepted load takes a new generation number, which travels through run() to settle(), where an
 * outdated one is dropped.
 */
#include "features/chat/ui/session/mcp_status_load.h"

#include "shared/core/app_log.h"

namespace pelto {

McpStatusLoad::McpStatusLoad(McpStatusLoader loader, QObject *parent) : QObject(parent), loader_(std::move(loader)) {}

void McpStatusLoad::setLoader(McpStatusLoader loader) { loader_ = std::move(loader); }

void McpStatusLoad::load(const std::optional<QString> &folder, bool force) {
    if (!force && started_ && folder == folder_)
        return;
    started_ = true;
    folder_ = folder;
    const int generation = ++generation_;
    statuses_.clear();
    // Settles synchronously, so finished() is emitted before load() returns.
    if (!folder || !loader_) {
        settle(generation, {});
        return;
    }
    loading_ = true;
    // The task handle is dropped while the coroutine goes on, so run() holds its own copies of
    // what it needs.
    QCoro::Task<void> running = run(QPointer<McpStatusLoad>(this), generation, loader_, *folder);
    Q_UNUSED(running);
}

QCoro::Task<void> McpStatusLoad::run(QPointer<McpStatusLoad> self, int generation, McpStatusLoader loader,
                                     QString folder) {
    std::vector<McpStatusEntry> statuses;
    try {
        QCoro::Task<std::vector<McpStatusEntry>> reading = loader(folder);
        statuses = co_await reading;
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Failed to read the MCP servers' statuses: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        appLog(QStringLiteral("Failed to read the MCP servers' statuses."));
    }
    // The object may have been deleted during the wait; the QPointer is then null.
    if (self)
        self->settle(generation, std::move(statuses));
}

void McpStatusLoad::settle(int generation, std::vector<McpStatusEntry> statuses) {
    if (generation != generation_)
        return;
    loading_ = false;
    statuses_ = std::move(statuses);
    emit finished();
}

}  // namespace pelto
