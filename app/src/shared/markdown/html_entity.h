#pragma once

#include <QString>
#include <optional>

namespace pelto {

// The characters of an HTML character reference ("&amp;", "&#123;", "&#x1F600;"), as markdown
// decodes them: a numeric reference to 0, a surrogate or a point past U+10FFFF gives U+FFFD. None when
// `reference` is not a known reference.
std::optional<QString> decodeHtmlEntity(QStringView reference);

}  // namespace pelto
