#pragma once
// Paths in a view's text as links while Ctrl is held: over a word that names an existing file of
// the working folder the pointer turns into a pointing hand, and a Ctrl-click opens that file. The
// view answers which paragraph of text lies under a point. Whether a word names a file is a question
// for the disk, so it is asked on a worker thread and each word's answer is kept until Ctrl goes
// down again; a word whose answer has not arrived yet is no link.

#include <QCursor>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "shared/widgets/painted_element.h"

class QWidget;

namespace pelto {

class FileLinkDetector : public QObject {
    Q_OBJECT
public:
    // The paragraph under a point of the content, in the content's coordinates.
    using TextAt = std::function<std::optional<TextAtPoint>(QPoint point)>;
    // The absolute path of the file a word names, or none. It runs on a worker thread, so it may use
    // only what it holds.
    using Resolver = std::function<std::optional<QString>(const QString &word)>;
    using Opener = std::function<void(const QString &path)>;

    // Watches `content`'s pointer and every key of the app; lives as long as `content`.
    FileLinkDetector(QWidget *content, TextAt textAt, Resolver resolver, Opener opener);
    ~FileLinkDetector() override;

    // Another working folder: every answer is forgotten.
    void setResolver(Resolver resolver);
    // The file under the pointer while Ctrl is held.
    const std::optional<QString> &hoveredLink() const { return hovered_; }

signals:
    void hoveredLinkChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool contentEvent(QEvent *event);
    bool risingFurther(QObject *watched, QEvent *event);
    std::optional<QString> linkAt(QPoint point);
    std::optional<QString> answerFor(const QString &word);
    void ask(const QString &word);
    void forget(bool keepEarlier);
    void update(bool ctrlHeld);
    void showHand(bool shown);

    QWidget *content_;
    TextAt textAt_;
    Resolver resolver_;
    Opener opener_;
    std::optional<QPoint> pointer_;  // global, while over the content
    std::optional<QString> hovered_;
    std::optional<QString> pressed_;  // the link a Ctrl-click went down on
    QHash<QString, std::optional<QString>> answers_;
    // The answers from before the last Ctrl press, shown while their words are asked again, so the
    // hand does not flicker off over a link that still stands.
    QHash<QString, std::optional<QString>> earlier_;
    QSet<QString> asked_;
    quint64 generation_ = 0;
    // The key event seen last and where: one that a control leaves unaccepted rises through the
    // widgets above it, and the filter sees it at each of them.
    const QEvent *lastKey_ = nullptr;
    QPointer<QObject> lastKeyReceiver_;
    bool afterFrame_ = false;
    bool handShown_ = false;
    std::optional<QCursor> contentCursor_;
};

}  // namespace pelto
