#pragma once
// A smaller patch cut from a file's unified diff, holding only the diff lines the user picked, so
// that a single hunk or a few lines can be staged, unstaged or discarded. Lines are named by their
// index among the diff's body lines, the first hunk header being 0; the diff view counts the same.

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace pelto {

enum class GitLineAction { stage, unstage, discard };

// The lines from the first line beginning "@@" to the end, one empty last line dropped; empty when
// there is no hunk.
QStringList diffBodyLines(const QString &diff);

// The body-line indexes of the changed lines of the hunk whose header is body line `header`: the
// lines beginning "+" or "-" up to the next hunk header or the end.
QSet<int> hunkChangeLines(const QString &diff, int header);

// Whether the diff can be staged, unstaged or discarded by hunk and line: it has a hunk and is
// neither a new nor a deleted file, which are only taken whole.
bool canApplyPartially(const QString &diff);

// The patch with only the picked changed lines and recomputed hunk headers, or none when no picked
// line is a change. With `reverse` (unstage, discard) the patch is exact on the diff's new side, to
// be applied in reverse; without it on the old side.
std::optional<QString> partialPatch(const QString &diff, const QSet<int> &picked, bool reverse);

}  // namespace pelto
