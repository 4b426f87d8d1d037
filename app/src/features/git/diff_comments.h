#pragma once
// Review comments the user leaves on lines of the uncommitted diff, per repository, until the
// changes panel sends them to the chat as one request or clears them. Held for the run only.

#include <QObject>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace pelto {

struct DiffComment {
    QString file;            // the path as the diff names it
    qint64 line = 0;         // the line's number on its side of the diff
    bool onOldSide = false;  // a removed line, numbered in the old text
    QString lineText;        // the diff line as shown, with its "+", "-" or space
    QString hunk;            // the hunk's lines from its "@@" header down to the commented line
    QString text;            // trimmed when made
};

// Comments are told apart by identity: two with equal fields are still two comments.
using DiffCommentPtr = std::shared_ptr<const DiffComment>;
using DiffComments = std::vector<DiffCommentPtr>;

class DiffCommentsController : public QObject {
    Q_OBJECT

public:
    // Repository roots in the order they got their first comment.
    using State = std::vector<std::pair<QString, DiffComments>>;

    explicit DiffCommentsController(QObject *parent = nullptr) : QObject(parent) {}

    const State &state() const { return state_; }
    DiffComments of(const QString &root) const;
    void add(const QString &root, DiffCommentPtr comment);
    // Drops the root once its list is empty; publishes even when the comment was not there.
    void remove(const QString &root, const DiffCommentPtr &comment);
    void clear(const QString &root);

signals:
    void changed();

private:
    State state_;
};

// What the model receives: the comments with their hunks inside one tagged block.
QString diffCommentsPrompt(const DiffComments &comments);
// What the transcript shows as the user's message.
QString diffCommentsMessage(const QString &heading, const DiffComments &comments);

}  // namespace pelto
