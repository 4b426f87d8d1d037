#pragma once

#include "app_localizations_zh.h"

namespace pelto {

// The catalogue of Chinese in the Traditional script: the same texts as the Chinese catalogue, which
// is itself written in Traditional Chinese; only the locale name differs.
class AppLocalizationsZhHant : public AppLocalizationsZh {
public:
    QString localeName() const override { return QStringLiteral("zh_Hant"); }
};

}  // namespace pelto
