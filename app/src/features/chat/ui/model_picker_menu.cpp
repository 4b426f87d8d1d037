/*
 * Turns the picker's view into a list of plain entries, then turns that list into a native menu.
 * modelPickerEntries decides what is offered, checked and disabled, and wraps the caller's
 * callbacks in the entries' actions; ModelPickerMenu::setEntries throws the old content away and
 * builds a QAction for each entry, recursing into submenus. Check marks and trailing values travel
 * as dynamic properties on those actions: add keeps blank room for them at the end of the text,
 * and paintEvent draws them there after Qt has painted the row. The room and the drawing therefore
 * have to agree on fonts and sizes.
 */
#include "features/chat/ui/model_picker_menu.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <cmath>

#include "features/chat/ui/chat_setup_icons.h"
#include "features/project/project_model_menu.h"
#include "l10n/chat_setup_texts.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

namespace icons = chat_setup_icons;

// Used by the header, the note and paintEvent alike; if the style sheet's padding changes and this
// does not, the check marks and trailing values shift away from the row's edge.
constexpr int kPickerItemPadding = 10;  // the menu item's side padding of the app's style sheet
// Side of the square check mark. It sets both the blank room add keeps and the rectangle
// paintEvent fills.
constexpr int kPickerCheck = 16;
// Where an entry's text starts in its row, after the icon column the app's style sheet keeps.
constexpr int kPickerTextStart = 29;
// Keeps the trailing value clear of the arrow, which Qt draws itself.
constexpr int kPickerArrowRoom = 22;  // what a submenu's arrow takes at the item's end
constexpr int kPickerNoteWidth = 260;
constexpr int kPickerModelWidth = 220;
constexpr int kPickerProjectWidth = 140;

// Names of the action properties that add writes and paintEvent reads. The test support looks them
// up by the same literal strings, so a rename has to be made there too.
const char kCheckProperty[] = "pickerCheck";
const char kTrailingProperty[] = "pickerTrailing";

// One source for the trailing value's font: add measures and cuts the text with it, paintEvent
// draws with it. With two different fonts the text could outgrow its room.
QFont pickerTrailingFont() { return AppTheme::current().text(TextRole::bodySmall).font; }

ModelPickerEntry divider() {
    ModelPickerEntry entry;
    entry.kind = ModelPickerEntry::Kind::divider;
    return entry;
}

ModelPickerEntry header(const QString &text) {
    ModelPickerEntry entry;
    entry.kind = ModelPickerEntry::Kind::header;
    entry.text = text;
    return entry;
}

// Fills what a clickable entry needs and leaves the rest at its defaults, enabled and unchecked
// with no width limit; callers set those fields afterwards.
ModelPickerEntry item(QString key, QString text, char16_t icon, std::function<void()> action) {
    ModelPickerEntry entry;
    entry.key = std::move(key);
    entry.text = std::move(text);
    entry.icon = icon;
    entry.action = std::move(action);
    return entry;
}

// Spaces as wide as `width` in the menu's font: the room the menu keeps at an entry's end for what
// the menu draws there itself.
QString roomFor(const QFont &font, qreal width) {
    // Rounds up and adds one spare space, so the room is never narrower than asked: a width of 16
    // with a space of 4 gives 4 + 1 = 5 spaces. The lower bound of 1 keeps a font that reports a
    // zero-width space from causing a division by zero.
    const qreal space = std::max<qreal>(1, QFontMetricsF(font).horizontalAdvance(u' '));
    return QString(int(std::ceil(width / space)) + 1, u' ');
}

// A section's name: small semibold muted text, not an entry.
class PickerMenuHeader : public QWidget {
public:
    // The text is painted by hand, so without an accessible name a screen reader would have
    // nothing to read here.
    PickerMenuHeader(const QString &text, QWidget *parent) : QWidget(parent), text_(text) { setAccessibleName(text); }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // The width holds the text plus 29 before and 10 after it, the same insets paintEvent
        // uses, so the text fits without being cut.
        return {metrics.horizontalAdvance(text_) + kPickerTextStart + kPickerItemPadding, metrics.height() + 12};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(AppTheme::current().scheme().onSurfaceVariant);
        // In line with the entries' text, which starts after the icon column.
        p.drawText(rect().adjusted(kPickerTextStart, 4, -kPickerItemPadding, 0), Qt::AlignLeading | Qt::AlignVCenter,
                   text_);
    }

