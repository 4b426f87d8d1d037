// Pictures of paths in the transcript, for looking at: a chat whose replies, messages and command
// output name files of its folder, with Ctrl held over one of them (the pointer's hand is not in the
// picture), and the Files panel a click on it shows, in both languages and both themes. Runs only when
// PELTO_FILE_LINK_SHOTS names a folder to write them to (under Xvfb).
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "app/home/home_page_test_support.h"
#include "features/chat/ui/message/model_message.h"
#include "features/chat/ui/tool/tool_call_samples.h"
#include "features/chat/ui/tool/tool_call_view.h"
#include "features/chat/ui/transcript/message_row.h"
#include "features/chat/ui/transcript/transcript.h"
#include "features/chat/ui/transcript/transcript_list.h"
#include "features/files/ui/file_link_detector.h"

namespace pelto {
namespace {

using namespace home_test_support;
using testing_support::waitUntil;

Conversation linkedChat(const QString &folder, bool chinese) {
    const auto t = [chinese](const char *en, const char *zh) { return QString::fromUtf8(chinese ? zh : en); };
    Conversation chat = Conversation::create(t("Crash on start", "啟動時當掉"));
    chat.workingDirectory = folder;
    chat.messages.push_back(
        ChatMessage(ChatRole::user, t("Why does src/app.c crash on start?", "為什麼 src/app.c 一啟動就當掉？")));
    ChatMessage reply(ChatRole::model,
                      t("It reads `docs/plan.md:4:2` before the settings are loaded; src/util/helpers.c:12 "
                        "does the same.\n\n"
                        "- src/app.c: the entry point\n"
                        "- docs/plan.md#L10-L20, the order of the steps\n\n"
                        "The generated file deeply/nested/folder/with/a/long/name/of/generated/sources/"
                        "version_header.txt is written later, so move its rule first.",
                        "它在設定載入之前就讀取了 `docs/plan.md:4:2`；src/util/helpers.c:12 也一樣。\n\n"
                        "- 「src/app.c」是進入點\n"
                        "- docs/plan.md#L10-L20（步驟的順序）\n\n"
                        "產生的檔案 deeply/nested/folder/with/a/long/name/of/generated/sources/"
                        "version_header.txt 較晚才寫出，所以請把它的規則移到最前面。"));
    ToolCall listing = testing_calls::callOf(QStringLiteral("runTerminalCommand"), {{"command", "ls src/util"}},
                                             Json{{"stdout", "src/util/helpers.c\nsrc/util/helpers.h\n"}});
    reply.toolCalls.push_back(listing);
    chat.messages.push_back(reply);
    return chat;
}

TEST(HomeFileLinkShots, PathsInTheTranscript) {
    const QString out = qEnvironmentVariable("PELTO_FILE_LINK_SHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "set PELTO_FILE_LINK_SHOTS to a folder to write the pictures";
    QDir().mkpath(out);
    for (const bool chinese : {false, true}) {
        for (const bool dark : {false, true}) {
            AppLocalizations::setLanguage(chinese ? AppLocalizations::Language::chinese
                                                  : AppLocalizations::Language::english);
            Home home;
            AppTheme::install(dark ? AppTheme::dark() : AppTheme::light());
            const QString folder = home.env.root() + QStringLiteral("/project");
            for (const char *file : {"src/app.c", "src/util/helpers.c", "docs/plan.md",
                                     "deeply/nested/folder/with/a/long/name/of/generated/sources/version_header.txt"})
                home.env.writeFile(QStringLiteral("project/") + QString::fromUtf8(file), "x\n");
            const Conversation chat = linkedChat(folder, chinese);
            home.scope->chatController().importConversation(chat);
            home.scope->chatController().select(chat.id);
            home.setWidth(1100, 720);
            TranscriptList *list = home.page->transcriptView()->list();
            auto *links = list->findChild<FileLinkDetector *>();
            ASSERT_TRUE(links);
            ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 2 && list->isBuilt(1); }));
            // The command's card open, so its output shows.
            MessageRow *row = home.page->transcriptView()->messageRow(1);
            ASSERT_TRUE(row && row->modelMessage() && !row->modelMessage()->cards().empty());
            row->modelMessage()->cards().front()->toggle();
            // The list keeps to its end as the card grows.
            QTest::qWait(300);
            list->layOutNow();
            const QString name =
                QStringLiteral("%1/links-%2-%3").arg(out, chinese ? "zh" : "en", dark ? "dark" : "light");

            const std::optional<QPoint> link = placeOf(*list, QStringLiteral("src/util/helpers.c:12"));
            ASSERT_TRUE(link);
            QTest::keyPress(list, Qt::Key_Control, Qt::ControlModifier);
            // Under an X server the pointer stays where the last picture left it, and a move to where
            // it already is tells nothing.
            QTest::mouseMove(list, QPoint(4, 4));
            QTest::mouseMove(list, *link);
            ASSERT_TRUE(waitUntil([&] { return links->hoveredLink().has_value(); }));
            EXPECT_EQ(list->cursor().shape(), Qt::PointingHandCursor);
            QTest::qWait(100);
            EXPECT_TRUE(home.window.grab().save(name + QStringLiteral("-reply.png")));

            QSignalSpy opened(home.page, &HomePage::fileLinkOpened);
            QTest::mouseClick(list, Qt::LeftButton, Qt::ControlModifier, *link);
            QTest::keyRelease(list, Qt::Key_Control, Qt::NoModifier);
            EXPECT_EQ(opened.size(), 1);
            QTest::qWait(300);
            EXPECT_TRUE(home.window.grab().save(name + QStringLiteral("-opened.png")));
        }
    }
    AppTheme::install(AppTheme::light());
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
}

}  // namespace
}  // namespace pelto
