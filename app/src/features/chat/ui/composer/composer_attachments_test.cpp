// What the message box attaches: "@" mentions of files, changes and processes picked from the
// list, files added with their refusals, long pastes, the clipboard's files and images, drops, and
// the expanded editor.
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <sys/resource.h>
#include <sys/stat.h>

#include "features/chat/ui/composer/composer_drop_overlay.h"
#include "features/chat/ui/composer/composer_input_test_support.h"
#include "features/chat/ui/composer/expanded_editor.h"
#include "features/chat/ui/composer/suggestion_list.h"
#include "shared/widgets/icon_button.h"

using namespace pelto;
using namespace pelto::composer_testing;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// On Linux ru_maxrss is the process's peak resident size in kilobytes. A peak doesn't fall again,
// so the difference of two readings shows how far the peak has risen between them, not how much
// memory is in use.
qint64 peakMemoryKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The name doubles as the third argument, so a test can fill places in the box without a file on
// disk.
Attachment textAttachment(const QString &name) { return Attachment(name, QStringLiteral("text/plain"), name); }

// A reader that answers as the runner's clipboard would.
ClipboardReader clipboardHolding(std::optional<ClipboardAttachments> held) {
    // The closure keeps its own copy of `held` and copies it again into the result, so one reader
    // can answer several pastes with the same content, as the two image pastes below need.
    return [held]() -> QCoro::Task<std::optional<ClipboardAttachments>> { co_return held; };
}

// Encodes a real PNG in memory, since an attachment's kind goes by its first bytes as well as its
// name; filler bytes would not do for a picture that must be accepted.
QByteArray pngBytes() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The files and the folder's status arrive separately, so the test waits for an entry of each
// before it compares the whole list.
TEST(ComposerMentions, AnAtSignListsTheContextKindsAndTheShallowestFiles) {
    InputBox box;
    box.type(QStringLiteral("see @"));
    ASSERT_TRUE(box.suggestionsShow(QStringLiteral("main.cc")));
    ASSERT_TRUE(box.suggestionsShow(QStringLiteral("@diff"))) << "once the folder's status is read";
    // The context kinds come first, then the files by depth: README.md at the top, menu.cc in src,
    // main.cc in src/app.
    EXPECT_EQ(box.titles(), (QStringList{"@diff", "@branch", "@process", "README.md", "menu.cc", "main.cc"}))
        << "no terminal is open, so no @terminal";
    EXPECT_EQ(box.state().suggestionTitle(), QStringLiteral("Files"));
    EXPECT_EQ(box.state().suggestions()[4].subtitle, QStringLiteral("src"));
    EXPECT_FALSE(box.state().suggestions()[3].subtitle.has_value()) << "a file at the top has no folder line";

    box.type(QStringLiteral("d"));
    // README.md stays because matching ignores case and finds its "D"; the other titles have no
    // "d". The match in "@diff" is at index 1, as the "@" itself is index 0.
    EXPECT_EQ(box.titles(), (QStringList{"@diff", "README.md"}));
    EXPECT_EQ(box.state().suggestions()[0].titleMatches, (std::vector<qsizetype>{1}));

    // Letters from the folder and the name: both lines show their matched characters.
    box.setText(QStringLiteral("@spm"));
    // "spm" is matched in order along src/app/main.cc: "s" at 0 and "p" at 5 in the folder, then
    // "m" at 0 in the name. menu.cc drops out, since src/menu.cc has no "p".
    ASSERT_EQ(box.titles(), QStringList{"main.cc"});
    const SuggestionEntry file = box.state().suggestions().front();
    EXPECT_EQ(file.subtitle, QStringLiteral("src/app"));
    EXPECT_EQ(file.titleMatches, (std::vector<qsizetype>{0}));
    EXPECT_EQ(file.subtitleMatches, (std::vector<qsizetype>{0, 5}));
    // The runs join up to the whole string again. The two p's stay apart because index 5 is
    // matched and index 6 is not.
    EXPECT_EQ(matchRuns(QStringLiteral("src/app"), file.subtitleMatches),
              (std::vector<MatchRun>{{"s", true}, {"rc/a", false}, {"p", true}, {"p", false}}));

    // An "@" after a letter, a caret before the "@" and a selection offer nothing.
    box.setText(QStringLiteral("mail@"));
    EXPECT_TRUE(box.titles().isEmpty());
    box.setText(QStringLiteral("@RE"));
    ASSERT_FALSE(box.titles().isEmpty());
    EXPECT_EQ(box.titles().front(), QStringLiteral("README.md"));
    // Home moves the caret to before the "@" and leaves the text as it is. Shift+End then brings
    // the caret back behind "@RE", where the list was showing a moment ago, so the selection alone
    // accounts for the second empty list.
    box.press(Qt::Key_Home);
    EXPECT_TRUE(box.titles().isEmpty());
    box.press(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_TRUE(box.titles().isEmpty());
}

TEST(ComposerMentions, PickingAFileTwiceMentionsItTwiceAndAttachesItOnce) {
    InputBox box;
    box.type(QStringLiteral("@spm"));
    ASSERT_TRUE(box.suggestionsShow(QStringLiteral("main.cc")));
    box.press(Qt::Key_Return);
    // The mention is in the text as soon as the key is handled, but the file is read off the UI
    // thread, so its attachment has to be waited for.
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("@src/app/main.cc "));
    ASSERT_TRUE(waitUntil([&] { return box.attachmentNames() == QStringList{"src/app/main.cc"}; }));
    EXPECT_EQ(box.state().attachments().front().data(), QStringLiteral("int main() {}\n"));
    box.type(QStringLiteral("and @spm"));
    ASSERT_TRUE(box.suggestionsShow(QStringLiteral("main.cc")));
    box.press(Qt::Key_Tab);
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("@src/app/main.cc and @src/app/main.cc "));
    // This checks that nothing more happens, so pending work gets time first; straight after the
    // key press the names would be right even with a second read still on its way.
    box.settle(10);
    EXPECT_EQ(box.attachmentNames(), QStringList{"src/app/main.cc"});
    EXPECT_TRUE(box.sent.isEmpty());

    // The files panel's mention goes in at the caret, a blank before it.
    box.setText(QStringLiteral("look"));
    // The path goes in absolute and comes out relative to the folder. Replacing the text has not
    // removed main.cc from the attachments, so README.md makes two.
    box.composer->mentionFile(box.repo.path() + QStringLiteral("/README.md"));
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("look @README.md "));
    ASSERT_TRUE(waitUntil([&] { return box.attachmentNames().size() == 2; }));
}

