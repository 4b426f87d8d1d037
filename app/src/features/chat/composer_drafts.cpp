/*
 * Holds the drafts as a list in memory, oldest first, and saves the whole list as one JSON text on
 * each change. Reading, writing and listing all pass through load(), which fills the list on first
 * use. The order of the keys in the saved object carries the age of the drafts over a restart.
 */
#include "features/chat/composer_drafts.h"

#include <qcoro/qcorotimer.h>

#include "shared/core/app_log.h"
#include "shared/core/file_system_error.h"
#include "shared/core/text_trim.h"

namespace pelto {

ComposerDrafts::ComposerDrafts(std::shared_ptr<Preferences> preferences) : preferences_(std::move(preferences)) {}

const std::vector<std::pair<QString, QString>> &ComposerDrafts::drafts() {
    load();
    return *drafts_;
}

void ComposerDrafts::load() {
    // A set optional means the preference was looked at, even if it gave no drafts, so an empty
    // list is not read again.
    if (drafts_)
        return;
    std::vector<std::pair<QString, QString>> drafts;
    const QString key = QString::fromLatin1(kKey);
    const std::optional<Json> stored = preferences_->value(key);
    QString failure;
    // A preference that was never written is no failure: both branches are skipped and the list
    // starts empty.
    if (stored && !stored->is_string())
        failure = QStringLiteral("the stored value is not a text");
    else if (stored) {
        const std::optional<Json> decoded = parseJson(stored->get<QString>().toUtf8());
        if (!decoded || !decoded->is_object())
            failure = QStringLiteral("the stored text is not a JSON object");
        else
            for (const auto &[id, text] : decoded->items())
                if (text.is_string())
                    drafts.emplace_back(QString::fromStdString(id), text.get<QString>());
    }
    if (!failure.isEmpty()) {
        // The next write replaces the value, which may be the only copy of what the user typed.
        preferences_->keepUnreadable(key, failure);
        appLog(QStringLiteral("Failed to read the composer drafts: ") + failure);
    }
    drafts_ = std::move(drafts);
}

QCoro::Task<std::optional<QString>> ComposerDrafts::read(QString id) {
    // Like any preference read this answers later, never within the caller's own step.
    auto awaited = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await awaited;
    load();
    for (const auto &[each, text] : *drafts_)
        if (each == id)
            co_return text;
    co_return std::nullopt;
}

QCoro::Task<bool> ComposerDrafts::write(QString id, QString text) {
    // The map changes before the first suspension, so writes keep the order of the calls; the
    // preferences store writes its values in that same order.
    load();
    auto &drafts = *drafts_;
    const auto found =
        std::find_if(drafts.begin(), drafts.end(), [&id](const auto &entry) { return entry.first == id; });
    // Only the test uses the trimmed text; the draft is stored with its blanks.
    if (!trimBlanks(text).isEmpty()) {
        // Leaving before the reordering below means that saving an unchanged draft doesn't make it
        // newer.
        if (found != drafts.end() && found->second == text)
            co_return false;
        if (found != drafts.end())
            drafts.erase(found);
        // Appended rather than changed in place, because position stands for age and the limit
        // drops from the front.
        drafts.emplace_back(id, text);
        while (drafts.size() > kLimit)
            drafts.erase(drafts.begin());
    } else {
        if (found == drafts.end())
            co_return false;
        drafts.erase(found);
    }
    Json object = Json::object();
    for (const auto &[each, draft] : drafts)
        object[each.toStdString()] = draft;
    // Encoded before the wait below, so a later call can't alter what this one saves.
    const QString encoded = QString::fromUtf8(toJsonBytes(object));
    try {
        QCoro::Task<void> saving = preferences_->setString(QString::fromLatin1(kKey), encoded);
        co_await saving;
    } catch (const FileSystemError &error) {
        // The draft stays in memory after a failed save, and the next write that changes something
        // encodes it again. The caller still gets true.
        appLog(QStringLiteral("Failed to keep the composer draft: ") + error.message());
    }
    co_return true;
}

}  // namespace pelto
