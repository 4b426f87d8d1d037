#pragma once
// The compact button with a drop-down menu through which the user chooses who answers the chat in
// view: the app's own agent with one of the keyed providers' models and a thinking level, or an
// outside coding agent. The home page makes one picker and hands it to the composer, and keeps the
// picker's menu controller so its shortcut opens and closes the same menu.
//
// The picker holds nothing of its own: the button and the menu are worked out again from the chat
// state, the AI settings, the key table, the project choices and the agents found on this computer
// whenever one of them changes, and every choice goes to a controller at once (pick, pickAgent).

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>
#include <vector>

#include "features/chat/ui/chat_setup_sources.h"
#include "shared/models/chat_model.h"

namespace pelto {

class ChatSetupTexts;
class ModelPickerMenu;

// A model's name without its provider's prefix ("Claude Sonnet 5.5" reads "Sonnet 5.5"), unless the
// user named the model.
QString shortLabelOf(const AiSettings &settings, AiProvider provider, const QString &modelId);
QString thinkingLevelLabel(const ChatSetupTexts &texts, ThinkingLevel level);

// Opens and closes the picker's menu; the home page's shortcut and the button share it.
class ModelPickerMenuController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isOpen() const { return open_; }
    void open() { emit requested(true); }
    void close() { emit requested(false); }
    void toggle() { emit requested(!open_); }
    // The picker reports its menu's state.
    void setOpen(bool open);

signals:
    void requested(bool open);
    void openChanged(bool open);

private:
    bool open_ = false;
};

// The picker's button text: the main parts joined by " · " on one line, cut with an ellipsis when
// too long, then " · " and the detail parts, which are never cut.
class ModelPickerLabel : public QWidget {
    Q_OBJECT
public:
    explicit ModelPickerLabel(QWidget *parent = nullptr);

    void setParts(QStringList main, QStringList detail);
    // Every part, main then detail, joined by " · ".
    QString label() const;
    // What the current width shows.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString mainText() const;
    QString detailText() const;

    QStringList main_;
    QStringList detail_;
};

// What the picker reads from its sources, worked out again on each change.
struct ModelPickerView {
    std::optional<QString> selectedId;
    bool coordinator = false;  // the selected chat is the agent page's coordinator chat
    std::optional<QString> projectKey;
    std::optional<ChatModel> modelInUse;
    AiSettings settingsInUse;
    std::optional<ExternalAgent> agentInUse;  // none: the app's own agent
    std::optional<QString> agentIdInUse;
    std::vector<ExternalAgent> installed;
    std::vector<AiProvider> keyed;
    std::vector<ExternalAgent> foundOnly;  // only while nothing is keyed
    bool switchable = false;               // a chat is selected and it is no coordinator chat
    bool busy = false;                     // the selected chat is replying, compacting or waiting

    bool operator==(const ModelPickerView &) const = default;
};

// None while the settings are not there.
std::optional<ModelPickerView> modelPickerViewOf(const ChatSetupSources &sources);

class ModelPicker : public QAbstractButton {
    Q_OBJECT
public:
    // `shortcutHint` is the choose-model shortcut's key, shown in the tooltip ("Ctrl+Shift+L").
    ModelPicker(ChatSetupSources sources, ModelPickerMenuController *menu, QString shortcutHint = {},
                QWidget *parent = nullptr);
    ~ModelPicker() override;

    const std::optional<ModelPickerView> &view() const { return view_; }
    ModelPickerLabel *labelView() const { return label_; }
    // The icon the button leads with; 0 for none.
    char16_t leadingIcon() const { return icon_; }
    // The open menu, or null.
    ModelPickerMenu *menu() const;
    bool menuOpen() const;

    // The choices; each completes once the controllers have stored it.
    QCoro::Task<void> pick(AiProvider provider, QString modelId);
    void pickAgent(std::optional<ExternalAgent> agent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void showMenu(bool open);
    void fillMenu();
    void placeLabel();

    ChatSetupSources sources_;
    QPointer<ModelPickerMenuController> controller_;
    QString shortcutHint_;
    std::optional<ModelPickerView> view_;
    ModelPickerLabel *label_;
    char16_t icon_ = 0;
    QPointer<ModelPickerMenu> menu_;
};

}  // namespace pelto