// The order matters: the first pick needs the repository still unchanged to get the toast, and the
// write that follows gives the second pick a diff to attach.
TEST(ComposerMentions, TheDiffOfACleanTreeTheDiffOfAChangeAndProcesses) {
    InputBox box;
    box.type(QStringLiteral("@di"));
    ASSERT_TRUE(box.suggestionsShow(QStringLiteral("@diff")));
    box.press(Qt::Key_Return);
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("@diff "));
    ASSERT_TRUE(waitUntil([&] { return !box.toasts.isEmpty(); }));
    EXPECT_EQ(box.toasts, QStringList{"There are no changes to attach."});
    EXPECT_TRUE(box.attachmentNames().isEmpty());

    box.repo.write("README.md", "read me again\n");
    // The box still holds "@diff ", so this starts a second mention behind the first.
    box.type(QStringLiteral("@di"));
    ASSERT_TRUE(box.suggestionsShow(QStringLiteral("@diff")));
    box.press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return box.attachmentNames() == QStringList{"Uncommitted changes.diff"}; }));
    EXPECT_TRUE(box.state().attachments().front().data().contains(QLatin1String("+read me again")));

    // The process kind turns the mention into a process query, which lists processes only.
    box.setText(QStringLiteral("@pro"));
    ASSERT_TRUE(box.suggestionsShow(QStringLiteral("@process")));
    box.press(Qt::Key_Return);
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("@process:"));
    // "@process:" is nine characters long, so the caret stands right behind the colon, where
    // further typing would narrow the process query.
    EXPECT_EQ(box.field()->textCursor().position(), 9);
    ASSERT_TRUE(waitUntil([&] { return !box.titles().isEmpty(); }, 15000)) << "ps lists the processes";
    for (const QString &title : box.titles())
        EXPECT_TRUE(title.contains(QStringLiteral(" · "))) << title.toStdString();
    EXPECT_LE(box.titles().size(), 8);
    box.press(Qt::Key_Return);
    // The diff attached earlier is still there although the text was replaced, so the process
    // makes two. What follows the colon depends on the machine, hence the check of the start of
    // the text alone.
    ASSERT_TRUE(waitUntil([&] { return box.attachmentNames().size() == 2; }));
    EXPECT_EQ(box.state().attachments().back().mimeType(), QStringLiteral("text/x-process"));
    EXPECT_TRUE(box.field()->toPlainText().startsWith(QLatin1String("@process:")));
}

