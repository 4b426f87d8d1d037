/*
 * Shows a card of numbered steps for getting a chat going: choose a folder, describe a task and,
 * where it applies, set up the model's provider. SetupSteps listens to its sources and answers a
 * change by working out the whole card again in rebuild, which hands each step a Look. A SetupStep
 * spreads that Look over its marker, title, detail and button, and moves the button by width.
 * Clicks go to the sources or the suggest callback. Chips and agent blocks are kept between
 * rebuilds until what they depend on changes.
 */
#include "features/chat/ui/setup_steps.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "agent/llm/keys/api_keys_controller.h"
#include "agent/llm/settings/ai_settings_controller.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_folders.h"
#include "l10n/chat_setup_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/centred_flow_layout.h"

namespace pelto {

namespace {

constexpr int kStepsCardRadius = 16;
constexpr int kStepsCardPadding = 16;
constexpr int kStepsMarkerColumn = 28;
constexpr int kStepsMarkerGap = 12;
constexpr int kStepsDividerInset = kStepsCardPadding + kStepsMarkerColumn + kStepsMarkerGap;  // 56
constexpr int kStepsCircle = 24;
constexpr int kStepsFadeMs = 160;
constexpr int kStepsDetailLinesBeside = 4;
constexpr std::size_t kStepsAgentsOffered = 3;
constexpr int kStepsChipHeight = 32;
constexpr int kStepsChipIcon = 16;

QColor stepsSuccessColour(const AppColorScheme &scheme) {
    return scheme.dark ? QColor(0x3F, 0xB9, 0x50) : QColor(0x1A, 0x7F, 0x37);
}

QFont stepsChipFont() { return AppTheme::current().text(TextRole::labelLarge).font; }

}  // namespace

// ---- The suggestion pill

SuggestionChip::SuggestionChip(QString label, std::function<void()> action, char16_t icon, QString tooltip,
                               QWidget *parent)
    : QAbstractButton(parent), icon_(icon) {
    setText(label);
    setAccessibleName(label);
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setProperty("focusRadius", 999);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [run = std::move(action)] { run(); });
}

// The widths here must match the offsets used in painting. A label 80 wide takes 14 + 80 + 14 =
// 108, and with an icon 16 + 6 more, so 130. The advance is rounded up so that a fraction of a
// pixel is not lost.
QSize SuggestionChip::sizeHint() const {
    const int advance = int(std::ceil(QFontMetricsF(stepsChipFont()).horizontalAdvance(text())));
    return {14 + (icon_ ? kStepsChipIcon + 6 : 0) + advance + 14, kStepsChipHeight};
}

void SuggestionChip::paintEvent(QPaintEvent *) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Qt::transparent;
    // Pressed wins over hovered, since the pointer is normally over a chip that is held down.
    if (isDown())
        fill = theme.interaction().highlight;
    else if (underMouse())
        fill = theme.interaction().hover;
    AppTheme::paintContinuous(p, shape, 999, fill, underMouse() ? scheme.outline : scheme.outlineVariant);
    if (hasFocus())
        AppTheme::paintContinuous(p, shape, 999, theme.interaction().focus);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // x is the distance from the leading edge, whichever side that is. After an icon it stands at
    // 14 + 16 + 6 = 36, and the text gets what is left on the far side of it.
    qreal x = 14;
    if (icon_) {
        const qreal left = rtl ? width() - x - kStepsChipIcon : x;
        AppIcons::paint(p, QRectF(left, (height() - kStepsChipIcon) / 2.0, kStepsChipIcon, kStepsChipIcon), icon_,
                        scheme.onSurfaceVariant);
        x += kStepsChipIcon + 6;
    }
    p.setFont(stepsChipFont());
    p.setPen(scheme.onSurface);
    const QRectF textRect = rtl ? QRectF(0, 0, width() - x, height()) : QRectF(x, 0, width() - x, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading, text());
}

QWidget *suggestionChipRow(const std::vector<SuggestionChip *> &chips, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *flow = new CentredFlowLayout(row, 8, 8);
    for (SuggestionChip *chip : chips)
        flow->addWidget(chip);
    return row;
}

// ---- A step's marker: a check once done, else the number in a circle; a change cross-fades.