private:
    // Hides QWidget::font() so that sizeHint and paintEvent both ask the theme at the moment of
    // use and measure and draw with the same font.
    static QFont font() {
        QFont font = AppTheme::current().text(TextRole::labelMedium).font;
        font.setWeight(QFont::Weight(AppTheme::textWeight(QFont::DemiBold, font.pixelSize())));
        return font;
    }

    QString text_;
};

QWidget *noteWidget(const QString &text, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    // With the fixed label width the box comes to 29 + 260 + 14 = 303 pixels.
    layout->setContentsMargins(kPickerTextStart, 6, kPickerItemPadding + 4, 8);
    auto *label = new QLabel(text, box);
    label->setWordWrap(true);
    // A word-wrapping label has no single natural width; fixing it settles where the lines break
    // and so how tall the note is.
    label->setFixedWidth(kPickerNoteWidth);
    label->setFont(AppTheme::current().text(TextRole::bodySmall).font);
    QPalette palette = label->palette();
    // Set without a colour group, which covers all groups, so the muted colour also holds when the
    // label is disabled along with its action.
    palette.setColor(QPalette::WindowText, AppTheme::current().scheme().onSurfaceVariant);
    label->setPalette(palette);
    layout->addWidget(label);
    return box;
}

}  // namespace

// Reads only its arguments and touches no widget, so the result can be checked as data. The
// callbacks are copied into the entries and may be empty: the entry is still listed, and choosing
// it then does nothing.
std::vector<ModelPickerEntry> modelPickerEntries(const ChatSetupTexts &texts, const ModelPickerView &view,
                                                 const ProjectModels &projectModels,
                                                 const ModelPickerActions &actions) {
    std::vector<ModelPickerEntry> entries;
    const AiSettings &settings = view.settingsInUse;

    // A. Who answers.
    const bool agentInstalled = view.agentInUse && std::find(view.installed.begin(), view.installed.end(),
                                                             *view.agentInUse) != view.installed.end();
    // An agent in use that is no longer among the installed ones is still listed, at the end, so
    // the section always has a checked entry. With X installed and Y in use the list reads own
    // agent, X, Y, with Y checked. With none installed and none in use the whole section is left
    // out.
    if (!view.installed.empty() || view.agentInUse) {
        entries.push_back(header(texts.agentHeader()));
        std::vector<std::optional<ExternalAgent>> agents{std::nullopt};
        agents.insert(agents.end(), view.installed.begin(), view.installed.end());
        if (view.agentInUse && !agentInstalled)
            agents.push_back(view.agentInUse);
        for (const std::optional<ExternalAgent> &agent : agents) {
            const QString label = agent ? externalAgentLabel(*agent) : texts.builtInAgent();
            ModelPickerEntry entry =
                item(QStringLiteral("agent-picker-") + (agent ? externalAgentId(*agent) : QStringLiteral("pelto")),
                     label, agent ? icons::agent : icons::model, [pick = actions.pickAgent, agent] {
                         if (pick)
                             pick(agent);
                     });
            // An empty optional stands for the app's own agent, and two empty optionals compare
            // equal, so the own agent is checked when no outside one is in use.
            const bool inUse = agent == view.agentInUse;
            entry.checked = inUse;
            // Only a real switch in a selected chat gets a tooltip, and it is blocked while that
            // chat is busy. The agent already in use stays enabled.
            if (view.switchable && !inUse) {
                entry.tooltip = view.busy ? texts.switchAfterReply() : texts.switchFromNextMessage(label);
                entry.enabled = !view.busy;
            }
            entries.push_back(std::move(entry));
        }
        entries.push_back(divider());
    }

    // C. An outside agent brings its own models; its options come with it once it reports them.
    if (view.agentInUse) {
        // Returning here leaves out models, thinking, project model and more models: with an
        // outside agent in use the menu ends with this note.
        ModelPickerEntry note;
        note.kind = ModelPickerEntry::Kind::note;
        note.text = texts.agentOwnAccount(externalAgentLabel(*view.agentInUse));
        entries.push_back(std::move(note));
        return entries;
    }

    // B. The app's own agent: a group per keyed provider.
    bool first = true;
    for (const AiProvider provider : view.keyed) {
        // Dividers go between groups only; the agent section, when there is one, has already ended
        // with its own.
        if (!first)
            entries.push_back(divider());
        first = false;
        entries.push_back(header(providerInfo(provider).label));
        for (const QString &id : settings.pickerModelsFor(provider)) {
            // The key carries the provider as well as the model id, so the same id under two
            // providers still gives two distinct keys for entry() to find.
            ModelPickerEntry entry = item(QStringLiteral("model-picker-") + aiProviderName(provider) + u'-' + id,
                                          settings.modelLabel(provider, id), 0, [pick = actions.pick, provider, id] {
                                              if (pick)
                                                  pick(provider, id);
                                          });
            entry.maxWidth = kPickerModelWidth;
            // Each provider has a model of its own from modelFor, so comparing the id alone could
            // put a check mark in several groups; the provider has to match too.
            entry.checked = provider == settings.provider && id == settings.modelFor(provider);
            entries.push_back(std::move(entry));
        }
    }
    // With nothing keyed there are no models to list, so the menu offers to set up the provider
    // named in the settings. Outside agents found on the computer are offered beside it only when
    // the view is not switchable.
    if (view.keyed.empty()) {
        const AiProvider provider = settings.provider;
        const QString label = providerInfo(provider).label;
        entries.push_back(item(QStringLiteral("model-picker-add-key"),
                               isKeylessProvider(provider) ? texts.setUpProvider(label) : texts.addProviderKey(label),
                               icons::key, [add = actions.addKey, provider] {
                                   if (add)
                                       add(provider);
                               }));
        if (!view.switchable)
            for (const ExternalAgent agent : view.foundOnly)
                entries.push_back(item(QStringLiteral("model-picker-use-") + externalAgentId(agent),
                                       texts.useAgent(externalAgentLabel(agent)), icons::agent,
                                       [use = actions.useFound, agent] {
                                           if (use)
                                               use(agent);
                                       }));
    }
    entries.push_back(divider());

    ModelPickerEntry thinking;
    thinking.kind = ModelPickerEntry::Kind::submenu;
    thinking.key = QStringLiteral("model-picker-thinking");
    thinking.text = texts.thinking();
    thinking.icon = icons::thinking;
    thinking.tooltip = texts.thinkingTooltip();
    // Shows the current level on the closed submenu's title; the same value decides which child is
    // checked below.
    thinking.trailing = thinkingLevelLabel(texts, settings.thinking);
    for (const ThinkingLevel level : {ThinkingLevel::off, ThinkingLevel::low, ThinkingLevel::medium,
                                      ThinkingLevel::high, ThinkingLevel::xhigh, ThinkingLevel::max}) {
        ModelPickerEntry entry = item(QStringLiteral("model-picker-thinking-") + thinkingLevelName(level),
                                      thinkingLevelLabel(texts, level), 0, [set = actions.setThinking, level] {
                                          if (set)
                                              set(level);
                                      });
        entry.checked = level == settings.thinking;
        thinking.children.push_back(std::move(entry));
    }
    entries.push_back(std::move(thinking));

    // Left out altogether when the view has no project key. Otherwise the project feature supplies
    // the children, and they are translated here into this menu's own entry type.
    if (view.projectKey) {
        ProjectModelMenuContext context;
        context.models = projectModels;
        context.settings = settings;
        context.setUpProviders = QList<AiProvider>(view.keyed.begin(), view.keyed.end());
        context.traditionalChinese = texts.chinese();
        ModelPickerEntry project;
        project.kind = ModelPickerEntry::Kind::submenu;
        project.key = QStringLiteral("project-model-menu");
        project.text = texts.projectModel();
        project.icon = icons::project;
        project.trailing = projectModelLabel(context, view.projectKey);
        project.trailingMaxWidth = kPickerProjectWidth;
        for (const ProjectModelMenuEntry &child : projectModelMenuChildren(context, view.projectKey)) {
            ModelPickerEntry entry;
            // Whatever is neither a divider nor a header becomes a clickable item.
            entry.kind = child.kind == ProjectModelMenuEntry::Kind::divider  ? ModelPickerEntry::Kind::divider
                         : child.kind == ProjectModelMenuEntry::Kind::header ? ModelPickerEntry::Kind::header
                                                                             : ModelPickerEntry::Kind::item;
            entry.key = child.key;
            entry.text = child.text;
            entry.detail = child.detail;
            entry.checked = child.checked;
            entry.maxWidth = child.maxWidth;
            // Copies the choice, since the action runs long after the loop's child has gone.
            entry.action = [choose = actions.chooseProjectModel, choice = child.choice] {
                if (choose)
                    choose(choice);
            };
            project.children.push_back(std::move(entry));
        }
        entries.push_back(std::move(project));
    }

    ModelPickerEntry more =
        item(QStringLiteral("model-picker-more"), texts.moreModels(), icons::more, [open = actions.moreModels] {
            if (open)
                open();
        });
    entries.push_back(std::move(more));
    return entries;
}

