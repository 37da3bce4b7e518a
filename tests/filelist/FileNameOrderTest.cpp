#include "filelist/FileNameOrder.h"
#include "platform/Random.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tesuvo::filelist {
namespace {

FileListEntry makeEntry(const QString& name, const QString& folder = QStringLiteral("/f/")) {
    FileListEntry entry;
    entry.folder = folder;
    entry.setName(name);
    return entry;
}

// A group of files in "/f/" from space-separated names.
EntryGroup makeGroup(const char* names) {
    EntryGroup group;
    for (const QString& name : QString::fromUtf8(names).split(u' ', Qt::SkipEmptyParts))
        group.push_back(makeEntry(name));
    return group;
}

// The names of a group, space-separated, so that a failure prints readably.
std::string namesOf(const EntryGroup& group) {
    QStringList names;
    for (const FileListEntry& entry : group) names << entry.name;
    return names.join(u' ').toStdString();
}

void sortOne(EntryGroup& group, int ordering, int rule, const RandomDraw& random = {}) {
    EntryGroup* groups[] = {&group};
    sortGroups(groups, ordering, rule, random);
}

// Hands out a fixed list of draws and counts how many were taken.
class ScriptedDraws {
public:
    explicit ScriptedDraws(std::vector<int> values) : values_(std::move(values)) {}

