// The changes card and the branch row against what git itself says of a busy repository.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "features/chat/ui/session/session_panel_test_support.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"

namespace pelto {
namespace {

using namespace session_testing;
using testing_support::runGit;
using testing_support::waitUntil;

// Checks the panel's change counts and branch figures against numbers obtained separately by
// running git and wc in the same repository. gitsView() collects those numbers into this struct,
// with per-file counts kept as the text git printed so that a binary file's "-" survives. The test
// first pins the numbers of the prepared repository, then opens the panel and compares the
// summary, the file rows and the branch row with them.
struct GitsView {
    int files = 0;
    qint64 added = 0;
    qint64 removed = 0;
    std::map<QString, std::pair<QString, QString>> counts;  // by the path's base name: (added, removed)
    qint64 ahead = 0;
    qint64 behind = 0;
};

// What `git status --porcelain`, `git diff --numstat HEAD` and `wc -l` of the untracked files say.
GitsView gitsView(const QString &folder) {
    GitsView view;
    const QStringList status =
        QString::fromUtf8(runGit(folder, {"status", "--porcelain"})).split(u'\n', Qt::SkipEmptyParts);
    view.files = int(status.size());
    for (const QString &line :
         QString::fromUtf8(runGit(folder, {"diff", "--numstat", "HEAD"})).split(u'\n', Qt::SkipEmptyParts)) {
        // Each line holds added, removed and path, separated by tabs.
        const QStringList parts = line.split(u'\t');
        // A rename reads "dir/{old => new}"; the base name is what follows the arrow.
        QString path = parts.value(2);
        // "src/{old.cpp => new.cpp}" loses its braces, then everything through the arrow, which
        // leaves "new.cpp".
        path.remove(QRegularExpression(QStringLiteral("[{}]")))
            .replace(QRegularExpression(QStringLiteral(".* => ")), {});
        // Keyed by base name alone, so the changed files need distinct names; a repeated one would
        // replace the earlier entry.
        view.counts[path.section(u'/', -1)] = {parts.value(0), parts.value(1)};
        // A binary file has "-" in both columns, which toLongLong() turns into 0, so it adds
        // nothing to the totals.
        view.added += parts.value(0).toLongLong();
        view.removed += parts.value(1).toLongLong();
    }
    for (const QString &line : status)
        if (line.startsWith(QStringLiteral("??"))) {
            QProcess wc;
            wc.setWorkingDirectory(folder);
            wc.start(QStringLiteral("wc"), {QStringLiteral("-l"), line.mid(3)});
            wc.waitForFinished();
            // wc prints the count and then the name, and some platforms pad the count with spaces.
            // Skipping empty sections makes the first field the number either way.
            const QString lines =
                QString::fromUtf8(wc.readAllStandardOutput()).section(u' ', 0, 0, QString::SectionSkipEmpty);
            view.counts[line.mid(3).section(u'/', -1)] = {lines, QStringLiteral("0")};
            view.added += lines.toLongLong();
        }
    const QStringList leftRight =
        QString::fromUtf8(runGit(folder, {"rev-list", "--left-right", "--count", "@{u}...HEAD"}))
            .trimmed()
            .split(u'\t');
    // The left side of @{u}...HEAD counts commits only the upstream has, the right side those only
    // HEAD has: "1\t2" means behind 1, ahead 2.
    view.behind = leftRight.value(0).toLongLong();
    view.ahead = leftRight.value(1).toLongLong();
    return view;
}

TEST(SessionPanelGit, TheChangesAndTheBranchAgreeWithGit) {
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
    AppTheme::install(AppTheme::light());
    PanelScope scope;
    makeBusyRepository(scope.chat);
    const GitsView git = gitsView(scope.chat.project);
    // These stop the test if the prepared repository is not as expected, since the literal texts
    // further down rely on the same numbers.
    ASSERT_EQ(git.files, 7);
    ASSERT_EQ(git.ahead, 2);
    ASSERT_EQ(git.behind, 1);
    ASSERT_EQ(git.counts.at(QStringLiteral("logo.png")), std::make_pair(QStringLiteral("-"), QStringLiteral("-")));

    scope.open();
    // The card shows only once a git status is known, so the test waits for it before reading
    // anything.
    ASSERT_TRUE(waitUntil([&] { return scope.card(SessionSection::changes)->isVisible(); }));
    EXPECT_EQ(scope.summaryOf(SessionSection::changes),
              QStringLiteral("%1 files   +%2  −%3").arg(git.files).arg(git.added).arg(git.removed));
    const std::vector<SessionRow *> rows = scope.rows(SessionSection::changes, QStringLiteral("fileRow"));
    // Five of the seven files get a row; the "2 more" row checked below stands for the rest.
    ASSERT_EQ(rows.size(), 5u);
    for (SessionRow *row : rows) {
        // The first line of the tooltip is the file's path.
        const QString path = row->toolTipText().section(u'\n', 0, 0);
        const QString name = path.section(u'/', -1);
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(git.counts.count(name));
        const auto &[added, removed] = git.counts.at(name);
        // Zero and "-" counts are left out: 3 and 1 give "+3−1", 12 and 0 give "+12", and a binary
        // file gives an empty text. Spaces are stripped from the row's text before comparing.
        QStringList expected;
        if (added != QStringLiteral("-") && added.toLongLong() > 0)
            expected << u'+' + added;
        if (removed != QStringLiteral("-") && removed.toLongLong() > 0)
            expected << QChar(0x2212) + removed;
        EXPECT_EQ(PanelScope::lineText(row->trailing()).remove(u' '), expected.join(QString()));
    }
    EXPECT_EQ(PanelScope::titleOf(scope.rows(SessionSection::changes, QStringLiteral("moreFiles")).front()),
              QStringLiteral("2 more"));

    const std::vector<SessionRow *> branch = scope.rows(SessionSection::environment, QStringLiteral("branchRow"));
    ASSERT_EQ(branch.size(), 1u);
    EXPECT_EQ(PanelScope::titleOf(branch.front()), QStringLiteral("main"));
    // Ahead comes first, so the row reads "2 1".
    EXPECT_EQ(PanelScope::lineText(branch.front()->trailing()), QStringLiteral("%1 %2").arg(git.ahead).arg(git.behind));
    EXPECT_EQ(branch.front()->toolTipText(), QStringLiteral("main\n2 to push · 1 to pull"));
}

}  // namespace
}  // namespace pelto
