#include "features/files/ui/file_link_detector.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include "features/files/file_links.h"

namespace pelto {

namespace {

// No file's path is longer; a longer word is no link and is never sent to the disk.
constexpr qsizetype kLongestPath = 4096;
// Answers kept for one press of Ctrl; a pointer sweeping past more words starts over.
constexpr qsizetype kMostAnswers = 1000;

// Checks stuck on an unreachable disk hold at most these two threads, and since the pool is never
// destroyed, closing the window never waits for them.
QThreadPool *linkPool() {
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(2);
        return made;
    }();
    return pool;
}

// The keys as the last input event told them: asking the window system itself would cost a round
// trip to it on every pointer move.
bool ctrlHeldNow() { return QGuiApplication::keyboardModifiers() & Qt::ControlModifier; }

// A pointer event carries the keys held as it happened; a platform that leaves them out is asked.
bool ctrlHeldWith(const QInputEvent &event) { return (event.modifiers() & Qt::ControlModifier) || ctrlHeldNow(); }

// A key event tells the state after it: the Ctrl key's own press or release, else its modifiers.
bool ctrlHeldAfter(const QKeyEvent &key) {
    if (key.key() == Qt::Key_Control)
        return key.type() == QEvent::KeyPress;
    return key.modifiers() & Qt::ControlModifier;
}

}  // namespace

FileLinkDetector::FileLinkDetector(QWidget *content, TextAt textAt, Resolver resolver, Opener opener)
    : QObject(content), content_(content), textAt_(std::move(textAt)), resolver_(std::move(resolver)),
      opener_(std::move(opener)) {
    // One filter on the application sees the keys wherever the focus is, and the content's pointer.
    qApp->installEventFilter(this);
}

FileLinkDetector::~FileLinkDetector() { qApp->removeEventFilter(this); }

void FileLinkDetector::setResolver(Resolver resolver) {
    resolver_ = std::move(resolver);
    forget(false);
    update(ctrlHeldNow());
}

void FileLinkDetector::forget(bool keepEarlier) {
    if (!keepEarlier)
        earlier_.clear();
    for (auto answer = answers_.cbegin(); keepEarlier && answer != answers_.cend(); ++answer)
        earlier_.insert(answer.key(), answer.value());
    if (earlier_.size() > kMostAnswers)
        earlier_ = answers_;
    answers_.clear();
    asked_.clear();
    ++generation_;
}

bool FileLinkDetector::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        if (risingFurther(watched, event))
            return false;
        const auto &key = *static_cast<QKeyEvent *>(event);
        const bool held = ctrlHeldAfter(key);
        // Each press sees files made since the last one.
        if (type == QEvent::KeyPress && held && !key.isAutoRepeat())
            forget(true);
        update(held);
        return false;
    }
    return watched == content_ && contentEvent(event);
}

// Only a key event's first delivery counts: each press would otherwise ask for every word again as
// many times as there are widgets it rises through. A later delivery of the same event goes to an
// ancestor of the one before, or from the window to a widget in it; a new event (even one made at
// the same address) starts again at the focus.
bool FileLinkDetector::risingFurther(QObject *watched, QEvent *event) {
    const QObject *before = lastKeyReceiver_.data();
    const bool same = event == lastKey_ && before && watched != before;
    lastKey_ = event;
    lastKeyReceiver_ = watched;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!same || !widget)
        return false;
    if (const auto *below = qobject_cast<const QWidget *>(before))
        return widget->isAncestorOf(below);
    return widget->window()->windowHandle() == before;
}

