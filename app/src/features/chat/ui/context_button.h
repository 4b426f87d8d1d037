#pragma once
// The small ring in a chat's top bar that fills as the chat's context nears the point where its
// earlier messages are summarized (the app's own agent) or the model's context window (an outside
// agent). Its tooltip explains the figures; a click summarizes at once when there is something to
// summarize and the top bar offers it. It keeps no state: every figure is worked out again from
// the messages, the chat's model and agent, and the AI settings whenever one of them changes.

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

#include "agent/external/external_agent.h"
#include "features/chat/message_figures.h"
#include "shared/models/ai_settings.h"
#include "shared/models/message_list.h"

class QVariantAnimation;

namespace pelto::llm {
class AiSettingsController;
}

namespace pelto {

class ChatController;
struct AppColorScheme;
class ChatSetupTexts;

// What one build of the ring shows.
struct ContextMeter {
    std::optional<ExternalAgent> agent;  // none: the app's own agent
    qint64 tokens = 0;
    qint64 limit = 0;  // 0: no limit known, or summarizing is off
    bool summarizable = false;
    double fill = 0;  // 0 to 1
};

// `settings` is none while they load; `model` and `agent` are the selected chat's own.
ContextMeter contextMeterOf(const MessageList &messages, const std::optional<ChatModel> &model,
                            const std::optional<QString> &agent, const std::optional<AiSettings> &settings);
// The same from figures kept between calls, which read only the messages that changed.
ContextMeter contextMeterOf(const MessageFigures &figures, const std::optional<ChatModel> &model,
                            const std::optional<QString> &agent, const std::optional<AiSettings> &settings);
// The tooltip's lines, in order.
QStringList contextMeterLines(const ChatSetupTexts &texts, const QLocale &locale, const ContextMeter &meter,
                              const std::optional<QString> &usageText, bool compacting);
// The ring's colour for a fill: primary, orange from 0.8, the error colour from 0.95.
QColor contextRingColour(const AppColorScheme &scheme, double fill);

class ContextButton : public QAbstractButton {
    Q_OBJECT
public:
    // What the top bar hands the button for the selected chat.
    struct Inputs {
        MessageList messages;
        bool compacting = false;
        // Summarizes the chat now; none while the chat is busy.
        std::function<void()> onCompact;
    };

    // Both are watched: the chat state for the selected chat's model and agent, the settings for
    // the threshold. `settings` may be null, which counts as settings still loading.
    ContextButton(ChatController &chats, llm::AiSettingsController *settings, QWidget *parent = nullptr);

    void setInputs(Inputs inputs);
    const ContextMeter &meter() const { return meter_; }
    // The tooltip's text as plain lines.
    QString tooltipText() const { return lines_.join(u'\n'); }
    bool spinning() const;
    QColor ringColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void chatChanged();

    ChatController &chats_;
    QPointer<llm::AiSettingsController> settings_;
    Inputs inputs_;
    // What the last build read from the chat state, so a streamed token does not rebuild the ring.
    std::optional<ChatModel> model_;
    std::optional<QString> agent_;
    MessageFigures figures_;
    ContextMeter meter_;
    QStringList lines_;
    QVariantAnimation *turn_;
};

}  // namespace pelto
