#pragma once
// The texts of the API key dialog in both languages: its title and description for each kind of
// provider, the field labels and help, the buttons, and the errors of a save.

#include <QString>

namespace pelto {

class ApiKeyTexts {
public:
    explicit ApiKeyTexts(bool chinese) : chinese_(chinese) {}
    static ApiKeyTexts current();

    QString title(const QString &provider) const;
    // `keyPage` is the address as shown, without its scheme.
    QString bedrockDescription(const QString &keyPage) const;
    QString keyPageDescription(const QString &keyPage) const;
    QString compatibleDescription() const;
    // The command, set apart in the description, is `command`.
    QString vertexDescriptionBefore() const;
    QString vertexCommand() const { return QStringLiteral("gcloud auth login"); }
    QString vertexDescriptionAfter() const;
    QString keyLabel() const;
    QString optionalKeyLabel() const;
    QString accessTokenLabel() const;
    QString showKey() const;
    QString hideKey() const;
    QString baseUrlLabel() const;
    QString compatibleBaseUrlHelp(const QString &defaultUrl, const QString &lmStudio) const;
    QString bedrockBaseUrlHelp(const QString &defaultUrl) const;
    QString baseUrlHelp(const QString &defaultUrl) const;
    QString projectIdLabel() const;
    QString projectIdHelp() const;
    QString remove() const;
    QString cancel() const;
    QString useUntilQuit() const;
    QString save() const;
    QString retry() const;
    QString invalidBaseUrl() const;
    QString unencryptedBaseUrl(const QString &host) const;
    QString couldNotSave(const QString &reason) const;
    QString offerTemporaryKey() const;

private:
    QString pick(const char *english, const char *chinese) const;
    bool chinese_;
};

}  // namespace pelto
