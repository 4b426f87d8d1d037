#pragma once
// The stash file, "prompt_stash.json" in the app's data folder. Reading and writing happen off the
// UI thread. A file that is there but can't be read is copied aside before anything can replace
// it, so a stash the app no longer understands is never lost to the next save.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "features/chat/stashed_prompt.h"

namespace pelto {

class FilePromptStashStore {
public:
    // Larger files are not read: twenty prompts of five attachments stay far below it.
    static constexpr qint64 kSizeLimit = 256 * 1024 * 1024;

    explicit FilePromptStashStore(QString file);
    // In the app's data folder; none without one.
    static std::optional<FilePromptStashStore> inAppData();

    const QString &file() const { return file_; }

    // Empty when the file is missing or can't be read (logged).
    QCoro::Task<std::vector<StashedPrompt>> load() const;
    // Throws FileSystemError.
    QCoro::Task<void> save(std::vector<StashedPrompt> prompts) const;

private:
    QString file_;
};

}  // namespace pelto
