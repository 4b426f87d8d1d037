/*
 * Keeps the review comments of each repository root and turns them into text for the model and for
 * the chat. The controller holds a list of roots with their comments; add, remove and clear each
 * build a new list, put it in place and only then emit changed, so a slot that calls of sees the
 * new state. The two text functions work only on the comments passed to them.
 */
#include "features/git/diff_comments.h"

#include <algorithm>

#include "shared/models/trimmed_end.h"

namespace pelto {

namespace {

// A path may hold a quote or "<"; escaped, it can't end the attribute or the element early.
QString escapedAttribute(const QString &text) { return text.toHtmlEscaped(); }

}  // namespace

// Returns a copy, and an empty list for a root without comments.
DiffComments DiffCommentsController::of(const QString &root) const {
    for (const auto &[key, comments] : state_)
        if (key == root)
            return comments;
    return {};
}

void DiffCommentsController::add(const QString &root, DiffCommentPtr comment) {
    State next = state_;
    const auto found = std::find_if(next.begin(), next.end(), [&](const auto &entry) { return entry.first == root; });
    // A new root goes to the end, so roots keep the order of their first comment.
    if (found == next.end())
        next.emplace_back(root, DiffComments{std::move(comment)});
    else
        found->second.push_back(std::move(comment));
    state_ = std::move(next);
    emit changed();
}

void DiffCommentsController::remove(const QString &root, const DiffCommentPtr &comment) {
    State next;
    for (const auto &[key, comments] : state_) {
        DiffComments kept = comments;
        // Compares the pointers, not the contents: of two comments with equal text on the same
        // line, only the given one goes.
        if (key == root)
            kept.erase(std::remove(kept.begin(), kept.end(), comment), kept.end());
        // A root that loses its last comment is dropped, so no entry with an empty list stays
        // behind.
        if (!kept.empty())
            next.emplace_back(key, std::move(kept));
    }
    state_ = std::move(next);
    emit changed();
}

void DiffCommentsController::clear(const QString &root) {
    State next;
    for (const auto &entry : state_)
        if (entry.first != root)
            next.push_back(entry);
    state_ = std::move(next);
    emit changed();
}

QString diffCommentsPrompt(const DiffComments &comments) {
    QString prompt = QStringLiteral(
        "<diff_review_comments>\nThe user reviewed the uncommitted changes in this repository and left comments on "
        "lines of the\ndiff. Each comment below names its file and line, with the diff's hunk up to that line (the "
        "last\nline is the one commented on). Address every comment: answer a question, or make the change it\nasks "
        "for. Read the files first if you need more of them than the hunk shows. Keep to what the\ncomments ask "
        "for.\n\n");
    QStringList blocks;
    for (std::size_t i = 0; i < comments.size(); ++i) {
        const DiffComment &comment = *comments[i];
        // All values go into one arg call, which replaces the markers in a single pass. With
        // chained calls, a "%6" inside a hunk would be taken for a marker and replaced by a later
        // value.
        blocks << QStringLiteral(
                      "<comment index=\"%1\" file=\"%2\" line=\"%3\" side=\"%4\">\n<diff>\n%5\n</diff>\n%6\n"
                      "</comment>")
                      .arg(QString::number(i + 1), escapedAttribute(comment.file), QString::number(comment.line),
                           comment.onOldSide ? QStringLiteral("old") : QStringLiteral("new"), trimmedEnd(comment.hunk),
                           comment.text.trimmed());
    }
    return prompt + blocks.join(QStringLiteral("\n\n")) + QStringLiteral("\n</diff_review_comments>");
}

QString diffCommentsMessage(const QString &heading, const DiffComments &comments) {
    QStringList entries;
    for (const DiffCommentPtr &comment : comments)
        entries << comment->file + u':' + QString::number(comment->line) +
                       (comment->onOldSide ? QStringLiteral(" (old)") : QString()) + QStringLiteral("\n> ") +
                       trimmedEnd(comment->lineText) + u'\n' + comment->text.trimmed();
    return heading + QStringLiteral("\n\n") + entries.join(QStringLiteral("\n\n"));
}

}  // namespace pelto
