/*
 * Renders one sample HelpPage twice, as plain help text and as a roff manual page, and looks for
 * exact fragments in each result. The sample carries the awkward content itself (a leading dot, a
 * backslash, hyphens, a long summary), so a change to samplePage() can break the expectations of
 * both tests.
 */
#include "platform/HelpPage.h"

#include <gtest/gtest.h>

using namespace tesuvo::platform;

namespace {

HelpPage samplePage() {
    HelpPage page;
    page.program = "tool";
    page.summary = "does things";
    page.synopsis = "tool VERB [ARGUMENTS]";
    page.description = {".starts with a dot and has a back\\slash", "Second paragraph."};
    // Each of the 40 letters becomes the five characters of "word ", so this summary is 200
    // characters long and has to be wrapped to stay within 100 columns.
    HelpEntry verb{"render", "PATH --out OUT.png", QString(40, u'w').replace("w", "word "), {}};
    verb.options << HelpEntry{"--out", "OUT.png", "The file to write.", {}}
                 << HelpEntry{"--rotate", "x|y|z:DEG", "Turn the picture.", {}};
    page.sections << HelpSection{"VERBS", {verb}};
    page.seeAlso = {"other(1)"};
    return page;
}

}  // namespace

TEST(HelpPage, TextWrapsWithinAHundredColumnsAndIndentsOptionsUnderTheirVerb) {
    const QString text = helpText(samplePage());
    ASSERT_TRUE(text.startsWith("usage: tool VERB [ARGUMENTS]\n"));
    for (const QString& line : text.split('\n')) EXPECT_LE(line.size(), 100) << line.toStdString();
    EXPECT_TRUE(text.contains("\nverbs:\n  render PATH --out OUT.png\n"));
    EXPECT_TRUE(text.contains("\n      --out OUT.png         The file to write.\n"));
    EXPECT_FALSE(text.contains("\n\n\n"));
}

TEST(HelpPage, ManualEscapesWhatRoffWouldTakeAsRequests) {
    const QString man = manPage(samplePage(), "1.2");
    EXPECT_TRUE(man.startsWith(".TH TOOL 1 \"\" \"tool 1.2\" \"User Commands\"\n"));
    // A leading dot would be a request, a backslash an escape, a hyphen not a minus sign.
    EXPECT_TRUE(man.contains("\n\\&.starts with a dot and has a back\\eslash\n"));
    EXPECT_TRUE(man.contains(".TP\n\\fB\\-\\-rotate\\fR x|y|z:DEG\nTurn the picture.\n"));
    EXPECT_TRUE(man.contains(".RS\n") && man.contains(".RE\n"));
    EXPECT_TRUE(man.contains(".SH SEE ALSO\nother(1)\n"));
    // Catches page text that slipped through unescaped: a line that starts with a dot must be one
    // of these requests, so a new request in manPage() has to be added here.
    for (const QString& line : man.split('\n'))
        EXPECT_FALSE(line.startsWith('.') && !line.startsWith(".TH") && !line.startsWith(".SH") &&
                     !line.startsWith(".TP") && !line.startsWith(".PP") &&
                     !line.startsWith(".RS") && !line.startsWith(".RE"))
            << line.toStdString();
}
