/*
 * Decides when an untouched chat is due for the archive and keeps the number of days that takes.
 * The stored value passes through `daysFrom` once, in the constructor; after that `setDays` is
 * what changes it, announcing the change before writing it out. `idleDuration` turns the days into
 * the span that `idleEnoughToArchive` takes as `idle`.
 */
#include "features/chat/auto_archive_controller.h"

#include <QDebug>
#include <algorithm>

#include "shared/storage/preferences.h"

namespace pelto {

namespace {

constexpr int kDefaultDays = 7;
constexpr qint64 kMostDays = 36500;

}  // namespace

bool idleEnoughToArchive(const Conversation &chat, std::chrono::milliseconds idle, const QDateTime &now) {
    if (chat.pinned || chat.archived || chat.coordinator)
        return false;
    const QDateTime since =
        chat.unarchivedAt && *chat.unarchivedAt > chat.updatedAt ? *chat.unarchivedAt : chat.updatedAt;
    // Reaching the limit exactly counts. With a limit of 7 days, a chat updated on the 1st and
    // unarchived on the 5th is due on the 12th, not the 8th.
    return since.msecsTo(now) >= idle.count();
}

AutoArchiveController::AutoArchiveController(std::shared_ptr<Preferences> preferences, QObject *parent)
    : QObject(parent), preferences_(std::move(preferences)) {
    if (!preferences_)
        return;
    try {
        days_ = daysFrom(preferences_->value(QString::fromLatin1(kAutoArchiveDaysKey)));
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Failed to read when chats are archived: ") +
                                  QString::fromUtf8(error.what());
        // A failed read turns archiving off instead of using the default, so no chat is archived
        // on a guess.
        days_ = 0;
    }
}

int AutoArchiveController::daysFrom(const std::optional<Json> &stored) {
    std::optional<qint64> days;
    if (stored && stored->is_string()) {
        bool ok = false;
        const qint64 read = stored->get<QString>().trimmed().toLongLong(&ok);
        if (ok)
            days = read;
    } else if (stored && stored->is_number_integer()) {
        days = stored->get<qint64>();
    }
    if (!days)
        return kDefaultDays;
    // "-3" becomes 0 and "40000" becomes 36500, while "abc" has already left with 7.
    return int(std::clamp<qint64>(*days, 0, kMostDays));
}

std::optional<std::chrono::milliseconds> AutoArchiveController::idleDuration() const {
    // None and a zero duration differ: with zero, `idleEnoughToArchive` would accept a chat
    // touched this very moment.
    if (days_ <= 0)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::hours(24) * days_);
}

void AutoArchiveController::setDays(int days) {
    days = int(std::clamp<qint64>(days, 0, kMostDays));
    if (days == days_)
        return;
    days_ = days;
    emit changed();
    // Dropping the task does not cancel it; the coroutine runs on by itself and logs its own
    // failure.
    QCoro::Task<void> storing = store(days);
    Q_UNUSED(storing);
}

QCoro::Task<void> AutoArchiveController::store(int days) {
    if (!preferences_)
        co_return;
    // Held, so the write finishes even when this controller goes first.
    const std::shared_ptr<Preferences> preferences = preferences_;
    try {
        QCoro::Task<void> writing =
            preferences->setString(QString::fromLatin1(kAutoArchiveDaysKey), QString::number(days));
        co_await writing;
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Failed to save when chats are archived: ") +
                                  QString::fromUtf8(error.what());
    }
}

}  // namespace pelto
