#pragma once
// A labelled rule across the transcript column: the day a message starts, the model a reply switched
// to, or the place where a summary stands for the messages above. A divider with an action draws
// its label as a small text button.

#include <QDateTime>
#include <functional>
#include <memory>

#include "features/chat/ui/transcript/button_row_element.h"
#include "shared/models/context_summary.h"

namespace pelto {

class DividerElement : public ButtonRowElement {
public:
    DividerElement(QString label, int spaceAbove, int spaceBelow, char16_t glyph = 0,
                   std::function<void()> action = nullptr);

    const QString &label() const { return button_.label; }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;

protected:
    std::vector<PaintedButton *> buttons() override { return {&button_}; }

private:
    PaintedButton button_;
    int spaceAbove_;
    int spaceBelow_;
    int width_ = 0;
};

// The day divider above a day's first message.
std::unique_ptr<DividerElement> messageDayDivider(const QDateTime &day);
// "Switched to {model}", with the model's label from the AI settings.
std::unique_ptr<DividerElement> modelSwitchDivider(const QString &modelLabel);
// "Earlier messages summarized"; its button opens the summary in a dialog over `context`'s window.
std::unique_ptr<DividerElement> contextSummaryDivider(const ContextSummary &summary,
                                                      std::function<void(const ContextSummary &)> open);

}  // namespace pelto