struct Refusal {
    const char *name;
    const char *line;
};

// One call gets eight paths that must all be refused: some for their size, one for its content,
// one because it is missing, and two because they are not regular files.
TEST(ComposerAttachments, FilesAreSizedBeforeTheyAreReadAndRefusedWithTheirLimits) {
    InputBox box;
    const QString root = box.env.root();
    const auto file = [&](const QString &name, const QByteArray &content) {
        return box.env.writeFile(QStringLiteral("files/") + name, content);
    };
    // The explicit length 3 keeps the zero byte in zero.txt; without it the literal would end at
    // "a" and make an ordinary text file. paper.pdf starts with the PDF signature, so its 20 MB
    // are held against the PDF limit of 10 MB.
    QStringList paths{
        file(QStringLiteral("notes.txt"), QByteArray(300 * 1024, 'a')),
        file(QStringLiteral("photo.png"), QByteArray(6 * 1024 * 1024, 'p')),
        file(QStringLiteral("paper.pdf"), "%PDF-" + QByteArray(20 * 1024 * 1024, 'x')),
        file(QStringLiteral("data.bin"), QByteArray(2 * 1024 * 1024, '\x01')),
        file(QStringLiteral("zero.txt"), QByteArray("a\0b", 3)),
        root + QStringLiteral("/files/missing.txt"),
    };
    QDir(root).mkpath(QStringLiteral("files/folder"));
    paths.append(root + QStringLiteral("/files/folder"));
    const QString pipe = root + QStringLiteral("/files/pipe");
    // Opening a pipe for reading blocks until a writer comes, and none does here. Code that opened
    // it before looking at its type would hang this test rather than fail an expectation.
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    paths.append(pipe);
    std::vector<ComposerFileItem> items;
    for (const QString &path : paths)
        items.push_back(ComposerFileItem{path, std::nullopt});
    runTask(box.state().addFiles(std::move(items)));
    // An assertion rather than an expectation, as front() must not be called on an empty list. The
    // lines stand in the order the paths were given.
    ASSERT_EQ(box.toasts.size(), 1) << "every refusal in one toast";
    EXPECT_EQ(box.toasts.front().split(u'\n'), (QStringList{
                                                   "notes.txt is larger than 1 MB.",
                                                   "photo.png is larger than 5 MB.",
                                                   "paper.pdf is larger than 10 MB.",
                                                   "data.bin is larger than 1 MB.",
                                                   "zero.txt isn't an image, a PDF or a text file.",
                                                   "Couldn't read missing.txt.",
                                                   "folder isn't an image, a PDF or a text file.",
                                                   "pipe isn't an image, a PDF or a text file.",
                                               }));
    EXPECT_TRUE(box.state().attachments().empty());
}

