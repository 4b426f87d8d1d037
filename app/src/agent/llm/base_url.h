#pragma once
// Base addresses of model servers as users and settings give them: with or without trailing
// slashes. Every endpoint is a path appended to the base, so the slashes go first, or the path
// would start with "//".

#include <QString>

namespace pelto::llm {

// `url` without any trailing "/".
QString withoutTrailingSlashes(QString url);

}  // namespace pelto::llm