class SetupStepMarker : public QWidget {
public:
    explicit SetupStepMarker(QWidget *parent) : QWidget(parent), fade_(new QVariantAnimation(this)) {
        setFixedSize(kStepsMarkerColumn, kStepsCircle);
        fade_->setStartValue(0.0);
        fade_->setEndValue(1.0);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    void set(int number, bool done, bool current) {
        const State next{number, done, current};
        // Rebuilds pass the same state again and again. Returning here keeps them from cutting
        // short or restarting a fade.
        if (shown_ && *shown_ == next)
            return;
        // A change in the middle of a fade starts from the state that was fading in; the older one
        // is dropped at once.
        previous_ = shown_;
        shown_ = next;
        setObjectName(done ? QStringLiteral("done") : QStringLiteral("to do"));
        fade_->stop();
        fade_->setDuration(AppTheme::movement(this, kStepsFadeMs));
        // A fade needs something to fade from, a duration above zero and a visible widget.
        // Otherwise the old state is forgotten and the new one is painted in full straight away.
        if (previous_ && fade_->duration() > 0 && isVisible())
            fade_->start();
        else
            previous_.reset();
        update();
    }
    bool fading() const { return fade_->state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!shown_)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The old state stays stored after a fade has ended, but with t at 1 it is no longer
        // painted.
        const qreal t = fading() ? fade_->currentValue().toReal() : 1.0;
        if (previous_ && t < 1) {
            // At t = 0.25 the old state is painted at 0.75 opacity and the new one at 0.25 over
            // it.
            p.setOpacity(1 - t);
            paintState(p, *previous_);
        }
        p.setOpacity(t);
        paintState(p, *shown_);
    }

private:
    struct State {
        int number = 0;
        bool done = false;
        bool current = false;
        bool operator==(const State &) const = default;
    };

    void paintState(QPainter &p, const State &state) const {
        const ThemeData &theme = AppTheme::current();
        const AppColorScheme &scheme = theme.scheme();
        // The column is 28 wide and the circle 24, so the 4 pixels to spare lie on the side of the
        // text: the circle starts at 0, or at 4 from right to left.
        const qreal left = layoutDirection() == Qt::RightToLeft ? width() - kStepsCircle : 0;
        const QRectF circle(left, (height() - kStepsCircle) / 2.0, kStepsCircle, kStepsCircle);
        // Done comes before current: a finished step has neither circle nor number.
        if (state.done) {
            AppIcons::paint(p, circle.adjusted(2, 2, -2, -2), AppIcons::check, stepsSuccessColour(scheme));
            return;
        }
        QFont font = theme.text(TextRole::labelLarge).font;
        font.setWeight(QFont::Weight(AppTheme::textWeight(QFont::DemiBold, font.pixelSize())));
        p.setFont(font);
        if (state.current) {
            p.setPen(Qt::NoPen);
            p.setBrush(scheme.primary);
            p.drawEllipse(circle);
            p.setPen(scheme.onPrimary);
        } else {
            p.setPen(QPen(scheme.outline, 1.5));
            p.setBrush(Qt::NoBrush);
            // Half the 1.5 pen falls outside the path, so the path is drawn in by 0.75 to give the
            // outline the same outer size as the filled circle.
            p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
            p.setPen(scheme.onSurfaceVariant);
        }
        p.drawText(circle, Qt::AlignCenter, QString::number(state.number));
    }

    std::optional<State> shown_;
    std::optional<State> previous_;
    QVariantAnimation *fade_;
};

// ---- A step's detail: wrapped, and cut with an ellipsis after a number of lines when asked.

class SetupStepText : public QWidget {
public:
    explicit SetupStepText(QWidget *parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without this flag on the policy, layouts would not ask for the height at a given width,
        // and wrapped text would get the height of the size hint.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setText(const QString &text) {
        text_ = text;
        updateGeometry();
        update();
    }
    QString text() const { return text_; }
    // 0: as many lines as the text takes.
    void setMaxLines(int lines) {
        maxLines_ = lines;
        updateGeometry();
        update();
    }
    QString shown() const { return linesAt(width()).join(u'\n'); }

