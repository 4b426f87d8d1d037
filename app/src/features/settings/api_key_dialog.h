#pragma once
// The one place where the user enters a model provider's credential and, for providers that take
// one, the base URL of its API (for Google Vertex AI the project ID instead). The key goes to the
// API-key store, the address to the AI settings; nothing is sent anywhere to try the key.
//
// Three kinds of provider: those with a key page need a key; the OpenAI-compatible provider may run
// without one; Vertex AI takes an optional access token. When the keyring refuses the key, the
// dialog offers to use it until the app quits without keeping it anywhere.
//
// A base URL that would send the key over plain http to a host other than this computer is taken
// only once the user saves again after being told that the key travels unencrypted.

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

#include "shared/models/ai_provider.h"
#include "shared/widgets/modal_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QAction;

namespace pelto {

namespace llm {
class ApiKeysController;
class AiSettingsController;
}  // namespace llm

// Opens the dialog over `context` for `provider`. True when a key was saved or taken for this run;
// false when it was cancelled, dismissed or the key was removed.
QCoro::Task<bool> showApiKeyDialog(QWidget *context, AiProvider provider, llm::ApiKeysController &keys,
                                   llm::AiSettingsController &settings);

// Whether `text` (trimmed) may be stored as a base URL: empty, or an http or https URL with a host.
bool isValidBaseUrl(const QString &text);
// The host a base URL would send the key to unencrypted: set for http URLs to a host other than
// this computer, none otherwise.
std::optional<QString> unencryptedHost(const QString &text);

class ApiKeyDialog : public ModalDialog {
    Q_OBJECT
public:
    ApiKeyDialog(QWidget *context, AiProvider provider, llm::ApiKeysController &keys,
                 llm::AiSettingsController &settings);

    // Parts for tests and the gallery.
    QLabel *description() const { return description_; }
    QLineEdit *keyField() const { return key_; }
    QAction *showKeyAction() const { return show_; }
    QLineEdit *baseUrlField() const { return baseUrl_; }  // also the project-ID field; null without either
    QLabel *baseUrlMessage() const { return baseUrlMessage_; }
    QLabel *error() const { return error_; }
    QPushButton *removeButton() const { return remove_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *temporaryButton() const { return temporary_; }
    QPushButton *saveButton() const { return save_; }

    void save();

private:
    bool canSave() const;
    bool takesBaseUrl() const;
    void refresh();
    void clearBaseUrlMessage();
    QCoro::Task<void> whileSaving(std::function<QCoro::Task<void>()> action, bool result);
    QCoro::Task<void> storeKeyAndAddress();
    QCoro::Task<void> useForSession();

    AiProvider provider_;
    llm::ApiKeysController &keys_;
    llm::AiSettingsController &settings_;
    QLabel *description_;
    QLineEdit *key_;
    QAction *show_;
    QLineEdit *baseUrl_ = nullptr;
    QLabel *baseUrlMessage_ = nullptr;
    QLabel *error_;
    QPushButton *remove_;
    QPushButton *cancel_;
    QPushButton *temporary_;
    QPushButton *save_;
    bool obscured_ = true;
    bool saving_ = false;
    bool offerTemporaryKey_ = false;
    // The plain-http address the user was told about; saving it again takes it.
    std::optional<QString> warnedAbout_;
};

}  // namespace pelto
