/*
 * Checks how a system locale or a chosen language resolves to a text catalogue and a locale for
 * figures, then how counts, name lists and counted sentences read in English and Chinese. Most
 * checks pass a locale or a catalogue explicitly, so they don't depend on each other. The
 * exception is the pair of setLocale calls, which change the current locale that the shorter
 * joinNames overload and current() read.
 */
#include "app_localizations.h"
#include "app_locale.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace pelto {
namespace {

// A system locale picks its catalogue and the locale its figures are written in; only a region
// the system's own language carries comes along.
TEST(AppLocale, SystemLocalesPickTheirTableAndFigures) {
    struct Case {
        const char *system;
        const char *table;
        // The figures' locale can differ from the catalogue: zh_CN reads the zh table but writes
        // figures as zh_TW, and zh_MO shares zh_HK. French has no catalogue, so fr_FR becomes
        // plain en and its region is dropped.
        const char *intl;
    };
    const Case cases[] = {
        {"zh_TW", "zh_Hant", "zh_TW"}, {"zh_CN", "zh", "zh_TW"}, {"zh_HK", "zh_Hant", "zh_HK"},
        {"zh_MO", "zh_Hant", "zh_HK"}, {"zh_SG", "zh", "zh_TW"}, {"fr_FR", "en", "en"},
        {"en_GB", "en", "en_GB"},      {"en_US", "en", "en_US"},
    };
    for (const Case &c : cases) {
        // Names the failing row, since all rows share the same two expectations.
        SCOPED_TRACE(c.system);
        const AppLocale locale = resolveAppLocale(std::nullopt, QLocale(QString::fromLatin1(c.system)));
        EXPECT_EQ(lookupAppLocalizations(locale).localeName(), c.table);
        EXPECT_EQ(locale.intlName(), c.intl);
    }
    // A chosen language wins over the system's, without the system's region.
    const AppLocale forced{QLocale::Chinese, QLocale::TraditionalHanScript};
    // Hong Kong belongs to the system's English here, so the result is zh_TW; had the region been
    // carried over, it would be zh_HK as in the table above.
    const AppLocale chosen = resolveAppLocale(forced, QLocale(QStringLiteral("en_HK")));
    EXPECT_EQ(lookupAppLocalizations(chosen).localeName(), "zh_Hant");
    EXPECT_TRUE(lookupAppLocalizations(chosen).isChinese());
    EXPECT_EQ(chosen.intlName(), "zh_TW");
    // Lookup itself has no fallback: French throws here, while fr_FR passes above because
    // resolveAppLocale turns it into English first.
    EXPECT_THROW(lookupAppLocalizations(AppLocale{QLocale::French}), std::invalid_argument);
}

TEST(AppLocale, CountsAndNamesFollowTheLocale) {
    const AppLocale english;
    const AppLocale taiwan{QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan};
    EXPECT_EQ(formatCount(1234567, english), "1,234,567");
    EXPECT_EQ(formatCount(1234567, taiwan), "1,234,567");
    EXPECT_EQ(formatCount(-1000, english), "-1,000");
    const QStringList names = {QStringLiteral("main.cpp"), QStringLiteral("app.h"), QStringLiteral("README")};
    EXPECT_EQ(joinNames(names, english), "main.cpp, app.h, README");
    EXPECT_EQ(joinNames(names, taiwan), "main.cpp、app.h、README");
    EXPECT_EQ(joinNames({QStringLiteral("solo")}, taiwan), "solo");

    AppLocalizations::setLocale(taiwan);
    EXPECT_EQ(joinNames(names), "main.cpp、app.h、README");
    EXPECT_TRUE(AppLocalizations::current().isChinese());
    // Ends on English, so code run later in this process doesn't inherit the Chinese setting.
    AppLocalizations::setLocale(english);
    EXPECT_EQ(joinNames(names), "main.cpp, app.h, README");
}

// Counts choose the singular wording for exactly 1; other counts are plain numbers.
TEST(AppLocalizations, CountedTextsChooseTheirForms) {
    const AppLocalizations &en = lookupAppLocalizations(AppLocale{});
    const AppLocalizations &zh = lookupAppLocalizations(AppLocale{QLocale::Chinese, QLocale::TraditionalHanScript});
    EXPECT_EQ(en.quitWhileRunningMessage(1),
              "A chat is still working. Quitting cuts its reply off where it is; each says so when Pelto opens "
              "again, with Continue to carry on.");
    EXPECT_EQ(en.quitWhileRunningMessage(2),
              "2 chats are still working. Quitting cuts their replies off where they are; each says so when Pelto "
              "opens again, with Continue to carry on.");
    EXPECT_TRUE(zh.quitWhileRunningMessage(1).startsWith("有 1 個對話仍在處理中。"));
    EXPECT_TRUE(zh.quitWhileRunningMessage(12).startsWith("有 12 個對話仍在處理中。"));
    EXPECT_EQ(en.gitMergeSummary(1, 3), "1 commit · 3 files");
    // Each count picks its own form, and 1234 stays ungrouped, unlike formatCount's output.
    EXPECT_EQ(en.gitMergeSummary(1234, 1), "1234 commits · 1 file");
    EXPECT_EQ(zh.gitMergeSummary(1, 3), "1 個提交 · 3 個檔案");
    EXPECT_EQ(en.restoreFilesBlocked(1, "a.txt"),
              "Another chat is still working on these files: a.txt. Restore once it finishes or is stopped, so "
              "that neither overwrites the other's changes.");
    // The number counts the other chats, not the files; the names arrive already joined with the
    // language's own separator.
    EXPECT_EQ(zh.restoreFilesBlocked(2, "a.txt、b.txt"),
              "另外 2 個對話仍在處理這些檔案：a.txt、b.txt。請等它們完成或停止後再還原，以免彼此覆蓋修改。");
    // Zero takes the plural wording.
    EXPECT_TRUE(en.restoreFilesMessage(0).startsWith("These 0 files go back to how they were"));
    EXPECT_EQ(en.gitDeleteOnRemote("origin"), "Delete on origin…");
    EXPECT_EQ(zh.gitDeleteOnRemote("origin"), "在 origin 上刪除…");
    EXPECT_EQ(en.builtInCommandDescription("security_review"),
              "Review the changes on this branch for security vulnerabilities");
    EXPECT_EQ(zh.doctorPurpose("git"), "Git 面板、工作樹與程式碼審查");
    // Keys must match exactly: a hyphen in place of the underscore finds nothing, and an unknown
    // key gives empty text instead of throwing.
    EXPECT_EQ(en.builtInCommandDescription("security-review"), "");
    EXPECT_EQ(zh.doctorPurpose("cargo"), "");
}

}  // namespace
}  // namespace pelto
