/*
 * Runs one fixed list of reads against several replies and compares the reads that are kept. The
 * list mixes plain images with reads that differ in one trait each, such as a blank in the path or
 * no pixels.
 */
#include "features/chat/ui/tool/read_image_calls.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

// The output has pixels but no mimeType, so the path's extension alone decides whether the call is
// an image read.
ToolCall imageRead(const QString &path) {
    ToolCall call;
    call.request = Json{{"toolRequest", Json{{"ref", "r"}, {"name", "readFile"}, {"input", {{"path", path}}}}}};
    call.output = Json{{"mediaData", {"data:image/png;base64,iVBORw0KGgo="}}};
    return call;
}

TEST(ReadImageCalls, HidesTheReadsTheReplyAlreadyShows) {
    const ToolCall a = imageRead("/tmp/a.png");
    const ToolCall b = imageRead("/tmp/b.png");
    const ToolCall blank = imageRead("/tmp/my shot.png");
    const ToolCall backslashed = imageRead("C:\\shots\\c.png");
    // Has pixels, but neither its name nor its output says image, so no case expects it.
    ToolCall text = imageRead("/tmp/notes.txt");
    ToolCall typed = imageRead("/tmp/picture");
    // The path has no extension; only the mimeType makes this an image read.
    typed.output = Json{{"mediaData", {"data:image/png;base64,iVBORw0KGgo="}}, {"mimeType", "image/png"}};
    ToolCall pixelless = imageRead("/tmp/a.png");
    // Shares its path with `a` but has no pixels, so it is missing even where `a` is kept.
    pixelless.output = Json{{"content", "?"}};
    const std::vector<const ToolCall *> all = {&a, &b, &blank, &text, &typed, &pixelless};
    const std::optional<QString> none;
    struct Case {
        const char *name;
        QString reply;
        std::optional<QString> folder;
        std::vector<const ToolCall *> kept;
    };
    // The lists hold pointers into the locals above, so a case checks which calls are kept and in
    // what order.
    const Case cases[] = {
        {"no image in the reply", "Done.", none, {&a, &b, &blank, &typed}},
        {"an absolute path", "Here: ![shot](/tmp/a.png)", none, {&b, &blank, &typed}},
        {"a relative path with a folder", "![x](a.png)", QStringLiteral("/tmp"), {&b, &blank, &typed}},
        {"a relative path without a folder", "![x](a.png)", none, {&a, &b, &blank, &typed}},
        {"angle brackets and blanks", "![x](  </tmp/b.png>)", none, {&a, &blank, &typed}},
        {"a file address and dot segments", "![x](file:///tmp/x/../a.png)", none, {&b, &blank, &typed}},
        {"an http address never hides", "![x](http://host/tmp/a.png)", none, {&a, &b, &blank, &typed}},
        {"percent-encoded blank", "![x](/tmp/my%20shot.png)", none, {&a, &b, &typed}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readImageCallsNotShownIn(all, c.reply, c.folder), c.kept);
    }
    // Tested on its own, as it is not in `all`: a backslashed path is still known by its
    // extension.
    EXPECT_TRUE(readsImageFile(backslashed));
}

}  // namespace
}  // namespace pelto
