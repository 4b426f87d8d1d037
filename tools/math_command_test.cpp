/*
 * Runs `pelto-tools math` as a separate process over formulas that parse, formulas that don't and
 * a call without one, checking exit code, standard output and standard error together. A last pair
 * of runs shows that --inline changes the drawing.
 */
#include "program_run.h"

#include <gtest/gtest.h>

namespace {

using pelto::tools_program::testing::peltoToolsProgram;
using pelto::tools_program::testing::Ran;
using pelto::tools_program::testing::runProgram;

TEST(PeltoToolsMath, PrintsTheFormulasSvgOrElseItsSource) {
    struct Case {
        QStringList arguments;
        int exitCode;
        const char *out;  // the start of what is printed
        const char *err;
    };
    // The third formula lacks its last brace and the fourth names an unknown command; both must
    // give back their source with a newline and exit with 1.
    const Case cases[] = {
        {{"math", "\\frac{1}{2}"}, 0, "<svg style=\"vertical-align:", ""},
        {{"math", "--inline", "x^2"}, 0, "<svg style=\"vertical-align:", ""},
        {{"math", "\\frac{1}{2"}, 1, "\\frac{1}{2\n", "the TeX doesn't parse (Missing close brace)"},
        {{"math", "\\nosuch"}, 1, "\\nosuch\n", "Undefined control sequence \\nosuch"},
        {{"math"}, 2, "", "usage: pelto-tools math [--inline] TEX"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const Ran ran = runProgram(peltoToolsProgram(), c.arguments);
        EXPECT_EQ(ran.exitCode, c.exitCode);
        // Only the start of the output and a part of the errors are compared, so details of the
        // drawn SVG can change without breaking a case.
        EXPECT_TRUE(ran.out.startsWith(c.out)) << ran.out.left(200).toStdString();
        EXPECT_TRUE(ran.err.contains(c.err)) << ran.err.toStdString();
    }
    // Display style draws a fraction larger than text style does.
    const Ran display = runProgram(peltoToolsProgram(), {"math", "\\frac{1}{2}"});
    // The TeX is the same in both runs, so a difference can only come from the flag.
    const Ran text = runProgram(peltoToolsProgram(), {"math", "--inline", "\\frac{1}{2}"});
    EXPECT_NE(display.out, text.out);
}

}  // namespace
