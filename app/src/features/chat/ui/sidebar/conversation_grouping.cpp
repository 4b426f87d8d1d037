#include "features/chat/ui/sidebar/conversation_grouping.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <string_view>

#include "features/chat/chat_folders.h"
#include "shared/models/chat_id_time.h"

namespace pelto {

namespace {

int sign(qint64 value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// By UTF-16 code units, whatever Qt's own collation does with surrogates.
int compareUnits(QStringView a, QStringView b) {
    const std::u16string_view left(a.utf16(), size_t(a.size()));
    const std::u16string_view right(b.utf16(), size_t(b.size()));
    const int result = left.compare(right);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Digit runs of any length by value: without leading zeros, the longer run is the larger number,
// and runs of one length compare digit by digit. Nothing is parsed, so nothing can overflow.
int compareDigitRuns(QStringView a, QStringView b) {
    auto significant = [](QStringView run) {
        qsizetype zeros = 0;
        while (zeros < run.size() && run[zeros] == u'0')
            ++zeros;
        return run.mid(zeros);
    };
    const QStringView left = significant(a);
    const QStringView right = significant(b);
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    return compareUnits(left, right);
}

// A title cut once into runs of ASCII digits and runs of anything else, after trimming and folding
// case; the runs point into `folded`.
struct TitleKey {
    QString raw;
    QString folded;
    std::vector<QStringView> parts;

    explicit TitleKey(const QString &title) : raw(title), folded(title.trimmed().toLower()) {
        qsizetype start = 0;
        while (start < folded.size()) {
            const bool digits = isAsciiDigit(folded[start]);
            qsizetype end = start + 1;
            while (end < folded.size() && isAsciiDigit(folded[end]) == digits)
                ++end;
            parts.push_back(QStringView(folded).mid(start, end - start));
            start = end;
        }
    }
    TitleKey(const TitleKey &) = delete;
    TitleKey &operator=(const TitleKey &) = delete;
};

int compareKeys(const TitleKey &a, const TitleKey &b) {
    const size_t common = std::min(a.parts.size(), b.parts.size());
    for (size_t i = 0; i < common; ++i) {
        const QStringView left = a.parts[i];
        const QStringView right = b.parts[i];
        if (left == right)
            continue;
        const bool numbers = isAsciiDigit(left.front()) && isAsciiDigit(right.front());
        const int result = numbers ? compareDigitRuns(left, right) : compareUnits(left, right);
        if (result != 0)
            return result;
    }
    if (a.parts.size() != b.parts.size())
        return a.parts.size() < b.parts.size() ? -1 : 1;
    return compareUnits(a.raw, b.raw);
}

struct SortEntry {
    qint64 first = 0;  // creation time under the `created` sort
    // An update time held in local time costs a time zone look-up to compare; other sorts need it
    // only to break a tie, so it is found the first time one does.
    std::optional<qint64> updated;
    std::unique_ptr<TitleKey> title;
};

ConversationGroup groupOfDays(qint64 days) {
    if (days <= 0)
        return ConversationGroup::today;
    if (days == 1)
        return ConversationGroup::yesterday;
    if (days <= 7)
        return ConversationGroup::previous7Days;
    if (days <= 30)
        return ConversationGroup::previous30Days;
    return ConversationGroup::older;
}

// The local midnights that bound the sections, found once per grouping: a creation time is then
// placed by comparing instants instead of turning each one into a local date. An instant at or past
// a day's first moment falls on that day or later (only a zone that turns its clocks back across
// midnight repeats the end of a day after the next one began; that hour counts as the later day).
class LocalDayStarts {
public:
    explicit LocalDayStarts(const QDate &today) {
        for (std::size_t i = 0; i < backs.size(); ++i)
            starts_[i] = today.addDays(-backs[i]).startOfDay().toMSecsSinceEpoch();
    }

    ConversationGroup groupOf(qint64 msecs) const {
        for (std::size_t i = 0; i < backs.size(); ++i)
            if (msecs >= starts_[i])
                return groupOfDays(backs[i]);
        return ConversationGroup::older;
    }

private:
    // The days back at which a section begins, newest first.
    static constexpr std::array<qint64, 4> backs = {0, 1, 7, 30};
    std::array<qint64, 4> starts_{};
};

}  // namespace

size_t qHash(const ProjectGroup &group, size_t seed) noexcept {
    return qHashMulti(seed, group.pinned, group.folder.has_value(), group.folder.value_or(QString()));
}

int compareTitles(const QString &a, const QString &b) { return compareKeys(TitleKey(a), TitleKey(b)); }

std::vector<ConversationPtr> sortConversations(const std::vector<ConversationPtr> &chats, SidebarSort sort) {
    std::vector<SortEntry> entries(chats.size());
    for (size_t i = 0; i < chats.size(); ++i) {
        const Conversation &chat = *chats[i];
        SortEntry &entry = entries[i];
        // The instant an id names needs no local time; a chat without one was made when it was
        // updated.
        if (sort == SidebarSort::created) {
            if (const std::optional<qint64> made = chatIdTimeMSecs(chat.id))
                entry.first = *made;
            else
                entry.first = *(entry.updated = chat.updatedAt.toMSecsSinceEpoch());
        } else if (sort == SidebarSort::title) {
            entry.title = std::make_unique<TitleKey>(chat.title);
        } else {
            entry.updated = chat.updatedAt.toMSecsSinceEpoch();
        }
    }
    const auto updated = [&](size_t i) {
        std::optional<qint64> &held = entries[i].updated;
        if (!held)
            held = chats[i]->updatedAt.toMSecsSinceEpoch();
        return *held;
    };
    std::vector<size_t> order(chats.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const SortEntry &left = entries[a];
        const SortEntry &right = entries[b];
        int result = 0;
        if (sort == SidebarSort::title)
            result = compareKeys(*left.title, *right.title);
        else if (sort == SidebarSort::created)
            result = sign(right.first - left.first);
        if (result == 0)
            result = sign(updated(b) - updated(a));
        return result != 0 ? result < 0 : a < b;
    });
    std::vector<ConversationPtr> sorted;
    sorted.reserve(chats.size());
    for (size_t position : order)
        sorted.push_back(chats[position]);
    return sorted;
}

ConversationGroup dateGroupOf(const Conversation &chat, const QDate &today, SidebarSort sort) {
    if (chat.pinned)
        return ConversationGroup::pinned;
    const QDateTime time = sort == SidebarSort::created ? chat.createdAt() : chat.updatedAt;
    // Dates as each time carries them, counted as whole days between two calendar dates, which is
    // what midnights in UTC give: every day is 24 hours long, daylight saving or not.
    return groupOfDays(time.date().daysTo(today));
}

ChatSections<ConversationGroup> groupConversations(const std::vector<ConversationPtr> &chats, const QDateTime &now,
                                                   SidebarSort sort) {
    constexpr int groupCount = int(ConversationGroup::older) + 1;
    std::array<std::vector<ConversationPtr>, groupCount> lists;
    const QDate today = now.date();
    std::optional<LocalDayStarts> dayStarts;
    for (const ConversationPtr &chat : chats) {
        ConversationGroup group;
        const std::optional<qint64> made =
            sort == SidebarSort::created && !chat->pinned ? chatIdTimeMSecs(chat->id) : std::nullopt;
        if (made) {
            // A creation time is a local time, as `createdAt` gives it.
            if (!dayStarts)
                dayStarts.emplace(today);
            group = dayStarts->groupOf(*made);
        } else {
            group = dateGroupOf(*chat, today, sort);
        }
        lists[int(group)].push_back(chat);
    }
    ChatSections<ConversationGroup> sections;
    for (int group = 0; group < groupCount; ++group) {
        if (lists[group].empty())
            continue;
        if (ConversationGroup(group) == ConversationGroup::pinned)
            lists[group] = orderPinned(std::move(lists[group]));
        sections.emplace_back(ConversationGroup(group), std::move(lists[group]));
    }
    return sections;
}

std::optional<QString> projectFolderOf(const Conversation &chat, const std::optional<QString> &chatFoldersRoot) {
    std::optional<QString> folder =
        chat.worktree ? std::optional<QString>(chat.worktree->repository) : chat.workingDirectory;
    if (!folder || chatFolderOf(folder, chatFoldersRoot))
        return std::nullopt;
    return folder;
}

ChatSections<ProjectGroup> groupConversationsByProject(const std::vector<ConversationPtr> &chats, SidebarSort sort) {
    return groupConversationsByProject(chats, sort, chatFoldersRoot());
}

ChatSections<ProjectGroup> groupConversationsByProject(const std::vector<ConversationPtr> &chats, SidebarSort sort,
                                                       const std::optional<QString> &chatFoldersRoot) {
    ChatSections<ProjectGroup> seen;
    QHash<ProjectGroup, size_t> index;
    for (const ConversationPtr &chat : chats) {
        ProjectGroup key;
        if (chat->pinned)
            key.pinned = true;
        else
            key.folder = projectFolderOf(*chat, chatFoldersRoot);
        auto found = index.constFind(key);
        if (found == index.constEnd()) {
            found = index.insert(key, seen.size());
            seen.emplace_back(key, std::vector<ConversationPtr>());
        }
        seen[*found].second.push_back(chat);
    }

    ChatSections<ProjectGroup> sections;
    std::vector<size_t> projects;
    std::optional<size_t> pinned;
    std::optional<size_t> noProject;
    for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].first.pinned)
            pinned = i;
        else if (seen[i].first.folder)
            projects.push_back(i);
        else
            noProject = i;
    }
    if (sort == SidebarSort::title) {
        std::vector<QString> names(seen.size());
        for (size_t i : projects)
            names[i] = folderName(*seen[i].first.folder);
        std::stable_sort(projects.begin(), projects.end(), [&](size_t a, size_t b) {
            int result = compareTitles(names[a], names[b]);
            if (result == 0)
                result = compareTitles(*seen[a].first.folder, *seen[b].first.folder);
            return result < 0;
        });
    }
    if (pinned) {
        seen[*pinned].second = orderPinned(std::move(seen[*pinned].second));
        sections.push_back(std::move(seen[*pinned]));
    }
    for (size_t i : projects)
        sections.push_back(std::move(seen[i]));
    if (noProject)
        sections.push_back(std::move(seen[*noProject]));
    return sections;
}

std::vector<ConversationPtr> orderPinned(std::vector<ConversationPtr> chats) {
    std::stable_sort(chats.begin(), chats.end(), [](const ConversationPtr &a, const ConversationPtr &b) {
        if (a->pinOrder.has_value() != b->pinOrder.has_value())
            return !a->pinOrder.has_value();
        return a->pinOrder && *a->pinOrder < *b->pinOrder;
    });
    return chats;
}

QStringList pinnedOrderAfterDrop(const QStringList &order, const QString &chatId, qsizetype slot) {
    const qsizetype from = order.indexOf(chatId);
    QStringList result = order;
    result.removeAll(chatId);
    const qsizetype target = (from >= 0 && from < slot) ? slot - 1 : slot;
    result.insert(std::clamp<qsizetype>(target, 0, result.size()), chatId);
    return result;
}

QString folderName(const QString &path) {
    qsizetype end = path.size();
    while (end > 0 && (path[end - 1] == u'/' || path[end - 1] == u'\\'))
        --end;
    if (end == 0)
        return path;
    qsizetype start = end;
    while (start > 0 && path[start - 1] != u'/' && path[start - 1] != u'\\')
        --start;
    return path.mid(start, end - start);
}

}  // namespace pelto
