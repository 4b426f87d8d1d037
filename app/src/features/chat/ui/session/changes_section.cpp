/*
 * Builds a card of changed files: sums in the header, a limited number of file rows, a row for the
 * rest and a commit button. `buildChanges` first drops the callbacks its inputs do not permit, and
 * from then on an empty callback means the action is unavailable. `shownFileRows` sets how many
 * files go through `fileRow`, whereas `summaryOf` adds up all of them, hidden ones included.
 * Without files the card is a single row, with neither sums nor button.
 */
#include "features/chat/ui/session/changes_section.h"

#include <QHBoxLayout>

#include "features/chat/ui/session/session_button.h"
#include "features/chat/ui/session/session_icons.h"
#include "features/chat/ui/session/session_marks.h"
#include "features/chat/ui/session/session_paths.h"
#include "features/chat/ui/session/session_row.h"
#include "features/chat/ui/session/session_styles.h"
#include "features/chat/ui/session/span_line.h"
#include "features/git/diff_colors.h"
#include "features/git/git_status_mark.h"
#include "l10n/app_locale.h"
#include "l10n/session_texts.h"

namespace pelto {

namespace {

// Six files all get a row, while seven show five and leave two, so the row for the rest stands for
// at least two files.
constexpr qsizetype kAllUpTo = 6;
constexpr qsizetype kShownOfMore = 5;
// The Unicode minus sign, used in place of a hyphen before removed line counts.
const QChar kMinus(0x2212);

QWidget *fileRow(const GitFileChange &file, std::function<void()> tap, const SessionTexts &texts) {
    const ThemeData &theme = AppTheme::current();
    const DiffColors diff = diffColors(theme.scheme());
    SessionRowParts parts;
    const GitStatusMark mark = gitStatusMark(file, theme.scheme());
    TextStyle letter = tinted(theme.text(TextRole::labelMedium), mark.color);
    letter.font.setWeight(QFont::Bold);
    parts.leading = figuresLine({{QString(mark.letter), letter}});
    TextStyle name = sessionTitle(theme);
    name.font.setStrikeOut(file.status == GitFileStatus::deleted);
    std::vector<TextSpan> title;
    title.reserve(2);
    title.push_back(TextSpan{pathBaseName(file.path), name});
    // A file of the top folder has an empty folder part, so its title is the name alone, without
    // trailing spaces.
    if (const QString folder = changeFolderPart(file.path); !folder.isEmpty())
        title.push_back(TextSpan{QStringLiteral("  ") + folder, sessionMuted(theme)});
    parts.title = new SpanLine(std::move(title));
    // Asks whether a count is known, not whether it is above zero. Zero counts are then left out
    // one by one: 3 and 0 give "+3", 3 and 2 give "+3 −2".
    if (file.additions || file.deletions) {
        std::vector<TextSpan> counts;
        const TextStyle figures = sessionFigures(theme);
        if (file.additions.value_or(0) > 0)
            counts.push_back({u'+' + formatCount(*file.additions), tinted(figures, diff.added)});
        if (file.deletions.value_or(0) > 0) {
            // The space belongs between two figures, so a file with deletions alone starts
            // directly with the minus sign.
            if (!counts.empty())
                counts.push_back({QStringLiteral(" "), figures});
            counts.push_back({kMinus + formatCount(*file.deletions), tinted(figures, diff.removed)});
        }
        parts.trailing = figuresLine(std::move(counts));
    }
    parts.toolTip = file.path + u'\n' + texts.showItsChanges();
    parts.onTap = std::move(tap);
    auto *row = new SessionRow(std::move(parts));
    row->setObjectName(QStringLiteral("fileRow"));
    return row;
}

QWidget *summaryOf(const std::vector<GitFileChange> &files, const SessionTexts &texts) {
    const ThemeData &theme = AppTheme::current();
    const DiffColors diff = diffColors(theme.scheme());
    qint64 added = 0;
    qint64 removed = 0;
    for (const GitFileChange &file : files) {
        // Files with unknown counts add nothing to the sums but still count as files.
        added += file.additions.value_or(0);
        removed += file.deletions.value_or(0);
    }
    const TextStyle figures = sessionFigures(theme);
    const qint64 count = qint64(files.size());
    // Unlike a file row, the summary keeps a zero, as in "+0", and leaves it in the plain figure
    // colour.
    return figuresLine({{texts.fileCount(count, formatCount(count)) + QStringLiteral("   "), figures},
                        {u'+' + formatCount(added), added > 0 ? tinted(figures, diff.added) : figures},
                        {QStringLiteral("  "), figures},
                        {kMinus + formatCount(removed), removed > 0 ? tinted(figures, diff.removed) : figures}});
}

}  // namespace

qsizetype shownFileRows(qsizetype count) { return count > kAllUpTo ? kShownOfMore : count; }

QString changeFolderPart(const QString &path) {
    const QString base = pathBaseName(path);
    // A path equal to its base name has no folder. The suffix test protects the cut below, which
    // goes by length and would be wrong if the base were not the path's end.
    if (base == path || !path.endsWith(base))
        return {};
    // The extra 1 is the separator: "src/ui/a.cpp" has 12 characters and its base 5, so the left 6
    // remain, "src/ui".
    return path.left(std::max<qsizetype>(0, path.size() - base.size() - 1));
}

SessionSectionContent buildChanges(const ChangesInputs &inputs, std::function<void(const QString &path)> showFile,
                                   std::function<void()> showChanges) {
    const SessionTexts texts = SessionTexts::current();
    const std::vector<GitFileChange> &files = inputs.files;
    SessionSectionContent content;
    // Clearing the callback here folds the permission into it, so the rows and the button below
    // need to test just one thing.
    if (!inputs.canShowChanges)
        showChanges = nullptr;
    if (!inputs.canShowFile)
        showFile = nullptr;
    if (files.empty()) {
        SessionRowParts parts;
        parts.glyph = session_icons::check;
        parts.title = new SpanLine({{texts.noChanges(), sessionMuted(AppTheme::current())}});
        parts.onTap = showChanges;
        auto *row = new SessionRow(std::move(parts));
        row->setObjectName(QStringLiteral("noChanges"));
        content.body << row;
        return content;
    }
    content.trailing = summaryOf(files, texts);
    const qsizetype shown = shownFileRows(qsizetype(files.size()));
    for (qsizetype i = 0; i < shown; ++i) {
        const QString path = files[size_t(i)].path;
        // A tap opens the file if that is possible, otherwise the changes as a whole; if neither
        // callback is set, `tap` stays empty.
        std::function<void()> tap;
        if (showFile)
            tap = [showFile, path] { showFile(path); };
        else
            tap = showChanges;
        content.body << fileRow(files[size_t(i)], std::move(tap), texts);
    }
    // Nine files show five rows and give 4 here; up to six files give 0 and no extra row.
    if (const qsizetype hidden = qsizetype(files.size()) - shown; hidden > 0) {
        SessionRowParts parts;
        parts.glyph = session_icons::more;
        parts.title = new SpanLine({{texts.moreCount(formatCount(hidden)), sessionMuted(AppTheme::current())}});
        parts.onTap = showChanges;
        auto *row = new SessionRow(std::move(parts));
        row->setObjectName(QStringLiteral("moreFiles"));
        content.body << row;
    }
    auto *commit = new SessionButton(SessionButton::Look::tonal, session_icons::commit, texts.commitChanges());
    commit->setObjectName(QStringLiteral("commitChanges"));
    commit->setEnabled(bool(showChanges));
    // The button is also the context object, so the connection ends with it, and the callback is
    // captured by value because the parameter is gone once this function returns.
    QObject::connect(commit, &QAbstractButton::clicked, commit, [showChanges] {
        if (showChanges)
            showChanges();
    });
    content.body << sessionInset(commit, QMargins(8, 6, 8, 0), false);
    return content;
}

}  // namespace pelto