    RandomDraw draw() {
        return [this] {
            if (used_ >= values_.size()) {
                ADD_FAILURE() << "more draws taken than scripted (" << values_.size() << ")";
                return 0;
            }
            return values_[used_++];
        };
    }
    size_t used() const { return used_; }

private:
    std::vector<int> values_;
    size_t used_ = 0;
};

// --- Ordering by name --------------------------------------------------------------------------

TEST(FileNameOrder, NamesOrderUnderEachRule) {
    struct Case {
        int rule;
        const char* expected;  // also the input, scrambled
    };
    const Case cases[] = {
        // Numbers by value only for the numeric rule.
        {kWindowsXpLike, "img2.jpg img10.jpg img100.jpg"},
        {kWindows2000Like, "img10.jpg img100.jpg img2.jpg"},
        {kUnicode, "img10.jpg img100.jpg img2.jpg"},
        // A circled twelve at the end reads as 12; in the middle it stays a symbol, which sorts
        // after every ASCII character.
        {kWindowsXpLike, "img2.jpg img11.jpg img⑫.jpg img13.jpg"},
        {kWindows2000Like, "img11.jpg img13.jpg img2.jpg img⑫.jpg"},
        {kUnicode, "img11.jpg img13.jpg img2.jpg img⑫.jpg"},
        {kWindowsXpLike, "a11b.jpg a13b.jpg a⑫b.jpg"},
        // The same for a kanji numeral.
        {kWindowsXpLike, "第2.jpg 第三.jpg 第4.jpg"},
        {kWindows2000Like, "第2.jpg 第4.jpg 第三.jpg"},
        {kUnicode, "第2.jpg 第4.jpg 第三.jpg"},
        {kWindowsXpLike, "第2章.jpg 第4章.jpg 第三章.jpg"},
        // Other trailing numerals: full-width digits, Roman numerals, a two-digit circled one.
        {kWindowsXpLike, "v2.png v３.png v4.png"},
        {kWindowsXpLike, "Ⅱ.png 3.png Ⅳ.png"},
        {kWindowsXpLike, "p19.png p⑳.png p21.png"},
        // Hiragana shares the key of its katakana; the tie goes to the lower code unit.
        {kWindowsXpLike, "あ.jpg ア.jpg い.jpg"},
        {kWindows2000Like, "あ.jpg ア.jpg い.jpg"},
        {kUnicode, "あ.jpg い.jpg ア.jpg"},
        // "_" comes before digits and letters, "-" after all letters.
        {kWindowsXpLike, "a_b.jpg a5b.jpg aab.jpg azb.jpg a-b.jpg"},
        {kWindows2000Like, "a_b.jpg a5b.jpg aab.jpg azb.jpg a-b.jpg"},
        {kUnicode, "a-b.jpg a5b.jpg a_b.jpg aab.jpg azb.jpg"},
        // Each digit run is padded against the runs of the same number in the group.
        {kWindowsXpLike, "a1b10.jpg a10b2.jpg"},
        {kWindows2000Like, "a10b2.jpg a1b10.jpg"},
        {kUnicode, "a10b2.jpg a1b10.jpg"},
        {kWindowsXpLike, "9a.jpg 10a.jpg b5.jpg"},
        {kWindows2000Like, "10a.jpg 9a.jpg b5.jpg"},
        // Leading zeros make equal keys, which then go by the lower-cased name.
        {kWindowsXpLike, "a01.jpg a1.jpg a02.jpg a2.jpg"},
        {kWindows2000Like, "a01.jpg a02.jpg a1.jpg a2.jpg"},
        // Letter case does not count; a key that is a prefix of another comes first.
        {kWindowsXpLike, "a.jpg B.jpg c.jpg c.jpgx"},
        {kWindows2000Like, "a.jpg B.jpg c.jpg c.jpgx"},
        {kUnicode, "a.jpg B.jpg c.jpg c.jpgx"},
        // Code units, not code points: a surrogate pair sorts before U+FF41.
        {kUnicode, "😀.jpg ａ.jpg"},
    };
    for (const Case& c : cases) {
        const EntryGroup expected = makeGroup(c.expected);
        EntryGroup reversedInput(expected.rbegin(), expected.rend());
        EntryGroup rotatedInput = expected;
        std::rotate(rotatedInput.begin(), rotatedInput.begin() + 1, rotatedInput.end());
        for (EntryGroup input : {reversedInput, rotatedInput}) {
            EntryGroup group = input;
            sortOne(group, kByName, c.rule);
            EXPECT_EQ(namesOf(group), c.expected) << "rule " << c.rule;

            // The reversed ordering is the exact reverse, ties included.
            group = input;
            sortOne(group, kByNameReversed, c.rule);
            EXPECT_EQ(namesOf(group), namesOf(EntryGroup(expected.rbegin(), expected.rend())))
                << "rule " << c.rule;
        }
    }
}

TEST(FileNameOrder, FoldersAndArchivesKeepTheirEntriesTogether) {
    struct Item {
        const char* folder;
        const char* archive;
        const char* name;
    };
    const Item items[] = {
        {"/f/", "", "b.jpg"},      {"/e/x/", "", "c.jpg"},    {"/f/", "", "a.jpg"},
        {"/e/x/", "", "a10.jpg"},  {"/e/x/", "", "a9.jpg"},   {"/F/", "", "z.jpg"},
        {"/f/", "b.zip", "a.jpg"}, {"/f/", "a.zip", "b.jpg"}, {"/ａ/", "", "a.jpg"},
        {"/😀/", "", "b.jpg"},
    };
    // Folders by code unit ("/F/" before "/e/", the surrogate pair before U+FF41), then the
    // archive (none first), then the name under the rule.
    const char* const byKey =
        "/F/z.jpg /e/x/a9.jpg /e/x/a10.jpg /e/x/c.jpg /f/a.jpg /f/b.jpg /f/a.zip[b.jpg] "
        "/f/b.zip[a.jpg] /😀/b.jpg /ａ/a.jpg";
    const char* const byDigits =
        "/F/z.jpg /e/x/a10.jpg /e/x/a9.jpg /e/x/c.jpg /f/a.jpg /f/b.jpg /f/a.zip[b.jpg] "
        "/f/b.zip[a.jpg] /😀/b.jpg /ａ/a.jpg";
    const struct {
        int rule;
        const char* expected;
    } cases[] = {{kWindowsXpLike, byKey}, {kWindows2000Like, byDigits}, {kUnicode, byDigits}};

    for (const auto& c : cases) {
        EntryGroup group;
        for (const Item& item : items) {
            FileListEntry entry =
                makeEntry(QString::fromUtf8(item.name), QString::fromUtf8(item.folder));
            entry.archive = QString::fromUtf8(item.archive);
            group.push_back(entry);
        }
        sortOne(group, kByName, c.rule);
        QStringList paths;
        for (const FileListEntry& entry : group) paths << entry.displayPath();
        EXPECT_EQ(paths.join(u' ').toStdString(), c.expected) << "rule " << c.rule;
    }
}

// --- Sort keys ---------------------------------------------------------------------------------

TEST(FileNameOrder, SortKeysRemapAndPadDigitRuns) {
    struct Case {
        const char* names;
        bool numeric;
        std::vector<QByteArray> keys;
    };
    const Case cases[] = {
        // Runs are padded with "A" (the remapped "0") per run number: the run at the very start
        // is run 0, so "9" is padded against "10" and "5" against "123".
        {"9a.jpg 10a.jpg x5.jpg x123.jpg", true, {"AJa.jpg", "BAa.jpg", "xAAF.jpg", "xBCD.jpg"}},
        {"9a.jpg 10a.jpg x5.jpg x123.jpg", false, {"Ja.jpg", "BAa.jpg", "xF.jpg", "xBCD.jpg"}},
        {"a1b10.png a10b2.png", true, {"aABbBA.png", "aBAbAC.png"}},
        // The remapped punctuation; the extension is appended as it is.
        {"'+-;@[]^_`{}~.txt",
         true,
         {QByteArray("\x7C\x3C\x7E\x2F\x30\x31\x32\x33\x34\x35\x36\x37\x38.txt")}},
        {"A!#,=.b.~_1", true, {"a!#,=.b.~_1"}},
        {"x.10 y_2.Z9", false, {"x.10", "y4C.z9"}},
    };
    for (const Case& c : cases) {
        EntryGroup group = makeGroup(c.names);
        buildSortKeys(group, c.numeric);
        ASSERT_EQ(group.size(), c.keys.size());
        for (size_t i = 0; i < group.size(); ++i)
            EXPECT_EQ(group[i].sortKey, c.keys[i])
                << c.names << " #" << i << " numeric " << c.numeric;
    }

    // A folder has no extension: its whole name is remapped and padded.
    EntryGroup group{makeEntry("x.10"), makeEntry("x.10")};
    group[0].kind = FileListEntry::Folder;
    buildSortKeys(group, true);
    EXPECT_EQ(group[0].sortKey, QByteArray("x.BA"));
    EXPECT_EQ(group[1].sortKey, QByteArray("x.10"));
}

TEST(FileNameOrder, TrailingNumeralsAndHiraganaShareKeys) {
    struct Case {
        const char* a;
        const char* b;
        bool sameNumeric;
        bool samePlain;
    };
    const Case cases[] = {
        {"img⑫.jpg", "img12.jpg", true, false},
        {"第三.jpg", "第3.jpg", true, false},
        {"壱弐.txt", "12.txt", true, false},
        {"v３.png", "v3.png", true, false},
        {"Ⅷ.png", "8.png", true, false},
        {"⑳", "20", true, false},
        // Not at the end of the name proper.
        {"a⑫b.jpg", "a12b.jpg", false, false},
        {"三a.jpg", "3a.jpg", false, false},
        {"第三章.jpg", "第3章.jpg", false, false},
        {"a.三", "a.3", false, false},
        // Hiragana folds into katakana over U+3041..U+3093 only.
        {"あ.jpg", "ア.jpg", true, true},
        {"ぁ.jpg", "ァ.jpg", true, true},
        {"ん.jpg", "ン.jpg", true, true},
        {"ゔ.jpg", "ヴ.jpg", false, false},
    };
    for (const Case& c : cases) {
        for (bool numeric : {true, false}) {
            EntryGroup group{makeEntry(QString::fromUtf8(c.a)), makeEntry(QString::fromUtf8(c.b))};
            buildSortKeys(group, numeric);
            EXPECT_EQ(group[0].sortKey == group[1].sortKey, numeric ? c.sameNumeric : c.samePlain)
                << c.a << " vs " << c.b << " numeric " << numeric;
        }
    }
}

// --- Ordering by time and size -----------------------------------------------------------------

TEST(FileNameOrder, TimeAndSizeOrderingsBreakTiesByName) {
    struct Item {
        const char* name;
        int64_t value;  // the time or the size, whichever the ordering uses
    };
    const std::vector<Item> mixed = {{"img10.jpg", 5}, {"a.jpg", 9}, {"img2.jpg", 5}, {"z.jpg", 1}};
    const std::vector<Item> kana = {{"ア.jpg", 5}, {"b.jpg", 7}, {"あ.jpg", 5}};
    const std::vector<Item> kanaApart = {{"あ.jpg", 9}, {"ア.jpg", 1}};
    struct Case {
        const std::vector<Item>* items;
        int ordering;
        int rule;
        const char* expected;
    };
    const Case cases[] = {
        {&mixed, kByTime, kWindowsXpLike, "z.jpg img2.jpg img10.jpg a.jpg"},
        {&mixed, kByTime, kWindows2000Like, "z.jpg img10.jpg img2.jpg a.jpg"},
        {&mixed, kByTime, kUnicode, "z.jpg img10.jpg img2.jpg a.jpg"},
        // Reversed after ordering: the newest first, equal times in reverse name order.
        {&mixed, kByTimeReversed, kWindowsXpLike, "a.jpg img10.jpg img2.jpg z.jpg"},
        {&mixed, kByTimeReversed, kUnicode, "a.jpg img2.jpg img10.jpg z.jpg"},
        {&kana, kByTime, kWindowsXpLike, "あ.jpg ア.jpg b.jpg"},
        {&kana, kByTimeReversed, kWindowsXpLike, "b.jpg ア.jpg あ.jpg"},
        {&kanaApart, kByTime, kWindowsXpLike, "ア.jpg あ.jpg"},
        {&mixed, kBySize, kWindowsXpLike, "z.jpg img2.jpg img10.jpg a.jpg"},
        {&mixed, kBySize, kWindows2000Like, "z.jpg img10.jpg img2.jpg a.jpg"},
        {&mixed, kBySizeReversed, kWindowsXpLike, "a.jpg img10.jpg img2.jpg z.jpg"},
        {&mixed, kBySizeReversed, kWindows2000Like, "a.jpg img2.jpg img10.jpg z.jpg"},
        {&kana, kBySize, kWindows2000Like, "あ.jpg ア.jpg b.jpg"},
        {&kana, kBySizeReversed, kWindows2000Like, "b.jpg ア.jpg あ.jpg"},
        {&kanaApart, kBySizeReversed, kWindowsXpLike, "あ.jpg ア.jpg"},
    };
    for (const Case& c : cases) {
        const bool bySize = c.ordering == kBySize || c.ordering == kBySizeReversed;
        EntryGroup group;
        for (const Item& item : *c.items) {
            FileListEntry entry = makeEntry(QString::fromUtf8(item.name));
            // The other value runs against the one ordered by, so it cannot decide by accident.
            (bySize ? entry.size : entry.time) = item.value;
            (bySize ? entry.time : entry.size) = 100 - item.value;
            group.push_back(entry);
        }
        sortOne(group, c.ordering, c.rule);
        EXPECT_EQ(namesOf(group), c.expected) << "ordering " << c.ordering << " rule " << c.rule;
    }
}

// --- Shuffle and rotation ----------------------------------------------------------------------

TEST(FileNameOrder, RotationStartsFromTheCurrentOrder) {
    struct Case {
        int firstDraw, secondDraw;
        const char* afterFirst;
        const char* afterSecond;
    };
    const Case cases[] = {
        {7, 1, "c d e a b", "d e a b c"},
        {2, 3, "c d e a b", "a b c d e"},
        {4, 4, "e a b c d", "d e a b c"},
        {5, 0, "a b c d e", "a b c d e"},
    };
    for (const Case& c : cases) {
        EntryGroup group = makeGroup("a b c d e");
        ScriptedDraws draws({c.firstDraw, c.secondDraw});
        sortOne(group, kRotateRandom, kWindowsXpLike, draws.draw());
        EXPECT_EQ(namesOf(group), c.afterFirst);
        sortOne(group, kRotateRandom, kWindowsXpLike, draws.draw());
        EXPECT_EQ(namesOf(group), c.afterSecond);
        EXPECT_EQ(draws.used(), 2u);
    }

    // Several groups in one call: one draw each, in turn.
    EntryGroup first = makeGroup("a b c");
    EntryGroup second = makeGroup("p q r s");
    EntryGroup* groups[] = {&first, &second};
    ScriptedDraws draws({1, 3});
    sortGroups(groups, kRotateRandom, kUnicode, draws.draw());
    EXPECT_EQ(namesOf(first), "b c a");
    EXPECT_EQ(namesOf(second), "s p q r");
}

TEST(FileNameOrder, ShuffleFollowsScriptedDraws) {
    struct Case {
        const char* names;
        std::vector<int> draws;
        const char* expected;
    };
    const Case cases[] = {
        {"a b c", {0, 0}, "c a b"},
        {"a b c", {1, 2}, "a b c"},
        {"a b c", {32769, 1}, "a c b"},
        // Only the low 15 bits of a draw count: 32768 acts as 0, not as 32768 % 3 == 2.
        {"a b c", {0, 32768}, "c a b"},
        {"a b c d", {1, 0, 5}, "c d a b"},
        {"a", {}, "a"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        EntryGroup group = makeGroup(c.names);
        ScriptedDraws draws(c.draws);
        sortOne(group, kShuffle, kWindowsXpLike, draws.draw());
        EXPECT_EQ(namesOf(group), c.expected) << c.names;
        EXPECT_EQ(draws.used(), c.draws.size()) << c.names;
    }
}

EntryGroup numberedGroup(int count) {
    EntryGroup group;
    group.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) group.push_back(makeEntry(QString::number(i)));
    return group;
}

TEST(FileNameOrder, ShuffleWidensDrawsBeyond32767) {
    // All draws 0 move each new element to the front, except at the last position: there the
    // widened draw (1 << 15) + 0 = 32768 picks the element itself. A single draw would pick 1.
    constexpr int kCount = 32769;
    std::vector<int> values(32770, 0);
    values[32768] = 1;
    ScriptedDraws draws(values);
    EntryGroup group = numberedGroup(kCount);
    sortOne(group, kShuffle, kWindowsXpLike, draws.draw());
    EXPECT_EQ(draws.used(), values.size());
    ASSERT_EQ(group.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(group[0].name, QStringLiteral("32767"));
    for (int i = 1; i <= 32767; ++i)
        ASSERT_EQ(group[static_cast<size_t>(i)].name, QString::number(i - 1)) << "position " << i;
    EXPECT_EQ(group[32768].name, QStringLiteral("32768"));
}

TEST(FileNameOrder, ShuffleOfALargeGroupIsAPermutation) {
    constexpr int kCount = 40000;
    platform::SimpleRandom::Engine engine{12345};
    size_t used = 0;
    EntryGroup group = numberedGroup(kCount);
    sortOne(group, kShuffle, kWindowsXpLike, [&] {
        ++used;
        return engine.next();
    });
    // One draw per position, two once the position range passes 32767.
    EXPECT_EQ(used, static_cast<size_t>((kCount - 1) + (kCount - 32767)));

    std::vector<bool> seen(kCount, false);
    int moved = 0;
    int movedHigh = 0;
    for (size_t i = 0; i < group.size(); ++i) {
        bool ok = false;
        const int value = group[i].name.toInt(&ok);
        ASSERT_TRUE(ok && value >= 0 && value < kCount) << qPrintable(group[i].name);
        ASSERT_FALSE(seen[static_cast<size_t>(value)]) << value;
        seen[static_cast<size_t>(value)] = true;
        if (static_cast<size_t>(value) != i) ++moved;
        if (value >= 32768 && static_cast<size_t>(value) != i) ++movedHigh;
    }
    EXPECT_EQ(group.size(), static_cast<size_t>(kCount));
    // A real shuffle leaves few elements in place, the ones past 32767 included.
    EXPECT_GT(moved, kCount * 9 / 10);
    EXPECT_GT(movedHigh, (kCount - 32768) * 9 / 10);
}

// --- What stays untouched ----------------------------------------------------------------------

TEST(FileNameOrder, OrderingsAboveSevenLeaveTheGroupAlone) {
    for (int ordering : {8, 9, 100}) {
        for (int rule : {kWindowsXpLike, kWindows2000Like, kUnicode}) {
            EntryGroup group = makeGroup("img10.jpg b.jpg ア.jpg img2.jpg あ.jpg a.jpg");
            ScriptedDraws draws(std::vector<int>{});
            sortOne(group, ordering, rule, draws.draw());
            EXPECT_EQ(namesOf(group), "img10.jpg b.jpg ア.jpg img2.jpg あ.jpg a.jpg")
                << "ordering " << ordering << " rule " << rule;
            EXPECT_EQ(draws.used(), 0u);
        }
    }
}

TEST(FileNameOrder, NoKeysRemainAfterOrdering) {
    for (int ordering = kByName; ordering <= 9; ++ordering) {
        for (int rule : {kWindowsXpLike, kWindows2000Like, kUnicode}) {
            // Equal keys with equal times and sizes, so that the tie ordering runs too.
            EntryGroup group = makeGroup("ア.jpg img10.jpg あ.jpg a01.jpg a1.jpg img2.jpg");
            platform::SimpleRandom::Engine engine{7};
            sortOne(group, ordering, rule, [&] { return engine.next(); });
            for (const FileListEntry& entry : group) {
                EXPECT_TRUE(entry.sortKey.isEmpty())
                    << "ordering " << ordering << " rule " << rule << " " << qPrintable(entry.name);
                EXPECT_TRUE(entry.tieKey.isEmpty())
                    << "ordering " << ordering << " rule " << rule << " " << qPrintable(entry.name);
            }
        }
    }
}

}  // namespace
}  // namespace tesuvo::filelist
