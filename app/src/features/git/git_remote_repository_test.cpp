#include <gtest/gtest.h>

#include "features/git/git_remote_repository.h"
#include "features/git/merge_request_text.h"

using namespace pelto;

namespace {

TEST(GitRemoteRepository, ParsesRemoteUrls) {
    struct Case {
        const char *url;
        std::optional<GitHost> host;
        const char *webUrl;
    };
    const Case cases[] = {
        {"git@github.com:owner/name.git", GitHost::github, "https://github.com/owner/name"},
        {"https://github.com/owner/name/", GitHost::github, "https://github.com/owner/name"},
        {"  https://github.com/owner/name.git  ", GitHost::github, "https://github.com/owner/name"},
        {"ssh://git@gitlab.example.com:2222/group/sub/name.git", GitHost::gitlab,
         "https://gitlab.example.com/group/sub/name"},
        {"http://git.example.com:8080/team/name", GitHost::gitlab, "http://git.example.com:8080/team/name"},
        {"https://user:secret@bitbucket.org/team/name.git", GitHost::bitbucket, "https://bitbucket.org/team/name"},
        {"git://GitHub.example.com/owner/name", GitHost::github, "https://github.example.com/owner/name"},
        {"code.company.internal:tools/name", GitHost::gitlab, "https://code.company.internal/tools/name"},
        {"/srv/git/name.git", std::nullopt, ""},
        {"C:\\repos\\name", std::nullopt, ""},
        {"C:/repos/name", std::nullopt, ""},
        {"file:///srv/git/name.git", std::nullopt, ""},
        {"https://github.com/", std::nullopt, ""},
        {"https://github.com/.git", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        const std::optional<GitRemoteRepository> parsed = GitRemoteRepository::parse(QString::fromUtf8(c.url));
        ASSERT_EQ(parsed.has_value(), c.host.has_value());
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->host, *c.host);
        EXPECT_EQ(parsed->webUrl.toString(), QString::fromUtf8(c.webUrl));
    }
}

TEST(GitRemoteRepository, NewRequestPages) {
    const auto page = [](const char *url, const char *head, const char *base, const char *title,
                         const char *description) {
        return GitRemoteRepository::parse(QString::fromUtf8(url))
            ->newMergeRequestUrl(QString::fromUtf8(head), QString::fromUtf8(base), QString::fromUtf8(title),
                                 QString::fromUtf8(description))
            .toString(QUrl::FullyEncoded);
    };
    struct Case {
        QString page;
        const char *expected;
    };
    const Case cases[] = {
        {page("git@github.com:o/n.git", "feature/x", "main", "", ""),
         "https://github.com/o/n/compare/main...feature/x?expand=1"},
        {page("git@github.com:o/n.git", "fix #1", "main", "A title", "Line one\nä & b"),
         "https://github.com/o/n/compare/main...fix%20%231?expand=1&title=A+title&body=Line+one%0A%C3%A4+%26+b"},
        {page("https://gitlab.com/g/n", "feature/x", "main", "T", ""),
         "https://gitlab.com/g/n/-/merge_requests/"
         "new?merge_request%5Bsource_branch%5D=feature%2Fx&merge_request%5Btarget_branch%5D=main&merge_request%5Btitle%"
         "5D=T"},
        {page("https://gitlab.com/g/n", "a", "b", "", "D"),
         "https://gitlab.com/g/n/-/merge_requests/"
         "new?merge_request%5Bsource_branch%5D=a&merge_request%5Btarget_branch%5D=b&merge_request%5Bdescription%5D=D"},
        // Bitbucket's page takes neither title nor description.
        {page("git@bitbucket.org:t/n.git", "feature/x", "main", "T", "D"),
         "https://bitbucket.org/t/n/pull-requests/new?source=feature%2Fx&dest=main"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.page, QString::fromUtf8(c.expected));
}

TEST(MergeRequestText, Source) {
    const auto status = [](std::optional<QString> branch, std::optional<QString> upstream, QStringList remotes) {
        GitStatus made;
        made.branch = std::move(branch);
        made.upstream = std::move(upstream);
        made.remotes = std::move(remotes);
        return made;
    };
    struct Case {
        const char *name;
        GitStatus status;
        std::optional<MergeRequestSource> source;
    };
    const Case cases[] = {
        {"upstream on the longer remote", status("work", "origin-fork/feature/x", {"origin", "origin-fork"}),
         MergeRequestSource{"feature/x", "origin-fork"}},
        {"upstream on origin", status("work", "origin/work", {"origin-fork", "origin"}),
         MergeRequestSource{"work", "origin"}},
        {"no upstream, no origin", status("work", std::nullopt, {"upstream", "mine"}),
         MergeRequestSource{"work", "upstream"}},
        {"no upstream, origin", status("work", std::nullopt, {"mine", "origin"}), MergeRequestSource{"work", "origin"}},
        {"upstream on no remote", status("work", "elsewhere/work", {"mine"}), MergeRequestSource{"work", "mine"}},
        {"detached", status(std::nullopt, std::nullopt, {"origin"}), std::nullopt},
        {"no remotes", status("work", std::nullopt, {}), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mergeRequestSource(c.status), c.source) << c.name;
}

TEST(MergeRequestText, PromptsAndReplies) {
    EXPECT_EQ(mergeRequestLanguageInstruction(std::nullopt),
              QStringLiteral("Write in the language of the commit messages."));
    EXPECT_TRUE(mergeRequestSystemPrompt(std::nullopt, QStringLiteral("German"))
                    .endsWith(QStringLiteral("No code fence around the reply. Write the title and description in "
                                             "German, whatever language the commit messages are in; keep code, "
                                             "identifiers, paths and commands as they are.")));
    EXPECT_EQ(mergeRequestSystemPrompt(QStringLiteral(" \n\t "), std::nullopt),
              mergeRequestSystemPrompt(std::nullopt, std::nullopt));
    EXPECT_TRUE(mergeRequestSystemPrompt(QStringLiteral("  Use the template.\n"), std::nullopt)
                    .endsWith(QStringLiteral("Write in the language of the commit messages.\n\nThe repository asks "
                                             "for these instructions to be followed. Where they differ from the "
                                             "above about what the description says or how it is laid out (a "
                                             "template, sections, tone, length), follow them, and use any skill they "
                                             "name, but still put only the title on the first line and describe "
                                             "only what the changes show:\n\n<instructions>\nUse the "
                                             "template.\n</instructions>")));
    EXPECT_EQ(mergeRequestPrompt(QStringLiteral("Commits:\n")),
              QStringLiteral("Write a merge request for these changes:\n\nCommits:\n"));

    struct Case {
        const char *reply;
        const char *title;
        const char *description;
    };
    const Case cases[] = {
        {"## Add the parser\n\nIt parses.\n\n- one\n", "Add the parser", "It parses.\n\n- one"},
        {"title:   Add it\nBody", "Add it", "Body"},
        {"TITLE: Add it", "Add it", ""},
        // Only the first label goes: a heading mark, then the word stays.
        {"# Title: Add it\n\nBody", "Title: Add it", "Body"},
        {"  Plain title  ", "Plain title", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        const MergeRequestText parsed = parseMergeRequest(QString::fromUtf8(c.reply));
        EXPECT_EQ(parsed.title, QString::fromUtf8(c.title));
        EXPECT_EQ(parsed.description, QString::fromUtf8(c.description));
    }
}

}  // namespace
