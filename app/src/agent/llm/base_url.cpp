/*
 * Walks back over the slashes at the end, then cuts once; "///" gives "".
 */
#include "agent/llm/base_url.h"

namespace pelto::llm {

QString withoutTrailingSlashes(QString url) {
    qsizetype end = url.size();
    while (end > 0 && url[end - 1] == u'/')
        --end;
    url.truncate(end);
    return url;
}

}  // namespace pelto::llm
