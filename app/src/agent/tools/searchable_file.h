#pragma once
// The bytes of a file the search tools may read as text: a regular file no larger than a bound,
// without a zero byte among its first 8000 bytes, and valid UTF-8. The size is checked before a
// byte is read, so a huge file costs one status call, and a special file (a pipe, a device) is
// never read at all. Within a searched folder a file is read only where it really lies inside it.

#include <QByteArray>
#include <optional>

#include "agent/tools/search_scope.h"

namespace pelto::tools {

// None for a file that is missing, unreadable, larger than `largestSize`, binary or not UTF-8, and,
// unless `confinedTo` is empty, for a path whose links (in any component) lead outside the canonical
// folder `confinedTo`, to a file whose real path looks secret, or to one `keptOut` (see below) names.
std::optional<QByteArray> searchableBytes(const QByteArray &path, qint64 largestSize, const QByteArray &confinedTo,
                                          const ExclusionTest *keptOut = nullptr);

// The same read into `into`, whose memory is kept from one file to the next, so a search of many
// small files allocates nothing per file; false (and `into` undefined) where the above gives none.
// `path` may be relative to `folder`, a descriptor of the folder `confinedTo`, which spares the
// kernel the walk of the folder's own path for every file; else `folder` is AT_FDCWD. `keptOut`,
// when set, is asked about the real path of a file reached through a link, so a rule that keeps a
// folder from the agent holds for a link to it as well.
bool readSearchable(int folder, const QByteArray &path, qint64 largestSize, const QByteArray &confinedTo,
                    QByteArray &into, const ExclusionTest *keptOut);

}  // namespace pelto::tools