ModelPickerMenu::ModelPickerMenu(QWidget *parent) : QMenu(parent) {
    // QMenu shows no action tooltips by default; without this the switching hints and the thinking
    // tooltip would never appear.
    setToolTipsVisible(true);
    setObjectName(QStringLiteral("modelPickerMenu"));
}

// Replaces the whole content. clear() does not delete submenus, which are child widgets of this
// menu, so they are removed separately or they would pile up with each refill. Direct children are
// enough, as a submenu takes its own children with it.
void ModelPickerMenu::setEntries(const std::vector<ModelPickerEntry> &entries) {
    clear();
    for (QMenu *child : findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        child->deleteLater();
    for (const ModelPickerEntry &entry : entries)
        add(*this, entry);
}

QAction *ModelPickerMenu::entry(const QString &key) const {
    // The search is recursive, and submenus are children of this menu, so entries inside a submenu
    // are found without opening it.
    for (QAction *action : findChildren<QAction *>())
        if (action->objectName() == key)
            return action;
    return nullptr;
}

// Appends one entry to the given menu, which during recursion is a submenu and not this object.
// Widths are measured in that menu's font.
void ModelPickerMenu::add(QMenu &menu, const ModelPickerEntry &entry) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    const QFontMetrics metrics(menu.font());
    // Used for items and submenu titles; headers and notes below take the full text whatever their
    // maxWidth.
    QString text = entry.maxWidth > 0 ? metrics.elidedText(entry.text, Qt::ElideRight, entry.maxWidth) : entry.text;
    switch (entry.kind) {
    case ModelPickerEntry::Kind::divider:
        menu.addSeparator();
        return;
    case ModelPickerEntry::Kind::header:
    case ModelPickerEntry::Kind::note: {
        auto *action = new QWidgetAction(&menu);
        // The row shows the widget, not this text, but the text lets code that walks the actions
        // read the header or note, as the tests' menuLines does.
        action->setText(entry.text);
        action->setDefaultWidget(entry.kind == ModelPickerEntry::Kind::header
                                     ? static_cast<QWidget *>(new PickerMenuHeader(entry.text, &menu))
                                     : noteWidget(entry.text, &menu));
        // Keeps headers and notes from being chosen like entries.
        action->setEnabled(false);
        menu.addAction(action);
        return;
    }
    case ModelPickerEntry::Kind::submenu: {
        // Has to be a ModelPickerMenu and not a plain QMenu, because its paintEvent draws the
        // check marks of the submenu's entries.
        auto *child = new ModelPickerMenu(&menu);
        const QString trailing =
            entry.trailingMaxWidth > 0
                ? QFontMetrics(pickerTrailingFont()).elidedText(entry.trailing, Qt::ElideRight, entry.trailingMaxWidth)
                : entry.trailing;
        const qreal room = QFontMetricsF(pickerTrailingFont()).horizontalAdvance(trailing);
        // Text after a tab goes into the menu's shortcut column, so the blanks widen the row at
        // its end. The value is measured in its own font and the blanks in the menu's: 45.5 pixels
        // with a space of 4 gives 12 + 1 = 13 blanks.
        child->setTitle(text + u'\t' + roomFor(menu.font(), room));
        if (entry.icon)
            child->setIcon(AppIcons::icon(entry.icon, scheme.onSurfaceVariant, 18));
        QAction *action = child->menuAction();
        // The key, tooltip and value belong on the submenu's title action, since that is the row
        // the parent menu lays out and paints.
        action->setObjectName(entry.key);
        action->setToolTip(entry.tooltip);
        action->setProperty(kTrailingProperty, trailing);
        for (const ModelPickerEntry &grandchild : entry.children)
            add(*child, grandchild);
        menu.addMenu(child);
        return;
    }
    case ModelPickerEntry::Kind::item:
        break;
    }
    // The detail is a second line of the same action text, cut on its own at the same width, and
    // has to come before the tab that starts the blank room.
    if (!entry.detail.isEmpty())
        text += u'\n' +
                (entry.maxWidth > 0 ? metrics.elidedText(entry.detail, Qt::ElideRight, entry.maxWidth) : entry.detail);
    auto *action = new QAction(text + u'\t' + roomFor(menu.font(), kPickerCheck), &menu);
    action->setObjectName(entry.key);
    if (entry.icon)
        action->setIcon(AppIcons::icon(entry.icon, scheme.onSurfaceVariant, 18));
    // Shows the icon even if the application is set to hide icons in menus.
    action->setIconVisibleInMenu(true);
    action->setEnabled(entry.enabled);
    action->setToolTip(entry.tooltip.isEmpty() ? QString() : entry.tooltip);
    // A property instead of a checkable action: Qt then neither draws its own indicator nor flips
    // the state on a click. The mark changes when the entries are built again.
    action->setProperty(kCheckProperty, entry.checked);
    if (entry.action)
        connect(action, &QAction::triggered, &menu, [run = entry.action] { run(); });
    menu.addAction(action);
}

