// The incremental search over names: wildcards, regular expressions, letter case, direction,
// patterns too complex to match, and Migemo finding names written in kanji from their reading.
#include "filelist/IncrementalSearch.h"
#include "platform/MigemoLibrary.h"

#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

namespace tesuvo::filelist {
namespace {

std::optional<int> search(const QStringList& names, const QString& pattern, SearchOptions options,
                          int start = 0, bool forward = true) {
    return searchNames([&names](int i) { return names[i]; }, int(names.size()), pattern, options,
                       start, forward);
}

TEST(IncrementalSearch, WildcardsBecomeRegularExpressions) {
    EXPECT_EQ(wildcardToRegex("abc*1"), "abc.*1");
    EXPECT_EQ(wildcardToRegex("a?.jpg"), "a.{1}\\.jpg");
    EXPECT_EQ(wildcardToRegex("(x)+[y]{z}^$"), "\\(x\\)\\+\\[y\\]\\{z\\}\\^\\$");
    EXPECT_EQ(wildcardToRegex("a|b"), "a|b");
    EXPECT_EQ(wildcardToRegex("a\\*b"), "a\\*b");    // an escape stays as it is
    EXPECT_EQ(wildcardToRegex("dir\\"), "dir\\\\");  // a trailing backslash is literal
}

TEST(IncrementalSearch, FindsFromTheStartOfNamesInEitherDirection) {
    const QStringList names{"readme.txt", "abc-2.png", "abcdef1.jpg", "xabc1.jpg",
                            "ABC9.JPG",   "abcXjpg",   "abc.jpg",     "z\\dir"};
    const SearchOptions wildcard{true, true, false};
    const SearchOptions exactCase{true, false, false};
    const SearchOptions regex{false, true, false};
    struct Case {
        const char* pattern;
        SearchOptions options;
        int start;
        bool forward;
        std::optional<int> found;
    };
    for (const Case& c : {
             Case{"abc*1", wildcard, 0, true, 2},  // starts with abc, a 1 later on
             Case{"abc1", wildcard, 0, true, {}},  // inside a name only: no
             Case{"*abc1", wildcard, 0, true, 3},  // unless it starts with a star
             Case{"ABC*", exactCase, 0, true, 4},  // case kept
             Case{"abc9", exactCase, 0, true, {}},
             Case{"abc9", wildcard, 0, true, 4},     // case ignored
             Case{"abc.jpg", wildcard, 0, true, 6},  // a dot is a dot
             Case{"abc.jpg", regex, 0, true, 5},     // any character in a regex
             Case{"abc", wildcard, 3, true, 4},      // forward from 3
             Case{"abc", wildcard, 7, false, 6},     // backward from the end: the last
             Case{"abc", wildcard, 0, false, {}},    // backward from a name before them
             Case{"readme", wildcard, 8, true, {}},  // start outside the list
             Case{"z\\", wildcard, 0, true, 7},      // a trailing backslash matches one
             Case{"([", regex, 0, true, {}},         // does not compile
         }) {
        EXPECT_EQ(search(names, c.pattern, c.options, c.start, c.forward), c.found)
            << c.pattern << " from " << c.start;
    }
}

TEST(IncrementalSearch, APatternTooComplexToMatchReturns) {
    const QStringList names{QString(40, u'a'), "ab"};
    EXPECT_EQ(search(names, "(a*)*c", SearchOptions{false, false, false}), std::nullopt);
    EXPECT_EQ(search(names, "(a*)*b", SearchOptions{false, false, false}), 1);
}

TEST(IncrementalSearch, RunsOfLettersAreExpandedAndNothingElse) {
    QStringList asked;
    const QString expanded = expandRuns("ab-c*12.x{", [&asked](const QString& run) {
        asked << run;
        return run == "x" ? QString() : "(" + run + "|{" + run + "})";
    });
    EXPECT_EQ(asked, (QStringList{"ab-c", "x"}));
    EXPECT_EQ(expanded, "(ab-c|\\{ab-c\\})*12.x{");
    EXPECT_EQ(expandRuns("*123.", [](const QString&) { return QString("never"); }), "*123.");
}

TEST(IncrementalSearch, MigemoFindsAKanjiNameFromItsReading) {
    platform::MigemoLibrary& migemo = platform::MigemoLibrary::process();
    if (!migemo.IsAvailable() || !QFileInfo::exists("/usr/share/cmigemo/utf-8/migemo-dict"))
        GTEST_SKIP() << "C/Migemo or its dictionary is not installed";
    const QStringList names{QString::fromUtf8("写真.jpg"), QString::fromUtf8("漢字の本.png")};
    const SearchOptions withMigemo{true, true, true};
    EXPECT_EQ(search(names, "kanji", withMigemo), 1);
    EXPECT_EQ(search(names, "syasin", withMigemo), 0);
    EXPECT_EQ(search(names, "kanji", SearchOptions{true, true, false}), std::nullopt);
}

}  // namespace
}  // namespace tesuvo::filelist
