/*
 * Lets the user enter, replace or remove one provider's key and, for some providers, a base URL or
 * project ID. The constructor builds the widgets once; refresh then sets what depends on the typed
 * key, the stored keys, obscured_ and saving_. save checks the address and passes
 * storeKeyAndAddress to whileSaving, which disables the buttons, awaits the work and either closes
 * the dialog or shows the failure. After a keyring failure useForSession is offered, which keeps
 * the key for the run. whileSaving and useForSession hold a QPointer, because the dialog may be
 * gone when they resume.
 */
#include "features/settings/api_key_dialog.h"

#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "agent/llm/keys/api_keys.h"
#include "agent/llm/keys/api_keys_controller.h"
#include "agent/llm/keys/keyring_error.h"
#include "agent/llm/settings/ai_settings_controller.h"
#include "l10n/api_key_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/monospace_font.h"
#include "shared/widgets/balanced_text.h"

namespace pelto {

namespace {

// The width the dialog's column of text has.
constexpr int kTextWidth = 420 - 2 * 24;

// Chinese wraps at a punctuation mark where every phrase fits the column, else between words; a
// plain wrap would break inside words such as 金鑰.
QString wrapped(const QString &text, TextRole role = TextRole::bodySmall) {
    // The breaks are worked out with the font of this role, so the role must be the one the label
    // is drawn in. The width is 420 less two margins of 24, which is 372.
    return BalancedText::wrappable(text, AppTheme::current().text(role).font, kTextWidth);
}

constexpr char16_t kShowGlyph = 0xE029;
constexpr char16_t kHideGlyph = 0xE02A;
const QString kLmStudioAddress = QStringLiteral("http://127.0.0.1:1234/v1");

// The key page as the description shows it: host and path, without the scheme.
QString shownAddress(const QString &url) {
    for (const char *scheme : {"https://", "http://"})
        if (url.startsWith(QLatin1String(scheme)))
            return url.mid(qsizetype(qstrlen(scheme)));
    return url;
}

QString linkStyle() {
    return QStringLiteral("color: %1; text-decoration: underline;").arg(AppTheme::current().scheme().primary.name());
}

// The description in rich text: the key page's address, where it occurs, as a link to it.
QString descriptionHtml(AiProvider provider) {
    const ApiKeyTexts texts = ApiKeyTexts::current();
    // Text is wrapped first and escaped afterwards, here and below, so that the wrapping measures
    // the characters shown and not entities such as "&amp;".
    if (provider == AiProvider::openAICompatible)
        return wrapped(texts.compatibleDescription(), TextRole::bodyMedium).toHtmlEscaped();
    if (provider == AiProvider::vertexAI) {
        // Each family name goes in single quotes, because it may hold spaces and the style
        // attribute around it already uses double quotes.
        QStringList families;
        for (const QString &family : monospaceFamilies())
            families << u'\'' + family + u'\'';
        // The command is escaped like the rest but not wrapped, so its characters stay as they
        // are.
        return wrapped(texts.vertexDescriptionBefore(), TextRole::bodyMedium).toHtmlEscaped() +
               QStringLiteral("<span style=\"font-family: %1;\">").arg(families.join(QStringLiteral(", "))) +
               texts.vertexCommand().toHtmlEscaped() + QStringLiteral("</span>") +
               wrapped(texts.vertexDescriptionAfter(), TextRole::bodyMedium).toHtmlEscaped();
    }
    // A provider with no key page has an empty description.
    const std::optional<QString> page = providerInfo(provider).keyUrl;
    if (!page)
        return QString();
    const QString address = shownAddress(*page);
    const QString text =
        provider == AiProvider::bedrock ? texts.bedrockDescription(address) : texts.keyPageDescription(address);
    // The address is looked up in the finished sentence, since a translation may put it anywhere.
    // The sentence is then cut into the text before, the link and the text after; one that does
    // not hold the address is shown with no link.
    const qsizetype at = text.indexOf(address);
    if (at < 0)
        return wrapped(text, TextRole::bodyMedium).toHtmlEscaped();
    return wrapped(text.left(at), TextRole::bodyMedium).toHtmlEscaped() +
           QStringLiteral("<a href=\"https://%1\" style=\"%2\">%3</a>")
               .arg(address.toHtmlEscaped(), linkStyle(), address.toHtmlEscaped()) +
           wrapped(text.mid(at + address.size()), TextRole::bodyMedium).toHtmlEscaped();
}

QLabel *caption(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setFont(AppTheme::current().text(TextRole::labelMedium).font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::current().scheme().onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

QLabel *smallText(QWidget *parent, const QColor &colour) {
    auto *label = new QLabel(parent);
    label->setFont(AppTheme::current().text(TextRole::bodySmall).font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Changes only the text colour and leaves the rest of the label's palette as it was.
void setColour(QLabel *label, const QColor &colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

// Blank text passes, so the field may be left empty. Anything else needs the scheme http or https
// and a host: "localhost:1234" fails, because the part before the colon is read as the scheme.
bool isValidBaseUrl(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// Gives the host when the address is plain http to another computer, and none for https, for text
// that is no valid address and for this computer itself. Over http, "nas" is returned and
// "localhost" is not.
std::optional<QString> unencryptedHost(const QString &text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != u"http" || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host().toLower();
    // The dot in ".localhost" keeps a name such as "mylocalhost" from matching. QHostAddress reads
    // only literal IP addresses and looks nothing up, so a name that merely resolves to this
    // computer still counts as another one.
    if (host == u"localhost" || host.endsWith(QLatin1String(".localhost")) || QHostAddress(host).isLoopback())
        return std::nullopt;
    return url.host();
}

ApiKeyDialog::ApiKeyDialog(QWidget *context, AiProvider provider, llm::ApiKeysController &keys,
                           llm::AiSettingsController &settings)
    : ModalDialog(context), provider_(provider), keys_(keys), settings_(settings) {
    setObjectName(QStringLiteral("apiKeyDialog"));
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    const ApiKeyTexts texts = ApiKeyTexts::current();
    const AiProviderInfo &info = providerInfo(provider);

    auto *body = new QWidget(card());
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 22, 24, 24);
    column->setSpacing(0);
    auto *title = new QLabel(texts.title(info.label), body);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(theme.text(TextRole::titleMedium).font);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(8);
    description_ = new QLabel(body);
    description_->setObjectName(QStringLiteral("description"));
    description_->setTextFormat(Qt::RichText);
    description_->setWordWrap(true);
    description_->setFont(theme.text(TextRole::bodyMedium).font);
    description_->setText(descriptionHtml(provider));
    description_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // QLabel emits linkActivated only while it does not open links itself, so this must stay off
    // for the handler below to run.
    description_->setOpenExternalLinks(false);
    setColour(description_, scheme.onSurfaceVariant);
    connect(description_, &QLabel::linkActivated, this, [](const QString &link) { QDesktopServices::openUrl(link); });
    column->addWidget(description_);
    column->addSpacing(18);

    const QString keyLabel = provider == AiProvider::openAICompatible ? texts.optionalKeyLabel()
                             : provider == AiProvider::vertexAI       ? texts.accessTokenLabel()
                                                                      : texts.keyLabel();
    column->addWidget(caption(keyLabel, body));
    column->addSpacing(6);
    key_ = new QLineEdit(body);
    key_->setObjectName(QStringLiteral("key"));
    key_->setAccessibleName(keyLabel);
    key_->setPlaceholderText(info.keyHint);
    // The stored key is filled in before textChanged is connected; otherwise refresh would run
    // here, before the buttons it changes exist.
    key_->setText(keys.state().keys.keyOf(provider).value_or(QString()));
    // A hidden key shows as dots, whatever the style's own mask character is.
    key_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    // Added with no icon; the refresh that ends the constructor gives it the icon and text for the
    // current state.
    show_ = key_->addAction(QIcon(), QLineEdit::TrailingPosition);
    show_->setObjectName(QStringLiteral("showKey"));
    connect(show_, &QAction::triggered, this, [this] {
        obscured_ = !obscured_;
        refresh();
    });
    connect(key_, &QLineEdit::textChanged, this, &ApiKeyDialog::refresh);
    connect(key_, &QLineEdit::returnPressed, this, &ApiKeyDialog::save);
    column->addWidget(key_);

    // baseUrl_ and baseUrlMessage_ get their widgets only in this branch, which is why other
    // methods test them before use. For vertexAI the same field holds a project ID and not an
    // address.
    if (takesBaseUrl()) {
        const bool vertex = provider == AiProvider::vertexAI;
        column->addSpacing(16);
        column->addWidget(caption(vertex ? texts.projectIdLabel() : texts.baseUrlLabel(), body));
        column->addSpacing(6);
        baseUrl_ = new QLineEdit(body);
        baseUrl_->setObjectName(QStringLiteral("baseUrl"));
        baseUrl_->setAccessibleName(vertex ? texts.projectIdLabel() : texts.baseUrlLabel());
        baseUrl_->setInputMethodHints(vertex ? Qt::ImhNoAutoUppercase : Qt::ImhUrlCharactersOnly);
        baseUrl_->setPlaceholderText(vertex ? QStringLiteral("my-project") : info.defaultBaseUrl.value_or(QString()));
        // No stored address leaves the field empty, so the placeholder shows the default one.
        const auto stored = settings.settings().baseUrls.find(provider);
        if (stored != settings.settings().baseUrls.end())
            baseUrl_->setText(stored->second);
        connect(baseUrl_, &QLineEdit::textChanged, this, &ApiKeyDialog::clearBaseUrlMessage);
        connect(baseUrl_, &QLineEdit::returnPressed, this, &ApiKeyDialog::save);
        column->addWidget(baseUrl_);
        column->addSpacing(6);
        auto *help = smallText(body, scheme.onSurfaceVariant);
        help->setObjectName(QStringLiteral("baseUrlHelp"));
        const QString fallback = info.defaultBaseUrl.value_or(QString());
        // wrapped uses its default role here, bodySmall, which is the font smallText gives the
        // label.
        help->setText(wrapped(vertex ? texts.projectIdHelp()
                              : provider == AiProvider::openAICompatible
                                  ? texts.compatibleBaseUrlHelp(fallback, kLmStudioAddress)
                              : provider == AiProvider::bedrock ? texts.bedrockBaseUrlHelp(fallback)
                                                                : texts.baseUrlHelp(fallback)));
        column->addWidget(help);
        baseUrlMessage_ = smallText(body, scheme.error);
        baseUrlMessage_->setObjectName(QStringLiteral("baseUrlMessage"));
        baseUrlMessage_->hide();
        column->addSpacing(4);
        column->addWidget(baseUrlMessage_);
    }

    error_ = smallText(body, scheme.error);
    error_->setObjectName(QStringLiteral("error"));
    // Replaces the small font from smallText, to match the bodyMedium role that whileSaving wraps
    // the message with.
    error_->setFont(theme.text(TextRole::bodyMedium).font);
    error_->hide();
    column->addSpacing(12);
    column->addWidget(error_);
    column->addSpacing(10);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    remove_ = new QPushButton(texts.remove(), body);
    remove_->setObjectName(QStringLiteral("remove"));
    remove_->setProperty("variant", QStringLiteral("text"));
    remove_->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(scheme.error.name()));
    cancel_ = new QPushButton(texts.cancel(), body);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    temporary_ = new QPushButton(texts.useUntilQuit(), body);
    temporary_->setObjectName(QStringLiteral("useForSession"));
    temporary_->setProperty("variant", QStringLiteral("text"));
    save_ = new QPushButton(texts.save(), body);
    save_->setObjectName(QStringLiteral("save"));
    save_->setProperty("variant", QStringLiteral("filled"));
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(temporary_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    content()->addWidget(body);
    setPreferredCardWidth(420);
    // 16777215 is Qt's largest widget size, so only the width is really limited.
    setMaximumCardSize({420 + 56, 16777215});

    connect(cancel_, &QPushButton::clicked, this, [this] { done(false); });
    connect(save_, &QPushButton::clicked, this, &ApiKeyDialog::save);
    // A QCoro task runs on after its handle is dropped, so the handler need not keep it.
    connect(temporary_, &QPushButton::clicked, this, [this] { QCoro::Task<void> using_ = useForSession(); });
    connect(remove_, &QPushButton::clicked, this, [this] {
        // The action captures the controller and the provider and not the dialog. The false passed
        // below closes the dialog as not accepted and keeps a failed removal from offering a
        // temporary key.
        llm::ApiKeysController *keys = &keys_;
        const AiProvider provider = provider_;
        QCoro::Task<void> removing = whileSaving([keys, provider] { return keys->clear(provider); }, false);
    });
    // Keys can change while the dialog is open, and the remove button has to follow.
    connect(&keys, &llm::ApiKeysController::changed, this, &ApiKeyDialog::refresh);
    // Must stay last: it touches the buttons created above.
    refresh();
}

bool ApiKeyDialog::takesBaseUrl() const {
    // vertexAI is named on its own because it uses the field for a project ID, whether or not it
    // has a default address.
    return providerInfo(provider_).defaultBaseUrl.has_value() || provider_ == AiProvider::vertexAI;
}

// Where hasKeyPage is true a key that is not blank is required; other providers can be saved
// without one.
bool ApiKeyDialog::canSave() const { return !llm::hasKeyPage(provider_) || !key_->text().trimmed().isEmpty(); }

// Sets each part that depends on state from the fields as they are now, so code that changes
// obscured_, saving_ or offerTemporaryKey_ must call this afterwards. It also runs on each edit of
// the key and each change of the stored keys.
void ApiKeyDialog::refresh() {
    const ApiKeyTexts texts = ApiKeyTexts::current();
    key_->setEchoMode(obscured_ ? QLineEdit::Password : QLineEdit::Normal);
    // A hidden key is a secret: no suggestions, no input method keeping what was typed.
    key_->setInputMethodHints(obscured_ ? Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase
                                        : Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    const QColor ink = AppTheme::current().scheme().onSurfaceVariant;
    // Icon and tooltip name what a press will do, not the present state: a hidden key gets the
    // show glyph.
    show_->setIcon(AppIcons::icon(obscured_ ? kShowGlyph : kHideGlyph, ink, 18));
    show_->setToolTip(obscured_ ? texts.showKey() : texts.hideKey());
    show_->setText(show_->toolTip());
    // Follows what is stored, not what is typed: an unsaved key has nothing to remove.
    remove_->setVisible(keys_.state().keys.contains(provider_));
    remove_->setEnabled(!saving_);
    cancel_->setEnabled(!saving_);
    temporary_->setVisible(offerTemporaryKey_);
    temporary_->setEnabled(!saving_ && canSave());
    // Once a temporary key is offered, the same button reads as a retry; pressing it still runs
    // save from the start.
    save_->setText(offerTemporaryKey_ ? texts.retry() : texts.save());
    save_->setEnabled(!saving_ && canSave());
    relayOut();
}

void ApiKeyDialog::clearBaseUrlMessage() {
    // Any edit forgets the warning given, so an address that is changed and then typed back is
    // warned about again.
    warnedAbout_.reset();
    // isHidden looks at the label's own flag; isVisible would also be false while the dialog
    // around it is not shown.
    if (baseUrlMessage_ && !baseUrlMessage_->isHidden()) {
        baseUrlMessage_->hide();
        relayOut();
    }
}

void ApiKeyDialog::save() {
    // Return in either field comes here as well, and a disabled save button does not stop that, so
    // both conditions are tested again.
    if (saving_ || !canSave())
        return;
    const ApiKeyTexts texts = ApiKeyTexts::current();
    // For vertexAI the field is a project ID, which would fail the address check.
    if (baseUrl_ && provider_ != AiProvider::vertexAI) {
        const QString address = baseUrl_->text();
        if (!isValidBaseUrl(address)) {
            baseUrlMessage_->setText(wrapped(texts.invalidBaseUrl()));
            setColour(baseUrlMessage_, AppTheme::current().scheme().error);
            baseUrlMessage_->show();
            relayOut();
            return;
        }
        // A key on its way over plain http to another computer is readable by anyone on the way:
        // the user hears so before it is stored, and takes it by saving again.
        const std::optional<QString> host = unencryptedHost(address);
        // warnedAbout_ holds the address last warned about. The first save to an http host "nas"
        // stores that address, shows the warning and stops; a second save with the text unchanged
        // finds the two equal and goes on. With a blank key there is nothing to warn about.
        if (host && !key_->text().trimmed().isEmpty() && warnedAbout_ != address.trimmed()) {
            warnedAbout_ = address.trimmed();
            baseUrlMessage_->setText(wrapped(texts.unencryptedBaseUrl(*host)));
            setColour(baseUrlMessage_, AppTheme::warning(AppTheme::current().scheme()));
            baseUrlMessage_->show();
            relayOut();
            return;
        }
    }
    QCoro::Task<void> saving = whileSaving([this] { return storeKeyAndAddress(); }, true);
}

// All that is needed is copied into locals before the first wait, and nothing after it touches the
// dialog, which may be deleted meanwhile. The two controllers are held by reference and must
// outlive the work.
QCoro::Task<void> ApiKeyDialog::storeKeyAndAddress() {
    llm::ApiKeysController &keys = keys_;
    llm::AiSettingsController &settings = settings_;
    const AiProvider provider = provider_;
    const QString key = key_->text();
    const std::optional<QString> address = baseUrl_ ? std::optional(baseUrl_->text()) : std::nullopt;
    // The key goes first: if storing it throws, the address is left as it was.
    QCoro::Task<void> saving = keys.save(provider, key);
    co_await saving;
    // Set even when the text is empty, so clearing the field reaches the settings too.
    if (address) {
        QCoro::Task<void> addressing = settings.setBaseUrl(provider, *address);
        co_await addressing;
    }
}

// Runs the action with the buttons disabled, then closes the dialog with the given result or shows
// what went wrong and enables them again. The result also tells a save from a removal: only a true
// one can lead to the offer of a temporary key.
QCoro::Task<void> ApiKeyDialog::whileSaving(std::function<QCoro::Task<void>()> action, bool result) {
    const QPointer<ApiKeyDialog> self(this);
    // Read before the wait, so that the test below concerns the key that was being saved and not
    // later typing.
    const QString key = key_->text();
    saving_ = true;
    error_->hide();
    refresh();
    std::optional<QString> failure;
    bool platformError = false;
    try {
        QCoro::Task<void> running = action();
        co_await running;
    } catch (const llm::KeyringError &e) {
        // Only a keyring failure sets platformError; the handler for other exceptions leaves it
        // false, so those show their text with no temporary key on offer.
        failure = e.message();
        platformError = true;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // During the wait the dialog may have been deleted or closed. Then no member may be touched
    // and done must not be called again, so a failure is dropped unseen.
    if (!self || self->isFinished())
        co_return;
    if (!failure) {
        // saving_ stays true on this path, so the buttons are not enabled again while the dialog
        // closes.
        self->done(result);
        co_return;
    }
    self->saving_ = false;
    // Needs a save, a keyring failure and a key worth keeping, all three. It is worked out anew at
    // each failure, so a retry that fails for another reason withdraws the offer.
    self->offerTemporaryKey_ = result && platformError && !key.trimmed().isEmpty();
    const ApiKeyTexts texts = ApiKeyTexts::current();
    QString shown = texts.couldNotSave(*failure);
    if (self->offerTemporaryKey_)
        shown += u'\n' + texts.offerTemporaryKey();
    self->error_->setText(wrapped(shown, TextRole::bodyMedium));
    self->error_->show();
    // Comes after both flags are set, since it reads them to enable the buttons and to show the
    // temporary choice.
    self->refresh();
}

QCoro::Task<void> ApiKeyDialog::useForSession() {
    const QPointer<ApiKeyDialog> self(this);
    llm::AiSettingsController &settings = settings_;
    const AiProvider provider = provider_;
    // The key is kept before the address is stored, so it is in place even if that step throws or
    // the dialog goes away during the wait.
    keys_.keepForSession(provider, key_->text());
    if (baseUrl_) {
        const QString address = baseUrl_->text();
        try {
            QCoro::Task<void> addressing = settings.setBaseUrl(provider, address);
            co_await addressing;
        } catch (const std::exception &) {
            // The key serves the run either way; the address is in effect until the app quits.
        }
    }
    // A failed address still closes the dialog as accepted, because the key has been taken.
    if (self && !self->isFinished())
        self->done(true);
}

QCoro::Task<bool> showApiKeyDialog(QWidget *context, AiProvider provider, llm::ApiKeysController &keys,
                                   llm::AiSettingsController &settings) {
    // With no widget to open over, the answer is the same as for a cancelled dialog.
    if (!context)
        co_return false;
    QPointer<ApiKeyDialog> dialog = new ApiKeyDialog(context, provider, keys, settings);
    dialog->open();
    dialog->keyField()->setFocus(Qt::OtherFocusReason);
    // Waits for a single finished signal and takes its value: true after a save or a key kept for
    // the run, false after cancelling or removing the key.
    auto finished = qCoro(dialog.data(), &ModalDialog::finished);
    const bool accepted = co_await finished;
    co_return accepted;
}

}  // namespace pelto