    bool hasHeightForWidth() const override { return true; }
    // The height comes from the same line breaking that painting uses, so the space asked for
    // matches the lines drawn, including the limit on lines.
    int heightForWidth(int width) const override {
        return text_.isEmpty() ? 0 : int(std::ceil(linesAt(width).size() * lineHeight()));
    }
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }
    QSize minimumSizeHint() const override { return {60, 0}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const TextStyle &style = AppTheme::current().text(TextRole::bodySmall);
        p.setFont(style.font);
        p.setPen(AppTheme::current().scheme().onSurfaceVariant);
        qreal y = 0;
        for (const QString &line : linesAt(width())) {
            p.drawText(QRectF(0, y, width(), lineHeight()), Qt::AlignVCenter | Qt::AlignLeading, line);
            y += lineHeight();
        }
    }

private:
    static QFont font() { return AppTheme::current().text(TextRole::bodySmall).font; }
    // Rounded up to whole pixels: a font height of 16 gives 21.6 and so 22, and three lines take
    // 66.
    static qreal lineHeight() { return std::ceil(QFontMetricsF(font()).height() * 1.35); }

    // Breaks the text for a width. Painting, measuring and shown() call this afresh, so nothing
    // has to be dropped when the text, the font or the limit changes. Empty text or a width of
    // zero or less gives no lines.
    QStringList linesAt(int width) const {
        QStringList lines;
        if (text_.isEmpty() || width <= 0)
            return lines;
        QTextLayout layout(text_, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the line's length is read and before the next line is
            // created, as it decides where the text breaks.
            line.setLineWidth(width);
            // With a limit of 4, three lines are wrapped as usual and the fourth takes what
            // remains. The rest is elided only when it is wider than the line, so text of exactly
            // four lines stays whole.
            if (maxLines_ > 0 && lines.size() == maxLines_ - 1) {
                // The last line allowed takes the rest, cut with an ellipsis where it does not fit.
                const QString rest = text_.mid(line.textStart()).simplified();
                lines << QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width);
                break;
            }
            lines << text_.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }

    QString text_;
    int maxLines_ = 0;
};

// ---- One step

SetupStep::SetupStep(QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kStepsCardPadding, 14, kStepsCardPadding, 14);
    row->setSpacing(kStepsMarkerGap);
    marker_ = new SetupStepMarker(this);
    auto *markerColumn = new QVBoxLayout;
    markerColumn->setContentsMargins(0, 0, 0, 0);
    markerColumn->addWidget(marker_);
    // The stretch holds the marker at the top, beside the title, when the texts grow taller.
    markerColumn->addStretch();
    row->addLayout(markerColumn);
    texts_ = new QVBoxLayout;
    texts_->setContentsMargins(0, 2, 0, 0);
    texts_->setSpacing(4);
    title_ = new QLabel(this);
    title_->setWordWrap(true);
    detail_ = new SetupStepText(this);
    texts_->addWidget(title_);
    texts_->addWidget(detail_);
    row->addLayout(texts_, 1);
    button_ = new QPushButton(this);
    button_->setCursor(Qt::PointingHandCursor);
    button_->hide();
    // Connected once; the action is looked up in the current Look at the time of the click, so a
    // new Look needs no new connection.
    connect(button_, &QPushButton::clicked, this, [this] {
        if (look_.button && look_.button->action)
            look_.button->action();
    });
    row->addWidget(button_, 0, Qt::AlignTop);
    restyle();
}

// Replaces everything the step shows except the extra widget, which has its own setter. A Look
// without a detail hides that line, and one without a button hides the button but leaves it in its
// layout.
void SetupStep::setLook(Look look) {
    look_ = std::move(look);
    marker_->set(look_.number, look_.done, look_.current);
    title_->setText(look_.title);
    detail_->setText(look_.detail.value_or(QString()));
    detail_->setVisible(look_.detail.has_value());
    const ChatSetupTexts texts = ChatSetupTexts::current();
    setAccessibleName(texts.step(look_.number, look_.done));
    setAccessibleDescription(look_.title);
    if (look_.button) {
        button_->setText(look_.button->label);
        button_->setProperty("variant", look_.button->primary ? QStringLiteral("filled") : QStringLiteral("text"));
        // A style sheet does not look at a changed property by itself; taking the style off and
        // putting it on again makes the new variant show.
        button_->style()->unpolish(button_);
        button_->style()->polish(button_);
        button_->show();
    } else {
        button_->hide();
    }
    restyle();
    place();
}

