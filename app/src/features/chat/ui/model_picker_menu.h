#pragma once
// The model picker's menu: its entries as plain data, built from what the picker reads, and the
// menu that shows them. An entry may end with a check mark or, on a submenu's title, with the value
// chosen there in small muted text; section headers and notes are text, not entries.

#include <QMenu>
#include <functional>
#include <optional>
#include <vector>

#include "features/chat/ui/model_picker.h"
#include "features/project/project_models.h"

namespace pelto {

struct ModelPickerEntry {
    enum class Kind { item, header, divider, submenu, note };

    Kind kind = Kind::item;
    QString key;  // the entry's element key (its action's object name)
    QString text;
    QString detail;  // a second, smaller line; empty for none
    char16_t icon = 0;
    bool checked = false;
    bool enabled = true;
    QString tooltip;
    QString trailing;  // a submenu's chosen value
    int maxWidth = 0;  // the text is cut with an ellipsis at this width; 0: not cut
    int trailingMaxWidth = 0;
    std::vector<ModelPickerEntry> children;
    std::function<void()> action;
};

struct ModelPickerActions {
    std::function<void(AiProvider, QString)> pick;
    std::function<void(std::optional<ExternalAgent>)> pickAgent;
    std::function<void(AiProvider)> addKey;
    std::function<void(ExternalAgent)> useFound;
    std::function<void(ThinkingLevel)> setThinking;
    std::function<void(std::optional<ModelChoice>)> chooseProjectModel;
    std::function<void()> moreModels;
};

// The menu, top to bottom: the agent section, then the own agent's providers, thinking, project
// model and more models, or an outside agent's note.
std::vector<ModelPickerEntry> modelPickerEntries(const ChatSetupTexts &texts, const ModelPickerView &view,
                                                 const ProjectModels &projectModels, const ModelPickerActions &actions);

class ModelPickerMenu : public QMenu {
    Q_OBJECT
public:
    explicit ModelPickerMenu(QWidget *parent = nullptr);

    void setEntries(const std::vector<ModelPickerEntry> &entries);
    // The action of the entry with this element key, in this menu or a submenu; null when none.
    QAction *entry(const QString &key) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void add(QMenu &menu, const ModelPickerEntry &entry);
};

}  // namespace pelto
