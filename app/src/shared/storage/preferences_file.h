#pragma once
// The one file that holds every preference as a JSON object of values by key. Readers never see a
// half-written file; writers in any number of processes take turns under a lock file and change only
// the keys they were asked to, so one program's write never drops another's.

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "shared/core/json.h"

namespace pelto {

class PreferencesFile {
public:
    // A value to store under a key, or none to remove the key.
    using Change = std::pair<QString, std::optional<Json>>;

    explicit PreferencesFile(QString path);

    const QString &path() const { return path_; }

    // Every stored value; an absent file gives an empty object. A file that cannot be read as a JSON
    // object is kept beside the store (see keepBeside) and logged, and an empty object is returned.
    Json read() const;

    // Applies the changes in order to what the file holds now and writes it back atomically.
    // Throws FileSystemError; the file then keeps its former content.
    void update(const std::vector<Change> &changes) const;

    // Keeps `text` in a file beside the store that the user can recover, named after `label` and the
    // text's digest so the same text is kept once; returns the file's path. Throws FileSystemError.
    QString keepBeside(const QString &label, const QByteArray &text) const;

private:
    enum class Purpose { read, update };
    Json load(Purpose purpose) const;

    QString path_;
};

}  // namespace pelto