TEST(ComposerAttachments, AnEightGigabyteFileIsRefusedAtOnceWithoutBeingRead) {
    InputBox box;
    const QString huge = box.env.root() + QStringLiteral("/huge.log");
    {
        QFile sparse(huge);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // The cast comes before the shift because 8 << 30 does not fit an int; the result is
        // 8,589,934,592 bytes. Growing an empty file this way writes no data, so on a file system
        // with sparse files it takes next to no disk space. The block closes the file before it is
        // added.
        ASSERT_TRUE(sparse.resize(qint64(8) << 30));
    }
    // Read after the file has been made, so that what its creation cost is not counted against the
    // add.
    const qint64 before = peakMemoryKilobytes();
    QElapsedTimer took;
    took.start();
    runTask(box.state().addFiles({ComposerFileItem{huge, std::nullopt}}));
    EXPECT_LT(took.elapsed(), 2000);
    // Both sides are in kilobytes, so the bound is 64 MB: room for ordinary allocations, but far
    // below what holding the file's content would take.
    EXPECT_LT(peakMemoryKilobytes() - before, 64 * 1024) << "nothing of it was read";
    EXPECT_EQ(box.toasts, QStringList{"huge.log is larger than 1 MB."});
}

TEST(ComposerAttachments, FourAttachedAndThreeMoreTakesOneAndSaysSoOnce) {
    InputBox box;
    box.state().setAttachments({textAttachment("a"), textAttachment("b"), textAttachment("c"), textAttachment("d")});
    std::vector<ComposerFileItem> items;
    for (const char *name : {"one.txt", "two.txt", "three.txt"})
        items.push_back(ComposerFileItem{box.env.writeFile(QString::fromUtf8(name), "text\n"), std::nullopt});
    runTask(box.state().addFiles(std::move(items)));
    EXPECT_EQ(box.attachmentNames(), (QStringList{"a", "b", "c", "d", "one.txt"}));
    EXPECT_EQ(box.toasts, QStringList{"You can attach up to 5 files."});
}

TEST(ComposerAttachments, AddsRunningAtOnceKeepToTheLimitAndAttachAFileOnce) {
    InputBox box;
    box.state().setAttachments({textAttachment("a"), textAttachment("b"), textAttachment("c")});
    const QString one = box.env.writeFile(QStringLiteral("one.txt"), "one\n");
    const QString two = box.env.writeFile(QStringLiteral("two.txt"), "two\n");
    const QString three = box.env.writeFile(QStringLiteral("three.txt"), "three\n");
    // Each is read off the UI thread, so all three start against the same three attachments.
    QCoro::Task<void> first = box.state().addFiles({ComposerFileItem{one, std::nullopt}});
    // The same file is added again while its first read may still be running, so a check for
    // duplicates made before the read would find nothing yet. A QCoro task starts when it is
    // called, so the four adds are under way before the first runTask.
    QCoro::Task<void> again = box.state().addFiles({ComposerFileItem{one, std::nullopt}});
    QCoro::Task<void> second = box.state().addFiles({ComposerFileItem{two, std::nullopt}});
    QCoro::Task<void> third = box.state().addFiles({ComposerFileItem{three, std::nullopt}});
    runTask(std::move(first));
    runTask(std::move(again));
    runTask(std::move(second));
    runTask(std::move(third));
    // The reads may finish in any order; which two fit is theirs to decide.
    const QStringList names = box.attachmentNames();
    // Three attachments and two free places, for three different files: the count has to be
    // checked again when a read finishes, or the adds would end up with six or more.
    ASSERT_EQ(names.size(), 5) << names.join(u',').toStdString();
    EXPECT_EQ(names.mid(0, 3), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 5) << "no file twice";
    // Each add that found no room says so: one, or two when both adds of the first file came last.
    ASSERT_FALSE(box.toasts.isEmpty());
    EXPECT_LE(box.toasts.size(), 2);
    for (const QString &toast : box.toasts)
        EXPECT_EQ(toast, QStringLiteral("You can attach up to 5 files."));
}

