#pragma once

#include "app_localizations.h"

namespace pelto {

class AppLocalizationsEn : public AppLocalizations {
public:
    bool isChinese() const override { return false; }
    QString close() const override { return QStringLiteral("Close"); }
    QString cancel() const override { return QStringLiteral("Cancel"); }
    QString usageTokensSuffix() const override { return QStringLiteral(" tokens"); }
    QString usageInput() const override { return QStringLiteral("Input: "); }
    QString usageOutput() const override { return QStringLiteral(" · Output: "); }
    QString usageCacheRead() const override { return QStringLiteral("Read from the prompt cache: "); }
    QString usageEstimated() const override {
        return QStringLiteral("Estimated from list prices; see Settings › Model.");
    }
    QString usageUnpriced() const override {
        return QStringLiteral("Some replies' models have no price, so their cost isn't counted.");
    }
    QString usageModel() const override { return QStringLiteral("Model: "); }
    QString viewFullScreen() const override { return QStringLiteral("View full screen"); }
    QString imageCouldNotBeShown() const override { return QStringLiteral("The image couldn't be shown"); }
    QString zoomOut() const override { return QStringLiteral("Zoom out"); }
    QString zoomIn() const override { return QStringLiteral("Zoom in"); }
    QString fitToWindow() const override { return QStringLiteral("Fit to window"); }
    QString saveImage() const override { return QStringLiteral("Save image"); }
    QString savedTheImage() const override { return QStringLiteral("Saved the image"); }
    QString previousImage() const override { return QStringLiteral("Previous image"); }
    QString nextImage() const override { return QStringLiteral("Next image"); }
    QString imagePosition(int number, int count) const override {
        return QStringLiteral("%1 of %2").arg(number).arg(count);
    }
    QString conversationStoreBusy(const QString &folder) const override {
        return QStringLiteral(
                   "Another Pelto is already saving the chats in %1, so this one won't save any changes to "
                   "them.")
            .arg(folder);
    }
};

}  // namespace pelto
