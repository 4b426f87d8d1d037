#include "app/shortcuts/app_shortcut_scope.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shortcuts/shortcut_keys.h"
#include "shared/widgets/editable_text.h"
#include "shared/widgets/toast.h"

namespace pelto {

namespace {

const ShortcutKeys kUndoKeys{Qt::Key_Z, true, false, false, false, KeyPlatforms::all};

// Holds the focus for the scope without being reachable by Tab; keys it gets rise to the scope.
class FocusNode : public QWidget {
public:
    explicit FocusNode(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("App shortcuts"));
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(0, 0);
    }
};

}  // namespace

AppShortcutScope::AppShortcutScope(QWidget *child, QWidget *parent) : QWidget(parent), node_(new FocusNode(this)) {
    setObjectName(QStringLiteral("AppShortcutScope"));
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
    node_->move(0, 0);
    connect(qApp, &QApplication::focusChanged, this, &AppShortcutScope::focusChanged);
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            focusChanged();
    });
}

AppShortcutScope::~AppShortcutScope() = default;

AppShortcutScope *AppShortcutScope::maybeOf(const QWidget *context) {
    for (const QWidget *widget = context; widget; widget = widget->parentWidget())
        if (auto *scope = qobject_cast<AppShortcutScope *>(const_cast<QWidget *>(widget)))
            return scope;
    return nullptr;
}

int AppShortcutScope::add(Handler handler) {
    const int id = nextId_++;
    handlers_.push_back({id, std::move(handler)});
    return id;
}

void AppShortcutScope::remove(int id) {
    std::erase_if(handlers_, [id](const Entry &entry) { return entry.id == id; });
}

bool AppShortcutScope::dispatch(QKeyEvent &event) {
    // A handler may show or close a page that adds or removes handlers: walk a copy.
    const std::vector<Entry> handlers = handlers_;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
        if (it->handler(event))
            return true;
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return false;
    return kUndoKeys.accepts(event) && undoFromToast();
}

bool AppShortcutScope::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *target = qobject_cast<QWidget *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers chord = Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier;
    if (!target || !(key->modifiers() & chord) || !isAncestorOf(target))
        return QWidget::eventFilter(watched, event);
    // Text fields and controls that take typed input (the terminal) keep every key that reaches
    // them, as the keys they are typed with are theirs. Any other focused control, and a scroll
    // area that a key rose to from inside, would take it only to move or scroll.
    const bool typing = isEditableText(target) || target->testAttribute(Qt::WA_InputMethodEnabled);
    const bool focused = target == QApplication::focusWidget();
    const bool risenToScrollArea = !focused && qobject_cast<QAbstractScrollArea *>(target);
    if (typing || (!focused && !risenToScrollArea))
        return QWidget::eventFilter(watched, event);
    if (!dispatch(*key))
        return false;
    key->accept();
    return true;
}

void AppShortcutScope::keyPressEvent(QKeyEvent *event) {
    if (dispatch(*event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void AppShortcutScope::keyReleaseEvent(QKeyEvent *event) {
    if (dispatch(*event))
        event->accept();
    else
        QWidget::keyReleaseEvent(event);
}

bool AppShortcutScope::focusLost() const {
    QWidget *active = QApplication::activeWindow();
    if (active && active != window())
        return false;
    QWidget *focused = QApplication::focusWidget();
    return !focused || focused == window();
}

void AppShortcutScope::focusChanged() {
    if (reclaimPending_ || !focusLost())
        return;
    // The focus moves in steps while a view closes; the check waits for the frame after them.
    reclaimPending_ = true;
    QTimer::singleShot(0, this, &AppShortcutScope::reclaimFocus);
}

void AppShortcutScope::reclaimFocus() {
    reclaimPending_ = false;
    // Focus lost while the app is in the background is taken back when it returns.
    if (!isVisible() || QGuiApplication::applicationState() != Qt::ApplicationActive || !focusLost())
        return;
    node_->setFocus(Qt::OtherFocusReason);
}

}  // namespace pelto
