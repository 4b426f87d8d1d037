/*
 * Shows which model or external agent the selected chat or the draft uses, and lets the user
 * change it from a menu. modelPickerViewOf condenses the chat state, settings, keys, project
 * models and found agents into one comparable value. ModelPicker computes it again whenever a
 * source reports a change, and derives its label, icon, size and menu entries from the stored
 * copy. A choice in the menu writes to the controllers and not to the picker, so its effect comes
 * back through their change signals. ModelPickerMenuController lets other code ask for the menu
 * and learn whether it is open.
 */
#include "features/chat/ui/model_picker.h"

#include <QEnterEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "agent/llm/keys/api_keys_controller.h"
#include "agent/llm/settings/ai_settings_controller.h"
#include "features/chat/chat_controller.h"
#include "features/chat/ui/chat_setup_icons.h"
#include "features/chat/ui/model_picker_menu.h"
#include "features/project/project_models.h"
#include "l10n/chat_setup_texts.h"
#include "shared/core/app_log.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

namespace icons = chat_setup_icons;

constexpr int kPickerHeight = 32;
constexpr int kPickerSides = 10;
constexpr int kPickerIcon = 16;
constexpr int kPickerArrow = 14;
constexpr int kPickerGap = 6;

const QString kPartSeparator = QStringLiteral(" · ");

// Asked of the theme each time, so that measuring and painting agree on the font.
QFont pickerFont() { return AppTheme::current().text(TextRole::labelLarge).font; }

// A stored choice that could not be saved is logged; the picker shows what the controllers hold.
QCoro::Task<void> logged(QCoro::Task<void> saving, QString what) {
    // Both arguments are taken by value and so live in the coroutine while it waits. A
    // std::exception ends here, which means that a caller awaiting this carries on after a failed
    // save.
    try {
        co_await std::move(saving);
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Couldn't save ") + what + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
}

}  // namespace

// Drops the provider's name where it only repeats itself: with the short label "Acme", "Acme
// Large" becomes "Large". The space is part of the prefix, so "Acmelike" stays whole. A model with
// an entry in modelNames keeps its label as it is.
QString shortLabelOf(const AiSettings &settings, AiProvider provider, const QString &modelId) {
    const QString label = settings.modelLabel(provider, modelId);
    const QString prefix = providerInfo(provider).shortLabel + u' ';
    if (label.startsWith(prefix) && !settings.modelNames.contains(modelId))
        return label.mid(prefix.size());
    return label;
}

QString thinkingLevelLabel(const ChatSetupTexts &texts, ThinkingLevel level) { return texts.thinkingLevel(level); }

// Closing is reported both when the menu hides and when the picker is destroyed; the comparison
// keeps the second report from emitting again. The state is stored first, so a slot that reads it
// sees the new value.
void ModelPickerMenuController::setOpen(bool open) {
    if (open == open_)
        return;
    open_ = open;
    emit openChanged(open);
}

// ---- The label

ModelPickerLabel::ModelPickerLabel(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Pointer events go through to the ModelPicker underneath, which handles hover and clicks for
    // its whole area.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ModelPickerLabel::setParts(QStringList main, QStringList detail) {
    if (main == main_ && detail == detail_)
        return;
    main_ = std::move(main);
    detail_ = std::move(detail);
    setAccessibleName(label());
    // Both size hints depend on the text, so a layout has to ask for them again.
    updateGeometry();
    update();
}

QString ModelPickerLabel::mainText() const { return main_.join(kPartSeparator); }

// The separator comes first, so that main and detail texts can be drawn side by side and still
// read as label() does: "Large" and " · High" give "Large · High". Without details there is no
// separator left hanging.
QString ModelPickerLabel::detailText() const {
    return detail_.isEmpty() ? QString() : kPartSeparator + detail_.join(kPartSeparator);
}

QString ModelPickerLabel::label() const { return (main_ + detail_).join(kPartSeparator); }

QString ModelPickerLabel::shownText() const {
    const QFontMetricsF metrics(pickerFont());
    // The details are served first and the main text gets the rest: at a width of 200 with details
    // of 60 it has 140. When the details alone are wider than the label, the room is held at 0.
    // paintEvent divides the width in the same way.
    const qreal room = width() - metrics.horizontalAdvance(detailText());
    return QFontMetrics(pickerFont()).elidedText(mainText(), Qt::ElideRight, int(std::max<qreal>(0, room))) +
           detailText();
}