// Takes over the widget it is given. Passing the one already held does nothing, and null just
// removes the old one.
void SetupStep::setExtra(QWidget *extra) {
    if (extra_ == extra)
        return;
    // Later, not now: a chip of the old view may be what is being clicked.
    if (extra_) {
        extra_->hide();
        // Losing its parent also takes the old widget out of the layout, so the new one can have
        // its place.
        extra_->setParent(nullptr);
        extra_->deleteLater();
    }
    extra_ = extra;
    if (extra_) {
        extra_->setParent(this);
        // Index 2 comes right after the title and the detail. In a narrow step the button is in
        // this column too and is pushed below the extra.
        texts_->insertWidget(2, extra_);
        extra_->show();
    }
}

QWidget *SetupStep::marker() const { return marker_; }

// Visibility counts the ancestors as well, so this is empty while the step itself is not on
// screen.
QString SetupStep::shownDetail() const { return detail_->isVisible() ? detail_->shown() : QString(); }

void SetupStep::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

// Puts the button beside the texts in a wide step and under them in a narrow one. Beside the
// button the detail is held to four lines; when stacked it may take as many as it needs.
void SetupStep::place() {
    const bool beside = width() >= kButtonBesideFrom;
    detail_->setMaxLines(beside ? kStepsDetailLinesBeside : 0);
    // Resizes come often, so the button is moved only when the arrangement changes or when it is
    // not yet in the layout it belongs to.
    if (beside == beside_ && button_->parentWidget() == this &&
        (beside ? layout()->indexOf(button_) >= 0 : texts_->indexOf(button_) >= 0))
        return;
    beside_ = beside;
    auto *row = static_cast<QHBoxLayout *>(layout());
    // Taken out of both layouts, whichever holds it, so that it never sits in two; removing it
    // from one that lacks it has no effect.
    row->removeWidget(button_);
    texts_->removeWidget(button_);
    if (beside) {
        row->addWidget(button_, 0, Qt::AlignTop);
    } else {
        texts_->addWidget(button_, 0, Qt::AlignLeading);
    }
}

// The title keeps a font and palette of its own and must be given them again. The detail reads the
// theme as it paints, so a repaint is enough.
void SetupStep::restyle() {
    const ThemeData &theme = AppTheme::current();
    title_->setFont(theme.text(TextRole::titleSmall).font);
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, look_.current ? theme.scheme().onSurface : theme.scheme().onSurfaceVariant);
    title_->setPalette(palette);
    detail_->update();
}

