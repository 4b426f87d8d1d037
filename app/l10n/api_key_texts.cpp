/*
 * Words the API key dialog in English or Traditional Chinese. One flag, fixed when the object is
 * built, decides the language, and pick reads it for each text, so both wordings stand side by
 * side in each method. Addresses, hosts and reasons come from the caller and go in after the
 * language is chosen. An object kept across a language change goes on giving the old language; a
 * new one from current follows the change.
 */
#include "api_key_texts.h"

#include "app_localizations.h"

namespace pelto {

// The prefix test takes both "zh" and "zh_Hant" as Chinese, so the two Chinese catalogues share
// one wording here.
ApiKeyTexts ApiKeyTexts::current() {
    return ApiKeyTexts(AppLocalizations::current().localeName().startsWith(QLatin1String("zh")));
}

// English comes first and Chinese second; both have the same type, so the compiler can't notice a
// swap. Decoding as UTF-8 is what keeps the Chinese characters whole.
QString ApiKeyTexts::pick(const char *english, const char *chinese) const {
    return QString::fromUtf8(chinese_ ? chinese : english);
}

// The space that parts the name from the rest is inside each literal: "Bedrock" gives "Bedrock API
// key".
QString ApiKeyTexts::title(const QString &provider) const { return provider + pick(" API key", " API 金鑰"); }

// arg runs on the wording already picked, so %1 has to stand in both languages or the address is
// lost in one of them.
QString ApiKeyTexts::bedrockDescription(const QString &keyPage) const {
    return pick(
               "Create a Bedrock API key at %1, with access to the Claude models you'll use. It is stored securely on "
               "this device only.",
               "請在 %1 建立 Bedrock API 金鑰，並開放你要使用的 Claude 模型。金鑰只會安全地存放在這台裝置上。")
        .arg(keyPage);
}

QString ApiKeyTexts::keyPageDescription(const QString &keyPage) const {
    return pick("Get a key from %1. It is stored securely on this device only.",
                "請到 %1 取得金鑰。金鑰只會安全地存放在這台裝置上。")
        .arg(keyPage);
}

QString ApiKeyTexts::compatibleDescription() const {
    return pick(
        "For Ollama, LM Studio, vLLM or any other server that speaks OpenAI's Chat Completions API. Leave the "
        "key empty if the server needs none; a key is stored securely on this device only.",
        "適用於 Ollama、LM Studio、vLLM 或任何支援 OpenAI Chat Completions API "
        "的伺服器。伺服器不需要金鑰時請留空；金鑰只會安全地存放在這台裝置上。");
}

// Stops where the command goes: the sentence is this text, vertexCommand, then
// vertexDescriptionAfter. The spaces around the command are part of the two texts, so neither may
// be trimmed.
QString ApiKeyTexts::vertexDescriptionBefore() const {
    return pick("Requests are signed with the Google Cloud CLI's account, so run ",
                "請求會以 Google Cloud CLI 的帳號簽署，所以請先執行 ");
}

QString ApiKeyTexts::vertexDescriptionAfter() const {
    return pick(" first. Or paste an access token, which lasts an hour; it is stored securely on this device only.",
                "。也可以貼上存取權杖，效期一小時；權杖只會安全地存放在這台裝置上。");
}

QString ApiKeyTexts::keyLabel() const { return pick("API key", "API 金鑰"); }
QString ApiKeyTexts::optionalKeyLabel() const { return pick("API key (optional)", "API 金鑰（選填）"); }
QString ApiKeyTexts::accessTokenLabel() const { return pick("Access token (optional)", "存取權杖（選填）"); }
QString ApiKeyTexts::showKey() const { return pick("Show key", "顯示金鑰"); }
QString ApiKeyTexts::hideKey() const { return pick("Hide key", "隱藏金鑰"); }
QString ApiKeyTexts::baseUrlLabel() const { return pick("API base URL (optional)", "API 基本網址（選填）"); }

// Both addresses go in through one arg call, so a "%20" in the first isn't taken for a place
// marker when the second is put in.
QString ApiKeyTexts::compatibleBaseUrlHelp(const QString &defaultUrl, const QString &lmStudio) const {
    return pick("Leave empty to use Ollama at %1. LM Studio is usually at %2.",
                "留空即使用位於 %1 的 Ollama。LM Studio 通常位於 %2。")
        .arg(defaultUrl, lmStudio);
}

// The advice to replace us-east-1 makes sense only while defaultUrl contains that name, so the two
// must change together.
QString ApiKeyTexts::bedrockBaseUrlHelp(const QString &defaultUrl) const {
    return pick("Leave empty to use us-east-1 at %1. For another AWS region, put its name in place of us-east-1.",
                "留空即使用位於 %1 的 us-east-1。要用其他 AWS 區域，請把 us-east-1 換成該區域的名稱。")
        .arg(defaultUrl);
}

QString ApiKeyTexts::baseUrlHelp(const QString &defaultUrl) const {
    return pick("Leave empty to use %1. Set it to use a proxy or a compatible API.",
                "留空即使用 %1。設定後可改用代理伺服器或相容的 API。")
        .arg(defaultUrl);
}

QString ApiKeyTexts::projectIdLabel() const { return pick("Project ID (optional)", "專案 ID（選填）"); }

QString ApiKeyTexts::projectIdHelp() const {
    return pick(
        "Leave empty to use gcloud's project. Add /us, /eu or a region after it, as in my-project/eu, to use a "
        "location other than global.",
        "留空即使用 gcloud 的專案。在後面加上 /us、/eu 或某個區域（例如 my-project/eu），即可使用 global "
        "以外的位置。");
}

QString ApiKeyTexts::remove() const { return pick("Remove", "移除"); }
QString ApiKeyTexts::cancel() const { return pick("Cancel", "取消"); }
QString ApiKeyTexts::useUntilQuit() const { return pick("Use until Pelto quits", "使用到結束 Pelto 為止"); }
QString ApiKeyTexts::save() const { return pick("Save", "儲存"); }
QString ApiKeyTexts::retry() const { return pick("Retry", "重試"); }

QString ApiKeyTexts::invalidBaseUrl() const {
    return pick("Enter a URL starting with http:// or https://", "請輸入以 http:// 或 https:// 開頭的網址");
}

// Promises that a second save goes through, so it fits only where saving again is let past this
// warning.
QString ApiKeyTexts::unencryptedBaseUrl(const QString &host) const {
    return pick("With http:// the key travels to %1 unencrypted. Save again to use it anyway, or use https://.",
                "使用 http:// 時，金鑰會以未加密的方式傳到 %1。要照樣使用請再按一次儲存，或改用 https://。")
        .arg(host);
}

// The reason is appended as it arrives, in whatever language it has.
QString ApiKeyTexts::couldNotSave(const QString &reason) const {
    return pick("Couldn't save the key: ", "無法儲存金鑰：") + reason;
}

QString ApiKeyTexts::offerTemporaryKey() const {
    return pick("Or use the key until Pelto quits, without keeping it anywhere.",
                "或者只在結束 Pelto 前使用這個金鑰，不存放在任何地方。");
}

}  // namespace pelto