QSize ModelPickerLabel::sizeHint() const {
    const QFontMetricsF metrics(pickerFont());
    // The extra pixel prevents an ellipsis at exactly this size, since the room for the main text
    // is rounded down. Parts of 80.4 and 40.3 give 121 + 1 = 122, leaving 81.7, cut to 81, for the
    // main text; with 121 it would be 80, too little for 80.4.
    return {int(std::ceil(metrics.horizontalAdvance(mainText() + detailText()))) + 1, int(std::ceil(metrics.height()))};
}

QSize ModelPickerLabel::minimumSizeHint() const {
    // The details stay whole; the main parts may shrink to an ellipsis.
    const QFontMetricsF metrics(pickerFont());
    const qreal least = metrics.horizontalAdvance(detailText()) + metrics.horizontalAdvance(QStringLiteral("M…"));
    return {int(std::ceil(least)) + 1, int(std::ceil(metrics.height()))};
}

void ModelPickerLabel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(pickerFont());
    const AppColorScheme &scheme = AppTheme::current().scheme();
    const QFontMetricsF metrics(pickerFont());
    const qreal detailWidth = metrics.horizontalAdvance(detailText());
    const QString main = QFontMetrics(pickerFont())
                             .elidedText(mainText(), Qt::ElideRight, int(std::max<qreal>(0, width() - detailWidth)));
    const qreal mainWidth = metrics.horizontalAdvance(main);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.setPen(isEnabled() ? scheme.onSurface : AppTheme::current().interaction().disabledText);
    // From right to left the main text ends at the right edge and the details stand to its left.
    // With a width of 200, main 80 and details 40, they start at 120 and 80.
    const QRectF mainRect(rtl ? width() - mainWidth : 0, 0, mainWidth, height());
    p.drawText(mainRect, Qt::AlignVCenter | Qt::AlignLeading, main);
    if (detail_.isEmpty())
        return;
    p.setPen(scheme.onSurfaceVariant);
    const QRectF detailRect(rtl ? width() - mainWidth - detailWidth : mainWidth, 0, detailWidth, height());
    p.drawText(detailRect, Qt::AlignVCenter | Qt::AlignLeading, detailText());
}

// ---- What the picker reads

std::optional<ModelPickerView> modelPickerViewOf(const ChatSetupSources &sources) {
    // Settings and chats are required; the other sources may be absent. Without a view the picker
    // shrinks to nothing.
    if (!sources.settings || !sources.chats)
        return std::nullopt;
    const ChatState &state = sources.chats->state();
    const AiSettings &settings = sources.settings->settings();
    ModelPickerView view;
    view.selectedId = state.selectedId;
    const ConversationPtr chat = state.selected();
    view.coordinator = chat && chat->coordinator;
    view.projectKey = chat ? projectModelKeyOf(*chat) : projectModelKey(state.draftWorkingDirectory);
    // A selected chat answers for itself, even when it has no model: the project's model is not
    // consulted then. Only a draft falls back, first to its own model and then to the project's.
    if (view.selectedId)
        view.modelInUse = chat ? chat->model : std::nullopt;
    else if (state.draftModel)
        view.modelInUse = state.draftModel;
    else if (sources.projectModels)
        view.modelInUse = sources.projectModels->value().modelFor(view.projectKey);
    view.settingsInUse = settings.usingModel(view.modelInUse);
    view.agentIdInUse = state.agent();
    view.agentInUse = externalAgentFromId(view.agentIdInUse);
    view.installed = installedAgents(sources);
    view.keyed = keyedProviders(sources);
    // Agents that were found but not installed matter only while no provider has a key. With A and
    // B found and A installed, only B is listed.
    if (view.keyed.empty())
        for (const ExternalAgent agent : foundAgents(sources))
            if (std::find(view.installed.begin(), view.installed.end(), agent) == view.installed.end())
                view.foundOnly.push_back(agent);
    // False for a draft and for a coordinator chat. pickAgent uses it to decide between the
    // selected chat and the draft.
    view.switchable = view.selectedId && !view.coordinator;
    view.busy = state.isRunning(view.selectedId);
    return view;
}

// ---- The picker