void SetupStep::changeEvent(QEvent *event) {
    // The restyle sets the palette on the title, not on this step, so it does not bring the event
    // back here.
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

// ---- The card

bool SetupSteps::wanted(const ChatState &state) {
    // True for an empty list too, so the steps are wanted before there is a chat, and go on being
    // wanted while the chats are all coordinators. One other chat ends that.
    return std::all_of(state.conversations.begin(), state.conversations.end(),
                       [](const ConversationPtr &chat) { return chat->coordinator; });
}

SetupSteps::SetupSteps(ChatSetupSources sources, std::function<void(QString)> suggest, QWidget *parent)
    : QWidget(parent), sources_(std::move(sources)), suggest_(std::move(suggest)) {
    setObjectName(QStringLiteral("setupSteps"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 4, 0, 4);
    column_->setSpacing(0);
    folder_ = new SetupStep(this);
    task_ = new SetupStep(this);
    provider_ = new SetupStep(this);
    for (SetupStep *step : {folder_, task_, provider_}) {
        // A divider goes before each step but the first, which makes the last divider the one
        // above the provider step; rebuild relies on that. These widgets just hold the place, and
        // the card paints the lines itself.
        if (step != folder_) {
            auto *divider = new QWidget(this);
            divider->setFixedHeight(1);
            divider->setObjectName(QStringLiteral("setupDivider"));
            dividers_.push_back(divider);
            auto *inset = new QHBoxLayout;
            inset->setContentsMargins(kStepsDividerInset, 0, 0, 0);
            inset->addWidget(divider);
            column_->addLayout(inset);
        }
        column_->addWidget(step);
    }
    // Any of the sources may be absent. The card then leaves out its signal, and rebuild uses a
    // default in its place.
    if (sources_.chats)
        connect(sources_.chats, &ChatController::changed, this, &SetupSteps::rebuild);
    if (sources_.settings)
        connect(sources_.settings, &llm::AiSettingsController::changed, this, &SetupSteps::rebuild);
    if (sources_.keys)
        connect(sources_.keys, &llm::ApiKeysController::changed, this, &SetupSteps::rebuild);
    if (sources_.agents)
        connect(sources_.agents, &FoundExternalAgents::changed, this, &SetupSteps::rebuild);
    // Asked for before the first rebuild, which may well run while the keys are still loading.
    startReadingKeys(sources_);
    rebuild();
}

QWidget *SetupSteps::chipsFor(bool project) {
    const ChatSetupTexts texts = ChatSetupTexts::current();
    const QStringList labels = project ? QStringList{texts.explainProject(), texts.findBug(), texts.addTests()}
                                       : QStringList{texts.planNewProject()};
    std::vector<SuggestionChip *> chips;
    for (const QString &label : labels)
        chips.push_back(new SuggestionChip(label, [this, label] {
            if (suggest_)
                suggest_(label);
        }));
    QWidget *row = suggestionChipRow(chips);
    row->setContentsMargins(0, 6, 0, 2);
    return row;
}

QWidget *SetupSteps::foundAgentsBlock(const std::vector<ExternalAgent> &agents) {
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("setup-found-agents"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 6, 0, 2);
    column->setSpacing(8);
    auto *line = new SetupStepText(block);
    line->setText(ChatSetupTexts::current().handToAgent());
    column->addWidget(line);
    std::vector<SuggestionChip *> chips;
    // At most three agents get a chip, in the order they were found; with five found, the last two
    // are left out.
    for (std::size_t i = 0; i < agents.size() && i < kStepsAgentsOffered; ++i) {
        const ExternalAgent agent = agents[i];
        auto *chip = new SuggestionChip(
            ChatSetupTexts::current().useAgent(externalAgentLabel(agent)),
            [this, agent] { QCoro::Task<void> using_ = useFoundExternalAgent(sources_, agent, this); },
            AppIcons::agent);
        chip->setObjectName(QStringLiteral("setup-use-agent-") + externalAgentId(agent));
        chips.push_back(chip);
    }
    QWidget *row = suggestionChipRow(chips, block);
    column->addWidget(row);
    return block;
}

// Works out the card from the sources as they are now, without keeping a record of what changed,
// so it can be called at any time and for any signal.
void SetupSteps::rebuild() {
    const ChatSetupTexts texts = ChatSetupTexts::current();
    setAccessibleName(texts.getStarted());
    // Declared ahead of the reference below, which may refer to it for the rest of the method when
    // there is no chat source.
    const ChatState empty;
    const ChatState &state = sources_.chats ? sources_.chats->state() : empty;
    const std::optional<QString> folder = state.workingDirectory();
    // A chat's own folder does not count as a project: the first step then stays open, as it does
    // with no folder at all.
    const bool project = folder && !isChatFolder(folder);
    const bool outsideAgent = externalAgentFromId(state.agent()).has_value();

    SetupStep::Look first;
    first.number = 1;
    first.title = texts.chooseFolderTitle();
    first.done = project;
    first.current = !project;
    first.detail = project ? *folder : texts.chooseFolderDetail();
    // The button is primary while the step is open and plain once a folder is chosen. Without a
    // folder the picker starts from the home directory.
    first.button = SetupStep::Button{project ? texts.change() : texts.choose(), first.current, [this, folder] {
                                         if (!sources_.chooseProjectFolder)
                                             return;
                                         // The card may be gone before a folder is picked, so the
                                         // answer goes through a guarded pointer and is dropped if
                                         // the card no longer exists.
                                         const QPointer<SetupSteps> self(this);
                                         QCoro::Task<void> choosing = sources_.chooseProjectFolder(
                                             this, folder.value_or(QDir::homePath()), [self](QString chosen) {
                                                 if (self && self->sources_.chats)
                                                     self->sources_.chats->setWorkingDirectory(chosen);
                                             });
                                     }};
    folder_->setLook(std::move(first));

    SetupStep::Look second;
    second.number = 2;
    second.title = texts.describeTaskTitle();
    // This step is never marked as done; it becomes the current one when the first is finished.
    second.current = project;
    second.detail = texts.describeTaskDetail();
    task_->setLook(std::move(second));
    // The chips are made anew only when the kind of folder changes, so an ordinary signal does not
    // swap a chip under the pointer. An unset value differs from both true and false, which makes
    // the first build happen.
    if (chipsForProject_ != project) {
        chipsForProject_ = project;
        task_->setExtra(chipsFor(project));
    }

    const std::optional<AiProvider> provider =
        sources_.settings ? std::optional<AiProvider>(sources_.settings->settings().provider) : std::nullopt;
    const bool keysLoaded = sources_.keys && !sources_.keys->state().loading;
    // The step is left out when the chat runs on an external agent or when there are no settings
    // to name a provider.
    const bool showsProvider = provider && !outsideAgent;
    if (showsProvider) {
        // Until the keys have loaded the step passes as ready, so it does not ask for a key that
        // may turn out to be there. The order matters: the key state is read only after keysLoaded
        // has shown that the source exists.
        const bool ready = !keysLoaded || sources_.keys->state().keys.contains(*provider);
        const bool keyless = isKeylessProvider(*provider);
        const QString label = providerInfo(*provider).label;
        SetupStep::Look third;
        third.number = 3;
        third.title = keyless ? texts.setUpProvider(label) : texts.addProviderKey(label);
        third.done = ready;
        // A key held for this session alone has its own wording, ahead of the keyless and ordinary
        // cases. It can be told only once the keys are loaded.
        if (ready && keysLoaded && sources_.keys->isSessionOnly(*provider))
            third.detail = texts.readyForSession();
        else if (keyless)
            third.detail = ready ? texts.keylessReady() : texts.keylessAskedLater();
        else
            third.detail = ready ? texts.keyKept() : texts.keyAskedLater();
        if (!ready)
            third.button = SetupStep::Button{keyless ? texts.setUp() : texts.addApiKey(), false, [this, provider] {
                                                 if (sources_.showApiKeyDialog) {
                                                     QCoro::Task<bool> asking =
                                                         sources_.showApiKeyDialog(this, *provider);
                                                 }
                                             }};
        provider_->setLook(std::move(third));
        // Found agents are offered as a way on without a key, so a ready provider gives an empty
        // list, which removes any block shown before.
        const std::vector<ExternalAgent> agents = ready ? std::vector<ExternalAgent>{} : foundAgents(sources_);
        // The unset state differs from an empty list, so after a language change even an empty
        // list gets through and clears the old block.
        if (agentsShown_ != agents) {
            agentsShown_ = agents;
            provider_->setExtra(agents.empty() ? nullptr : foundAgentsBlock(agents));
        }
    }
    provider_->setVisible(showsProvider);
    // The divider goes with the step it introduces, or a line would be left at the bottom of the
    // card.
    dividers_.back()->setVisible(showsProvider);

    shown_ = {folder_, task_};
    if (showsProvider)
        shown_.push_back(provider_);
    update();
}

void SetupSteps::paintEvent(QPaintEvent *) {
    const ThemeData &theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kStepsCardRadius,
                              theme.scheme().surfaceContainerLowest, theme.scheme().outlineVariant);
    // The dividers sit in nested layouts, so their places are mapped to the card before painting.
    // Hidden ones are skipped, as they still have a geometry.
    for (QWidget *divider : dividers_)
        if (divider->isVisible())
            p.fillRect(QRect(divider->mapTo(this, QPoint(0, 0)), divider->size()), theme.interaction().divider);
}

void SetupSteps::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // Chips and the agent block hold translated labels. Forgetting what they were built for
        // makes the rebuild create them again in the new language; the other texts are set on
        // every rebuild anyway.
        chipsForProject_.reset();
        agentsShown_.reset();
        rebuild();
    }
    QWidget::changeEvent(event);
}

}  // namespace pelto
