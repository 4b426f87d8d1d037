/*
 * Checks the usage label through what a user would meet: its text, its tooltip, the width it
 * claims and the pixels it draws. Tests that need prices build `Settings` first and hand its
 * controller to the label; a price set later must reach the label through the controller's signal,
 * without another setMessages. Token counts are picked so that costs can be worked out by hand, at
 * $2 per million input tokens and $10 per million output tokens.
 */
#include "features/chat/ui/usage_label.h"

#include <QHBoxLayout>
#include <QImage>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "agent/llm/http/network_http_client.h"
#include "agent/llm/settings/ai_settings_controller.h"
#include "l10n/app_localizations.h"
#include "shared/theme/tabular_text.h"
#include "shared/theme/usage_label_style.h"
#include "testing/test_environment.h"
#include "testing/usage_replies.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::runTask;

namespace {

using testing_support::usageReply;

// The AI settings as the app keeps them, in a preferences file of the test's own.
struct Settings {
    // Declared first so that it is destroyed last: the controller and the preferences go before
    // the environment whose data folder holds their file.
    testing_support::TestEnvironment env;
    std::shared_ptr<Preferences> preferences;
    std::unique_ptr<llm::AiSettingsController> controller;

    Settings() {
        env.writeFile("data/preferences.json", "{}");
        preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
        controller =
            std::make_unique<llm::AiSettingsController>(preferences, std::make_shared<llm::NetworkHttpClient>());
    }
    void setPrice(const QString &model, ModelPrice price) { runTask(controller->setModelPrice(model, price)); }
};

// Switches the app's texts for one test and back to English after it.
struct Language {
    // A UsageLabel reads the language in rebuild and keeps the finished strings, so a test must
    // create its Language before the label.
    explicit Language(AppLocalizations::Language language) { AppLocalizations::setLanguage(language); }
    ~Language() { AppLocalizations::setLanguage(AppLocalizations::Language::english); }
};

// The tooltip as the user reads it.
QString tooltipText(const UsageLabel &label) {
    QTextDocument document;
    // The tooltip is stored as rich text, so it is read back through a document before it is
    // compared with plain text.
    document.setHtml(label.toolTip());
    return document.toPlainText();
}

TEST(UsageLabel, TakesNoRoomWithoutUsage) {
    Settings settings;
    const std::vector<std::vector<ChatMessage>> lists = {
        {},
        {ChatMessage(ChatRole::user, "question"), usageReply("house", std::nullopt)},
        // A reported cost without tokens still has no summary.
        {usageReply("house", std::nullopt, 0.5)},
    };
    QWidget host;
    auto *row = new QHBoxLayout(&host);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new UsageLabel(settings.controller.get());
    row->addWidget(label);
    row->addStretch();
    host.resize(300, 40);
    host.show();
    for (const std::vector<ChatMessage> &messages : lists) {
        SCOPED_TRACE(messages.size());
        label->setMessages(messages);
        // setMessages only requests a new layout through updateGeometry; activating it here
        // applies the new width before the checks read it.
        host.layout()->activate();
        EXPECT_EQ(label->sizeHint(), QSize(0, 0));
        EXPECT_EQ(label->minimumSizeHint(), QSize(0, 0));
        EXPECT_EQ(label->width(), 0);
        EXPECT_TRUE(label->label().isEmpty());
        EXPECT_TRUE(label->toolTip().isEmpty());
    }
}

TEST(UsageLabel, ShowsAPricedReplyWithItsModelInBothLanguages) {
    Settings settings;
    settings.setPrice("house", {2.0, 10.0, std::nullopt});
    const std::vector<ChatMessage> one = {usageReply("house", TokenUsage{12000, 345, 2000, 0})};
    struct Case {
        AppLocalizations::Language language;
        const char *label;
        const char *tooltip;
    };
    // 12,000 input and 345 output tokens make 12,345: 12K in English, and 1.2萬 in Chinese, where 萬
    // counts ten thousands.
    const Case cases[] = {
        {AppLocalizations::Language::english, "12K tokens · $0.02",
         "Model: house\nInput: 12,000 · Output: 345\nRead from the prompt cache: 2,000\n"
         "Estimated from list prices; see Settings › Model."},
        {AppLocalizations::Language::chinese, "1.2萬 個 token · $0.02",
         "模型：house\n輸入：12,000 · 輸出：345\n從提示快取讀取：2,000\n依牌價估算；可在「設定 › 模型」調整。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const Language language(c.language);
        UsageLabel label(settings.controller.get());
        label.setMessages(one);
        EXPECT_EQ(label.label(), QString::fromUtf8(c.label));
        EXPECT_EQ(tooltipText(label), QString::fromUtf8(c.tooltip));

        const TabularText text(usageLabelStyle(AppTheme::current()));
        // The 16 is the 8 pixels left free on each side of the text; at exactly this width nothing
        // may be cut.
        EXPECT_EQ(label.sizeHint().width(), int(std::ceil(text.width(label.label()))) + 16);
        label.resize(label.sizeHint());
        EXPECT_EQ(label.shownText(), label.label());
    }

    // A run of replies names no single model.
    UsageLabel run(settings.controller.get());
    // 1,000 input tokens cost $0.002 and 1,000 output tokens $0.01, so the sum of $0.012 is shown
    // as $0.01.
    run.setMessages({usageReply("house", TokenUsage{1000, 0, 0, 0}), usageReply("house", TokenUsage{0, 1000, 0, 0})});
    EXPECT_EQ(run.label(), QString::fromUtf8("2K tokens · $0.01"));
    EXPECT_EQ(tooltipText(run), QString::fromUtf8("Input: 1,000 · Output: 1,000\n"
                                                  "Estimated from list prices; see Settings › Model."));
}

TEST(UsageLabel, FollowsTheSettingsAsTheyChange) {
    Settings settings;
    // One reply reported its own cost; the other's model has no price yet.
    const std::vector<ChatMessage> messages = {usageReply("agent-model", TokenUsage{1000, 100, 0, 0}, 0.10),
                                               usageReply("house", TokenUsage{100000, 0, 0, 0})};
    const QString unpriced = "Some replies' models have no price, so their cost isn't counted.";

    UsageLabel withoutSettings(nullptr);
    withoutSettings.setMessages(messages);
    // 1,000 + 100 + 100,000 tokens are 101,100, shown as 101K. Only the reported $0.10 is known,
    // so the cost is a lower bound, marked with ≥.
    EXPECT_EQ(withoutSettings.label(), QString::fromUtf8("101K tokens · ≥ $0.10"));

    UsageLabel label(settings.controller.get());
    label.setMessages(messages);
    EXPECT_EQ(label.label(), QString::fromUtf8("101K tokens · ≥ $0.10"));
    EXPECT_TRUE(tooltipText(label).endsWith(unpriced));

    settings.setPrice("house", {2.0, 10.0, std::nullopt});
    // 100,000 input tokens at $2 per million add $0.20 to the reported $0.10.
    EXPECT_EQ(label.label(), QString::fromUtf8("101K tokens · $0.30"));
    EXPECT_FALSE(tooltipText(label).contains(unpriced));

    // Replacing the messages builds the label again with the same settings.
    label.setMessages({usageReply("house", TokenUsage{0, 1000000, 0, 0})});
    EXPECT_EQ(label.label(), QString::fromUtf8("1M tokens · $10.00"));

    // The label outlives the settings it watched.
    settings.controller.reset();
    label.setMessages(messages);
    EXPECT_EQ(label.label(), QString::fromUtf8("101K tokens · ≥ $0.10"));
}

TEST(UsageLabel, CutsTheTextOnOneLineWhenNarrow) {
    Settings settings;
    settings.setPrice("house", {2.0, 10.0, std::nullopt});
    UsageLabel label(settings.controller.get());
    label.setMessages({usageReply("house", TokenUsage{12000, 345, 0, 0})});
    const int height = label.sizeHint().height();
    EXPECT_FALSE(label.hasHeightForWidth());

    const TabularText text(usageLabelStyle(AppTheme::current()));
    label.resize(70, height);
    const QString shown = label.shownText();
    ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_TRUE(label.label().startsWith(shown.chopped(1)));
    EXPECT_LE(text.width(shown), 70 - 16);
    EXPECT_EQ(label.sizeHint().height(), height);
    EXPECT_LE(label.minimumSizeHint().width(), 70);

    // Drawn within the room on either side, on the one line.
    const QImage image = label.grab().toImage();
    // The corner lies in the free side room, so its colour can stand for the background.
    const QRgb background = image.pixel(0, 0);
    // The start values lie beyond either edge: if nothing was drawn, `right` stays -1 and the
    // assertion below stops the test.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0);
    // Text starts at x = 8 and its room ends before x = 62; the bounds of 7 and 62 leave one pixel
    // on each side for smoothed glyph edges.
    EXPECT_GE(left, 7);
    EXPECT_LE(right, 70 - 8);
}

TEST(UsageLabel, ShowsAModelIdAsWritten) {
    UsageLabel label(nullptr);
    label.setMessages({usageReply("<b>agent</b>", TokenUsage{10, 5, 0, 0})});
    EXPECT_TRUE(tooltipText(label).startsWith("Model: <b>agent</b>\n"));
}

}  // namespace
