#pragma once

#include <QString>

namespace pelto {

// The text catalogue of the app's language. Each text the user sees is one member, given in
// English by AppLocalizationsEn and in Traditional Chinese by AppLocalizationsZh.
class AppLocalizations {
public:
    enum class Language { english, chinese };

    virtual ~AppLocalizations() = default;

    // The catalogue of the app's current language (English until one is chosen).
    static const AppLocalizations &current();
    static void setLanguage(Language language);
    static Language language();

    virtual bool isChinese() const = 0;

    // Shared controls
    virtual QString close() const = 0;
    virtual QString cancel() const = 0;

    // Usage figures under replies and in the top bar
    virtual QString usageTokensSuffix() const = 0;
    virtual QString usageInput() const = 0;
    virtual QString usageOutput() const = 0;
    virtual QString usageCacheRead() const = 0;
    virtual QString usageEstimated() const = 0;
    virtual QString usageUnpriced() const = 0;
    virtual QString usageModel() const = 0;

    // Image viewer
    virtual QString viewFullScreen() const = 0;
    virtual QString imageCouldNotBeShown() const = 0;
    virtual QString zoomOut() const = 0;
    virtual QString zoomIn() const = 0;
    virtual QString fitToWindow() const = 0;
    virtual QString saveImage() const = 0;
    virtual QString savedTheImage() const = 0;
    virtual QString previousImage() const = 0;
    virtual QString nextImage() const = 0;
    // The position of an image among several: `number` counts from 1.
    virtual QString imagePosition(int number, int count) const = 0;

    // Saved chats
    // Another running copy of the app (or another program) writes the chats in `folder`.
    virtual QString conversationStoreBusy(const QString &folder) const = 0;
};

}  // namespace pelto
