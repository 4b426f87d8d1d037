#pragma once
// The history of the selected chat's restore points: every point to which the files its agent
// changed can be put back, newest first, under a "Now" row, each with what changed after it and
// whether the disk is already as it was there. Restoring itself is the page's: the panel only says
// which point, through its actions. It watches the chat state for the selected chat alone and
// builds its list again only when that chat's finished messages change.

#include <QWidget>
#include <functional>
#include <optional>

#include "shared/models/message_list.h"

class QStackedLayout;

namespace pelto {

class ChatController;
class ContentUnavailable;
class HistoryList;
class IconButton;

struct HistoryPanelActions {
    // Both receive the chat, the point's message index and its round (0: before the message).
    std::function<void(const QString &chatId, qsizetype messageIndex, qint64 round)> onRestore;
    std::function<void(const QString &chatId, qsizetype messageIndex, qint64 round)> onShow;
    std::function<void()> onClose;
    // The history shortcut's label, after "Close" in the close button's tooltip; empty: none.
    QString shortcutLabel;
};

class HistoryPanel : public QWidget {
    Q_OBJECT
public:
    // In the inspector, whose tab bar is the header; as a side panel or a page, a header of its own.
    enum class Placement { inspector, sidePanel };

    HistoryPanel(ChatController &chats, HistoryPanelActions actions, Placement placement = Placement::inspector,
                 QWidget *parent = nullptr);
    ~HistoryPanel() override;

    HistoryList *list() const { return list_; }
    bool showsEmptyState() const;
    IconButton *closeButton() const { return close_; }

private:
    void follow();

    ChatController &chats_;
    HistoryPanelActions actions_;
    QStackedLayout *stack_;
    ContentUnavailable *empty_;
    HistoryList *list_;
    IconButton *close_ = nullptr;
    // What the list was last built from.
    std::optional<QString> id_;
    MessageList messages_;
    bool busy_ = false;
    std::optional<QString> folder_;
    bool built_ = false;
};

}  // namespace pelto