bool FileLinkDetector::contentEvent(QEvent *event) {
    switch (event->type()) {
    case QEvent::Enter:
        pointer_ = static_cast<QEnterEvent *>(event)->globalPosition().toPoint();
        update(ctrlHeldNow());
        return false;
    case QEvent::Leave:
        pointer_.reset();
        update(ctrlHeldNow());
        return false;
    case QEvent::MouseMove: {
        const auto &mouse = *static_cast<QMouseEvent *>(event);
        pointer_ = mouse.globalPosition().toPoint();
        update(ctrlHeldWith(mouse));
        // The content would put its own pointer shape back over the hand.
        return pressed_ || (hovered_ && mouse.buttons() == Qt::NoButton);
    }
    case QEvent::Wheel:
        // The content moves under the pointer once it has painted the scroll.
        afterFrame_ = true;
        return false;
    case QEvent::Paint:
        if (std::exchange(afterFrame_, false))
            QTimer::singleShot(0, this, [this] { update(ctrlHeldNow()); });
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto &mouse = *static_cast<QMouseEvent *>(event);
        // A second button ends the click; the content gets that button's own press.
        if (pressed_) {
            pressed_.reset();
            return false;
        }
        if (mouse.button() != Qt::LeftButton || mouse.buttons() != Qt::LeftButton || !ctrlHeldWith(mouse))
            return false;
        pointer_ = mouse.globalPosition().toPoint();
        pressed_ = linkAt(mouse.position().toPoint());
        // Claimed at once, so the content starts no selection under a click that opens a file.
        return pressed_.has_value();
    }
    case QEvent::MouseButtonRelease: {
        const auto &mouse = *static_cast<QMouseEvent *>(event);
        if (!pressed_ || mouse.button() != Qt::LeftButton)
            return false;
        const QString path = *std::exchange(pressed_, std::nullopt);
        if (opener_)
            opener_(path);
        return true;
    }
    default:
        return false;
    }
}

void FileLinkDetector::update(bool ctrlHeld) {
    std::optional<QString> link;
    if (pointer_ && ctrlHeld && content_->isVisible())
        link = linkAt(content_->mapFromGlobal(*pointer_));
    if (link == hovered_)
        return;
    hovered_ = std::move(link);
    showHand(hovered_.has_value());
    emit hoveredLinkChanged();
}

std::optional<QString> FileLinkDetector::linkAt(QPoint point) {
    if (!textAt_ || content_->size().isEmpty())
        return std::nullopt;
    const std::optional<TextAtPoint> found = textAt_(point);
    if (!found || !found->boxes)
        return std::nullopt;
    const std::optional<FileLinkToken> token = fileLinkTokenAt(found->text, found->offset);
    if (!token || token->text.size() > kLongestPath)
        return std::nullopt;
    // The offset is the nearest character even beyond a line's end; only a point over the word counts.
    bool over = false;
    for (const QRectF &box : found->boxes(token->start, token->end))
        over = over || box.adjusted(-1, -1, 1, 1).contains(QPointF(point));
    if (!over)
        return std::nullopt;
    return answerFor(token->text);
}

std::optional<QString> FileLinkDetector::answerFor(const QString &word) {
    if (const auto known = answers_.constFind(word); known != answers_.cend())
        return *known;
    ask(word);
    return earlier_.value(word, std::nullopt);
}

void FileLinkDetector::ask(const QString &word) {
    if (!resolver_ || asked_.contains(word))
        return;
    if (answers_.size() >= kMostAnswers)
        answers_.clear();
    asked_.insert(word);
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, word, generation = generation_] {
        watcher->deleteLater();
        // Asked before Ctrl went down again, or of another folder.
        if (generation != generation_)
            return;
        asked_.remove(word);
        answers_.insert(word, watcher->result());
        update(ctrlHeldNow());
    });
    watcher->setFuture(QtConcurrent::run(linkPool(), [resolve = resolver_, word]() -> std::optional<QString> {
        try {
            return resolve(word);
        } catch (...) {
            // A word the disk could not answer for is no link.
            return std::nullopt;
        }
    }));
}

void FileLinkDetector::showHand(bool shown) {
    if (shown == handShown_)
        return;
    handShown_ = shown;
    if (shown) {
        contentCursor_ = content_->testAttribute(Qt::WA_SetCursor) ? std::optional(content_->cursor()) : std::nullopt;
        content_->setCursor(Qt::PointingHandCursor);
    } else if (contentCursor_) {
        content_->setCursor(*std::exchange(contentCursor_, std::nullopt));
    } else {
        content_->unsetCursor();
    }
}

}  // namespace pelto
