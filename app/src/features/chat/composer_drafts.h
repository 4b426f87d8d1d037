#pragma once
// The unsent text of each composer, kept across restarts in one preference: a JSON object from
// draft id ("chat:<id>", "agent:<id>", with an empty id for a new chat) to text. At most fifty
// drafts stay, the one written longest ago going first. The map is read once and then changed in
// memory, so every write sees the ones before it.

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

#include "shared/storage/preferences.h"

namespace pelto {

class ComposerDrafts {
public:
    static constexpr const char *kKey = "composer_drafts.v1";
    static constexpr std::size_t kLimit = 50;

    explicit ComposerDrafts(std::shared_ptr<Preferences> preferences);

    QCoro::Task<std::optional<QString>> read(QString id);
    // A blank text removes the draft. Completes once the preference is written; true when there
    // was something to write.
    QCoro::Task<bool> write(QString id, QString text);

    // The drafts in insertion order, oldest first.
    const std::vector<std::pair<QString, QString>> &drafts();

private:
    void load();

    std::shared_ptr<Preferences> preferences_;
    std::optional<std::vector<std::pair<QString, QString>>> drafts_;
};

}  // namespace pelto