void ModelPickerMenu::paintEvent(QPaintEvent *event) {
    // Comes first, so that the marks and values land on top of the finished rows, highlight
    // included.
    QMenu::paintEvent(event);
    const AppColorScheme &scheme = AppTheme::current().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (QAction *action : actions()) {
        const QRect box = actionGeometry(action);
        // Skips rows without a place on screen and rows outside the area being repainted.
        if (box.isEmpty() || !event->rect().intersects(box))
            continue;
        if (action->property(kCheckProperty).toBool()) {
            // The mark sits at the row's trailing end: for a box from 0 to 239 it starts at 239 -
            // 10 - 16 = 213, or at 10 when the layout runs right to left.
            const qreal x = rtl ? box.left() + kPickerItemPadding : box.right() - kPickerItemPadding - kPickerCheck;
            const QColor ink = action->isEnabled() ? scheme.onSurface : AppTheme::current().interaction().disabledText;
            // QRect::center() gives whole pixels, so half a pixel is added: a row 31 high starting
            // at 0 has its centre at 15, and the mark spans 7.5 to 23.5.
            AppIcons::paint(p, QRectF(x, box.center().y() - kPickerCheck / 2.0 + 0.5, kPickerCheck, kPickerCheck),
                            icons::check, ink);
        }
        const QString trailing = action->property(kTrailingProperty).toString();
        if (!trailing.isEmpty()) {
            p.setFont(pickerTrailingFont());
            p.setPen(scheme.onSurfaceVariant);
            // Leaves 10 free at the start and 10 + 22 at the end for the arrow. In a right-to-left
            // layout the arrow is at the left, so the same rectangle moves 22 to the right.
            const QRect room = box.adjusted(kPickerItemPadding, 0, -kPickerItemPadding - kPickerArrowRoom, 0);
            p.drawText(rtl ? room.translated(kPickerArrowRoom, 0) : room,
                       (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, trailing);
        }
    }
}

}  // namespace pelto
