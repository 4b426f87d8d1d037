#pragma once
// The one-line usage text under a reply ("12K tokens · $0.42"), with the detail in its tooltip: the
// model of a single reply, the input and output counts, prompt-cache reads and how the cost was
// reached. Costs depend on the prices in the AI settings, so the label watches them and is built
// again whenever they change or its messages are replaced; it keeps no state of its own beyond them.
// Without usage to show it takes no room at all.

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "shared/models/chat_message.h"
#include "shared/models/usage_summary.h"

namespace pelto::llm {
class AiSettingsController;
}

namespace pelto {

class UsageLabel : public QWidget {
    Q_OBJECT
public:
    // `settings` is watched for price changes; without it (no controller, as while the settings
    // load) nothing is priced, so uses without a reported cost count as unpriced.
    explicit UsageLabel(llm::AiSettingsController *settings, QWidget *parent = nullptr);

    void setMessages(std::vector<ChatMessage> messages);
    const std::vector<ChatMessage> &messages() const { return messages_; }

    // The whole label, before it is cut to the width; empty when there is no usage to show.
    QString label() const;
    // The label as drawn in the current width: cut with "…" when it doesn't fit.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    QPointer<llm::AiSettingsController> settings_;
    std::vector<ChatMessage> messages_;
    std::optional<UsageSummary> summary_;
};

}  // namespace pelto
