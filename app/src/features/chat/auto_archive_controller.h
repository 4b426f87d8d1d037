#pragma once
// After how many days a chat nobody touched goes to the archive, and when a chat counts as that
// idle. The setting is kept under "auto_archive_days.v1" as decimal text; 0 turns archiving off.

#include <QDateTime>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "shared/models/conversation.h"

namespace pelto {

class Preferences;

inline constexpr char kAutoArchiveDaysKey[] = "auto_archive_days.v1";

// Pinned, archived and coordinator chats never are. Otherwise the idle time counts from the later of
// the last update and the last time the user took the chat out of the archive.
bool idleEnoughToArchive(const Conversation &chat, std::chrono::milliseconds idle, const QDateTime &now);

class AutoArchiveController : public QObject {
    Q_OBJECT
public:
    // The stored value is read at once. Without preferences the days are the default and not kept.
    explicit AutoArchiveController(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr);

    int days() const { return days_; }
    // The idle time that archives a chat; none while archiving is off.
    std::optional<std::chrono::milliseconds> idleDuration() const;
    // Takes effect at once; the preference is written in the background.
    void setDays(int days);

    // A stored text that is no number reads as the default; a negative one as 0 (off); anything
    // above a hundred years as a hundred years, so the idle time cannot overflow.
    static int daysFrom(const std::optional<Json> &stored);

signals:
    void changed();

private:
    QCoro::Task<void> store(int days);

    std::shared_ptr<Preferences> preferences_;
    int days_ = 7;
};

}  // namespace pelto