ModelPicker::ModelPicker(ChatSetupSources sources, ModelPickerMenuController *menu, QString shortcutHint,
                         QWidget *parent)
    : QAbstractButton(parent), sources_(std::move(sources)), controller_(menu), shortcutHint_(std::move(shortcutHint)),
      label_(new ModelPickerLabel(this)) {
    setObjectName(QStringLiteral("modelPicker"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setProperty("focusRadius", 999);
    // The size hint is the upper limit: the picker may be squeezed down to minimumSizeHint, where
    // the label elides, but does not grow into spare room.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { showMenu(!menuOpen()); });
    // Each source is connected only if present, and each connection leads to rebuild, which
    // compares views and so ignores changes that do not concern the picker.
    if (controller_)
        connect(controller_, &ModelPickerMenuController::requested, this, &ModelPicker::showMenu);
    if (sources_.chats)
        connect(sources_.chats, &ChatController::changed, this, &ModelPicker::rebuild);
    if (sources_.settings)
        connect(sources_.settings, &llm::AiSettingsController::changed, this, &ModelPicker::rebuild);
    if (sources_.keys)
        connect(sources_.keys, &llm::ApiKeysController::changed, this, &ModelPicker::rebuild);
    if (sources_.projectModels)
        connect(sources_.projectModels, &ProjectModelsController::changed, this, &ModelPicker::rebuild);
    if (sources_.agents)
        connect(sources_.agents, &FoundExternalAgents::changed, this, &ModelPicker::rebuild);
    startReadingKeys(sources_);
    rebuild();
}

ModelPicker::~ModelPicker() {
    // Otherwise a picker destroyed with its menu open would leave the controller saying that it
    // still is.
    if (controller_)
        controller_->setOpen(false);
}

// The menu object is kept for the next opening, so a hidden one counts as closed and is not handed
// out.
ModelPickerMenu *ModelPicker::menu() const { return menuOpen() ? menu_.data() : nullptr; }

bool ModelPicker::menuOpen() const { return menu_ && menu_->isVisible(); }

void ModelPicker::rebuild() {
    std::optional<ModelPickerView> next = modelPickerViewOf(sources_);
    // Two empty views are equal as well, but must not return here: the first call without the
    // required sources still has to collapse the picker below.
    if (next == view_ && view_)
        return;
    view_ = std::move(next);
    const ChatSetupTexts texts = ChatSetupTexts::current();
    setToolTip(shortcutHint_.isEmpty() ? texts.chooseModel()
                                       : texts.chooseModel() + QStringLiteral(" (") + shortcutHint_ + u')');
    if (!view_) {
        label_->setParts({}, {});
        icon_ = 0;
        // Takes the picker out of the layout without touching its visibility, which stays with the
        // owner. The next view lifts the limit again.
        setMaximumSize(0, 0);
        updateGeometry();
        return;
    }
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const AiSettings &settings = view_->settingsInUse;
    // An external agent is named alone; the model and thinking level in the settings are left out
    // while it is in use.
    if (view_->agentInUse) {
        icon_ = icons::agent;
        label_->setParts({externalAgentLabel(*view_->agentInUse)}, {});
    } else {
        const AiProvider provider = settings.provider;
        const bool thinks = settings.thinking != ThinkingLevel::off;
        icon_ = thinks ? icons::thinking : char16_t(0);
        label_->setParts({shortLabelOf(settings, provider, settings.modelFor(provider))},
                         thinks ? QStringList{thinkingLevelLabel(texts, settings.thinking)} : QStringList{});
    }
    // One node for assistive technology: the thinking icon's name leads when it shows.
    setAccessibleName((icon_ == icons::thinking ? texts.thinking() + QStringLiteral(", ") : QString()) +
                      label_->label());
    updateGeometry();
    // Called directly because the icon can come or go without a resize, which moves the label's
    // start between 10 and 32.
    placeLabel();
    update();
    // Later, not now: a choice in the open menu may be what changed, and its entry is still busy.
    if (menuOpen())
        QTimer::singleShot(0, menu_, [this] {
            // Asked again because the menu may have closed before the timer ran. The menu is also
            // the timer's context object, so destroying it cancels the call.
            if (menuOpen())
                fillMenu();
        });
}

// Serves both the click and the controller's request. Opening does nothing while the menu is
// already open or there is no view to fill it from.
void ModelPicker::showMenu(bool open) {
    if (!open) {
        if (menu_)
            menu_->close();
        return;
    }
    if (menuOpen() || !view_)
        return;
    // An outside agent that has not reported its options yet is started, so that they arrive.
    if (view_->agentInUse && sources_.prepareAgent) {
        // Not awaited, so the menu opens without waiting for the agent. QCoro starts a task at
        // once and lets it run on after its handle is gone, here and in the menu's actions.
        QCoro::Task<bool> starting = sources_.prepareAgent(*view_->agentInUse, true);
        Q_UNUSED(starting);
    }
    if (!menu_) {
        menu_ = new ModelPickerMenu(this);
        // Connected once, with the menu's creation. The signal also covers closings that do not
        // pass through showMenu, such as Escape or a click elsewhere.
        connect(menu_, &QMenu::aboutToHide, this, [this] {
            if (controller_)
                controller_->setOpen(false);
            // The menu is still visible during this signal, but update() only queues the paint,
            // which then finds it closed and drops the open background.
            update();
        });
    }
    fillMenu();
    // popup() returns at once, unlike exec(), so the lines after it run while the menu is open.
    menu_->popup(mapToGlobal(QPoint(0, height() + 4)));
    if (controller_)
        controller_->setOpen(true);
    update();
}

void ModelPicker::fillMenu() {
    if (!menu_ || !view_)
        return;
    // The actions may run after the picker is gone, so they hold a guarded pointer and check it.
    // Through it they read the sources and the view as they are when chosen, not as they were when
    // the menu was filled.
    const QPointer<ModelPicker> self(this);
    ModelPickerActions actions;
    actions.pick = [self](AiProvider provider, QString id) {
        if (!self)
            return;
        QCoro::Task<void> picking = self->pick(provider, std::move(id));
    };
    actions.pickAgent = [self](std::optional<ExternalAgent> agent) {
        if (self)
            self->pickAgent(agent);
    };
    actions.addKey = [self](AiProvider provider) {
        if (!self || !self->sources_.showApiKeyDialog)
            return;
        QCoro::Task<bool> asking = self->sources_.showApiKeyDialog(self, provider);
    };
    actions.useFound = [self](ExternalAgent agent) {
        if (!self)
            return;
        QCoro::Task<void> using_ = useFoundExternalAgent(self->sources_, agent, self);
    };
    actions.setThinking = [self](ThinkingLevel level) {
        if (!self || !self->sources_.settings)
            return;
        QCoro::Task<void> saving =
            logged(self->sources_.settings->setThinking(level), QStringLiteral("the thinking level"));
    };
    actions.chooseProjectModel = [self](std::optional<ModelChoice> choice) {
        if (!self || !self->sources_.projectModels || !self->view_)
            return;
        QCoro::Task<void> saving =
            logged(self->sources_.projectModels->setChoice(self->view_->projectKey, std::move(choice)),
                   QStringLiteral("the project's model"));
    };
    actions.moreModels = [self] {
        if (self && self->sources_.openSettings)
            self->sources_.openSettings(self);
    };
    const ProjectModels projects = sources_.projectModels ? sources_.projectModels->value() : ProjectModels();
    menu_->setEntries(modelPickerEntries(ChatSetupTexts::current(), *view_, projects, actions));
}

QCoro::Task<void> ModelPicker::pick(AiProvider provider, QString modelId) {
    // The view and the controller pointers are copied before anything changes. A setter can lead
    // to rebuild, which replaces view_, and the picker may be destroyed during a wait; nothing
    // after the first co_await reads a member.
    const std::optional<ModelPickerView> view = view_;
    ChatController *chats = sources_.chats;
    llm::AiSettingsController *settings = sources_.settings;
    ProjectModelsController *projects = sources_.projectModels;
    if (!view || !chats)
        co_return;
    const ChatModel model{provider, modelId};
    // A coordinator's choice stays with its chat and touches neither the project nor the general
    // settings.
    if (view->coordinator) {
        chats->setModel(*view->selectedId, model);
        co_return;
    }
    if (!view->projectKey) {
        // Outside a project the choice goes to the general settings. The chat's own model would
        // take precedence over them, so it is cleared first. Provider and model are then saved one
        // after the other, and the model is still saved if storing the provider failed, since
        // logged() ends the error.
        if (const ConversationPtr chat = view->selectedId ? chats->state().conversation(*view->selectedId) : nullptr;
            chat && chat->model)
            chats->setModel(chat->id, std::nullopt);
        if (!settings)
            co_return;
        QCoro::Task<void> choosingProvider = logged(settings->setProvider(provider), QStringLiteral("the provider"));
        co_await choosingProvider;
        QCoro::Task<void> choosingModel = logged(settings->setModel(provider, modelId), QStringLiteral("the model"));
        co_await choosingModel;
        co_return;
    }
    if (view->selectedId)
        chats->setModel(*view->selectedId, model);
    else
        chats->setDraftModel(model);
    // The project's record is also where modelPickerViewOf looks when a draft has no model of its
    // own.
    if (projects) {
        QCoro::Task<void> recording = logged(projects->recordUsed(view->projectKey, ModelChoice::ofModel(model)),
                                             QStringLiteral("the project's model"));
        co_await recording;
    }
}

void ModelPicker::pickAgent(std::optional<ExternalAgent> agent) {
    if (!view_ || !sources_.chats)
        return;
    // Copied first, because the call below can rebuild view_, and prepareAgent must be told about
    // the case that was acted on.
    const bool switchable = view_->switchable;
    const std::optional<QString> id = agent ? std::optional<QString>(externalAgentId(*agent)) : std::nullopt;
    if (switchable)
        sources_.chats->setSelectedAgent(id);
    else
        sources_.chats->setDraftAgent(id);
    if (agent && sources_.prepareAgent) {
        QCoro::Task<bool> starting = sources_.prepareAgent(*agent, switchable);
        Q_UNUSED(starting);
    }
}

QSize ModelPicker::sizeHint() const {
    if (!view_)
        return {0, 0};
    // The arrow's side is two pixels narrower than the other. A label of 100 gives 10 + 100 + 6 +
    // 14 + 8 = 138, and an icon with its gap makes that 160. placeLabel takes off the same
    // amounts, so a change here has to be made there too.
    int width = kPickerSides + label_->sizeHint().width() + kPickerGap + kPickerArrow + kPickerSides - 2;
    if (icon_)
        width += kPickerIcon + kPickerGap;
    return {width, kPickerHeight};
}

QSize ModelPicker::minimumSizeHint() const {
    if (!view_)
        return {0, 0};
    int width = kPickerSides + label_->minimumSizeHint().width() + kPickerGap + kPickerArrow + kPickerSides - 2;
    if (icon_)
        width += kPickerIcon + kPickerGap;
    return {width, kPickerHeight};
}

void ModelPicker::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    placeLabel();
}

void ModelPicker::placeLabel() {
    const int left = kPickerSides + (icon_ ? kPickerIcon + kPickerGap : 0);
    const int right = kPickerSides - 2 + kPickerArrow + kPickerGap;
    const int labelHeight = label_->sizeHint().height();
    QRect box(left, (height() - labelHeight) / 2, std::max(0, width() - left - right), labelHeight);
    // Mirrors the box so that the arrow's margin falls on the left. At a width of 160 with an
    // icon, the box covers 32 to 131 and moves to 160 - 131 - 1 = 28.
    if (layoutDirection() == Qt::RightToLeft)
        box.moveLeft(width() - box.right() - 1);
    label_->setGeometry(box);
}

void ModelPicker::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // The view holds no translated text and would compare equal, so rebuild would keep the old
        // language; clearing it forces the labels to be made again.
        view_.reset();
        rebuild();
    }
    QAbstractButton::changeEvent(event);
}