TEST(ComposerAttachments, ALongPasteBecomesATextFileWhileThereIsRoom) {
    InputBox box;
    struct Offer {
        QString message;
        QString label;
        std::function<void()> action;
    };
    std::vector<Offer> offered;
    // The action is kept rather than run, so the test can press the toast's button at a moment of
    // its choosing, even after the attachment has gone.
    QObject::connect(&box.state(), &ComposerState::toastWithActionRequested,
                     [&offered](const QString &message, const QString &label, std::function<void()> action) {
                         offered.push_back({message, label, std::move(action)});
                     });
    // Four attachments leave one place, and one of them already has the name a pasted text would
    // get, which forces the "2" into the next name.
    box.state().setAttachments(
        {textAttachment("a"), textAttachment("b"), textAttachment("c"), textAttachment("Pasted text.txt")});
    EXPECT_FALSE(box.state().pasteAsAttachment(QString(4000, u'x'))) << "4,000 characters are pasted as text";
    // Line breaks count apart from length: 79 of them are pasted as text and 80 become a file,
    // though both are far below 4,000 characters. False means that the caller is to paste the text
    // itself.
    EXPECT_FALSE(box.state().pasteAsAttachment(QString(79, u'\n')));
    const QString text = QString(4001, u'y');
    EXPECT_TRUE(box.state().pasteAsAttachment(text));
    EXPECT_EQ(box.attachmentNames().back(), QStringLiteral("Pasted text 2.txt"));
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].message, QStringLiteral("The long text was attached as a file."));
    EXPECT_EQ(offered[0].label, QStringLiteral("Paste as text"));
    // These 80 line breaks would qualify, as the same call shows further down once there is room;
    // here the full box alone makes it false.
    EXPECT_FALSE(box.state().pasteAsAttachment(QString(80, u'\n'))) << "five attached already";

    // "Paste as text" takes the file back and puts the text in; after a removal by hand, nothing.
    ASSERT_TRUE(offered[0].action);
    offered[0].action();
    EXPECT_EQ(box.attachmentNames().size(), 4);
    EXPECT_EQ(box.field()->toPlainText(), text);
    box.field()->clear();
    EXPECT_TRUE(box.state().pasteAsAttachment(QString(80, u'\n')));
    // Removes the file before its toast is used. The action must then find nothing to take back
    // and leave the box empty, or a text the user had thrown away would return.
    box.state().setAttachments({});
    offered.back().action();
    EXPECT_TRUE(box.field()->toPlainText().isEmpty());

    // Too long even for a text file: pasted into the box after all.
    EXPECT_FALSE(box.state().pasteAsAttachment(QString(300000, u'z')));
    EXPECT_TRUE(box.state().attachments().empty());
}

TEST(ComposerAttachments, CtrlVAttachesTheClipboardsFilesAndImagesBeforeItsText) {
    InputBox box;
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A long text through the real paste key.
    clipboard->setText(QString(4500, u'w'));
    box.press(Qt::Key_V, Qt::ControlModifier);
    // The paste runs as a coroutine that asks for the clipboard's content first, so its outcome is
    // waited for, also when it is plain text.
    ASSERT_TRUE(waitUntil([&] { return box.attachmentNames() == QStringList{"Pasted text.txt"}; }));
    EXPECT_TRUE(box.field()->toPlainText().isEmpty());
    clipboard->setText(QStringLiteral("short"));
    box.press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return box.field()->toPlainText() == QStringLiteral("short"); }));

    // Files copied in the file manager come as the files, also when the clipboard holds their names.
    const QString copied = box.env.writeFile(QStringLiteral("copied.md"), "# copied\n");
    // The reader offers a file while the clipboard's text is that file's path. If the text were
    // looked at first, the path would land in the box; that it still reads "short" shows the files
    // won.
    box.state().setClipboardReader(clipboardHolding(ClipboardAttachments{{copied}, {}}));
    clipboard->setText(copied);
    box.press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return box.attachmentNames().contains(QStringLiteral("copied.md")); }));
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("short"));

    // An image with text pastes the text; an image alone is attached, named afresh each time.
    box.state().setClipboardReader(clipboardHolding(ClipboardAttachments{{}, pngBytes()}));
    // The leading blank tells the appended text from the old: "short" becomes "short cells". The
    // image offered along with it must not be attached.
    clipboard->setText(QStringLiteral(" cells"));
    box.press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return box.field()->toPlainText() == QStringLiteral("short cells"); }));
    // The clipboard takes ownership of the object in setMimeData, so it is not deleted here. It
    // carries an image and no text, which is what lets the image through this time.
    auto *picture = new QMimeData;
    picture->setImageData(QImage::fromData(pngBytes()));
    clipboard->setMimeData(picture);
    box.press(Qt::Key_V, Qt::ControlModifier);
    // The second paste follows without waiting for the first, so the names have to differ even
    // when the two overlap. Four attachments are then expected: the pasted text, copied.md and the
    // two images.
    box.press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return box.attachmentNames().size() == 4; }));
    EXPECT_EQ(box.attachmentNames().mid(2), (QStringList{"Pasted image.png", "Pasted image 2.png"}));
    EXPECT_EQ(box.state().attachments().back().mimeType(), QStringLiteral("image/png"));
}