void ModelPicker::paintEvent(QPaintEvent *) {
    if (!view_)
        return;
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The open menu's background wins over hover and press, and the focus tint goes on top of
    // either. The label is a child widget and paints itself.
    if (menuOpen())
        AppTheme::paintContinuous(p, shape, 999, scheme.surfaceContainerHighest);
    else if (underMouse() || isDown())
        AppTheme::paintContinuous(p, shape, 999, isDown() ? theme.interaction().highlight : theme.interaction().hover);
    if (hasFocus())
        AppTheme::paintContinuous(p, shape, 999, theme.interaction().focus);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Takes a position measured from the left and mirrors it for right-to-left: at a width of 160,
    // the icon at 10 with size 16 lands at 134.
    const auto at = [this, rtl](qreal left, qreal size) { return rtl ? width() - left - size : left; };
    const QColor ink = scheme.onSurfaceVariant;
    if (icon_)
        AppIcons::paint(p,
                        QRectF(at(kPickerSides, kPickerIcon), (height() - kPickerIcon) / 2.0, kPickerIcon, kPickerIcon),
                        icon_, ink);
    const qreal arrowLeft = width() - (kPickerSides - 2) - kPickerArrow;
    AppIcons::paint(p, QRectF(at(arrowLeft, kPickerArrow), (height() - kPickerArrow) / 2.0, kPickerArrow, kPickerArrow),
                    icons::arrow, ink);
}

}  // namespace pelto