TEST(ComposerAttachments, FilesDraggedOverTheBoxShowTheOverlayAndADropAttachesThem) {
    InputBox box;
    const QString dropped = box.env.writeFile(QStringLiteral("dropped.txt"), "dropped\n");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    // Qt delivers drag events for a scrolling text field to its viewport, so they are sent there
    // and not to the field. The events hold just a pointer to `data`, which therefore has to
    // outlive them.
    QWidget *viewport = box.field()->viewport();
    const QPoint at = viewport->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(box.composer->dragging());
    EXPECT_TRUE(box.composer->dropOverlay()->isVisible());
    EXPECT_EQ(box.composer->borderColour(), QColor(Qt::transparent));
    EXPECT_EQ(box.composer->dropOverlay()->label(), QStringLiteral("Drop images or text files to attach"));
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
    EXPECT_FALSE(box.composer->dropOverlay()->isVisible());

    // A drop ends a drag that has entered, and the leave above finished the first one, so the box
    // is entered again before the drop.
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_FALSE(box.composer->dragging());
    EXPECT_NE(box.composer->borderColour(), QColor(Qt::transparent)) << "the border comes back at once";
    ASSERT_TRUE(waitUntil([&] { return box.attachmentNames() == QStringList{"dropped.txt"}; }));
    // A text field's own drop handling would insert the URL as text; the composer has to take the
    // event before that happens.
    EXPECT_TRUE(box.field()->toPlainText().isEmpty()) << "not the file's address as text";
}

TEST(ComposerAttachments, TheExpandedEditorEditsTheBoxsOwnText) {
    InputBox box;
    box.type(QStringLiteral("one"));
    EXPECT_FALSE(box.composer->expandButton()->isVisible()) << "three lines or fewer";
    // Four lines are one more than the box shows without the button. The layout has to settle
    // before the button's visibility means anything.
    box.field()->setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
    box.settle();
    ASSERT_TRUE(box.composer->expandButton()->isVisible());
    QTest::mouseClick(box.composer->expandButton(), Qt::LeftButton);
    box.settle();
    // A guarded pointer, because the editor may be deleted once it is done. It then turns null,
    // and the wait below accepts either that or an editor that still exists but has finished.
    const QPointer<ExpandedEditor> editor = box.window.findChild<ExpandedEditor *>();
    ASSERT_TRUE(editor);
    EXPECT_LE(editor->card()->width(), ExpandedEditor::kMaxWidth + 2 * 28);
    // The card holds the whole editor and its button: nothing of them is cut off.
    EXPECT_GE(editor->card()->height(), editor->card()->sizeHint().height());
    EXPECT_GE(editor->card()->height(), int(box.window.height() * ExpandedEditor::kHeightShare));
    EXPECT_TRUE(editor->editor()->hasFocus());
    // Puts the caret behind "four" whatever its starting position, so the typed " five" lands at
    // the end.
    editor->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->editor(), QStringLiteral(" five"));
    // Checked before the Done button is clicked: the edits must reach the box's state while
    // typing, not be copied over on closing.
    EXPECT_EQ(box.state().value().text, QStringLiteral("one\ntwo\nthree\nfour five")) << "every edit at once";
    QTest::mouseClick(editor->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !editor || editor->isFinished(); }));
    // Closing has to hand the keyboard focus back to the box, so that the user can go on typing
    // there.
    ASSERT_TRUE(waitUntil([&] { return box.field()->hasFocus(); }));
    EXPECT_EQ(box.field()->toPlainText(), QStringLiteral("one\ntwo\nthree\nfour five"));
}

}  // namespace
