/*
 * Checks the typed settings layer over the ini file: the tables of keys and defaults, the store
 * that reads and writes single keys, and the snapshot that holds a set of values in memory. A
 * snapshot starts from the defaults, is filled by load() and written by save(), each of which can
 * take a filter deciding by section, key and write time which keys take part. Several tests verify
 * which keys those filters let through, since the frame and the view write different keys at exit.
 * The remaining ones cover colour packing, decimal prefixes and named choices.
 */
#include "platform/SettingsStore.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::platform {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    QString iniPath() const { return dir_.filePath("Tesuvo.ini"); }
    // An ASSERT that fails in here ends just this helper; the calling test is marked as failed but
    // carries on.
    void writeIni(const QByteArray& bytes) const {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readIni() const {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

TEST_F(SettingsStoreTest, WithNoFileEveryKeyHasItsDefault) {
    // The store is const and is only read from, so the absence of the file at the end shows that
    // reading a default does not write it out.
    const SettingsStore store(iniPath());
    struct NumberCase {
        NumberSetting id;
        int expected;
    };
    const NumberCase numbers[] = {
        {NumberSetting::Only1Instance, 1},
        {NumberSetting::ThumbPolygonSize, 96},
        {NumberSetting::TexSize, 6},
        {NumberSetting::HistoryCount, 20},
        {NumberSetting::DefaultReachListEndPolicy, 3},
        {NumberSetting::ThumbnailRowCountMax, -1},
        {NumberSetting::BGColorA, 127},
        {NumberSetting::BGColorR, 85},
        {NumberSetting::Right, 640},
        {NumberSetting::Bottom, 480},
        {NumberSetting::EffectMode, -1},
        {NumberSetting::EffectTime, 500},
        {NumberSetting::MovieEndPolicy, 1},
        {NumberSetting::GSDpi, 144},
        {NumberSetting::IgnoreCase, 1},
        {NumberSetting::TextureFilter, 1},
        {NumberSetting::MovieVolume, 80},
        {NumberSetting::AutoSlideShowIntervalTime, 3000},
    };
    for (const NumberCase& c : numbers)
        EXPECT_EQ(store.read(c.id), c.expected) << definition(c.id).key;

    EXPECT_EQ(store.read(StringSetting::LoopeRate), "2.0");
    EXPECT_EQ(store.read(StringSetting::FontFamily), "MS UI Gothic");
    EXPECT_EQ(store.read(StringSetting::Extensions),
              ".avi;.wmv;.mpg;.mpa;.mpeg;.vob;.rm;.gif;.m2p;");
    EXPECT_EQ(store.read(StringSetting::IgnoreExtensions), ".rm;.vob;.asf;");
    EXPECT_TRUE(store.read(StringSetting::BrowseMapURL).endsWith("ll=$Latitude,$Longitude"));
    EXPECT_EQ(store.read(StringSetting::LastPathName), "");

    // A snapshot starts from the same defaults.
    const SettingsSnapshot snapshot;
    // Goes through the whole number table, so a key added later is compared too, without being
    // listed above.
    for (const NumberSettingDef& def : numberSettings())
        EXPECT_EQ(snapshot.number(def.id), store.read(def.id)) << def.key;
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(SettingsStoreTest, TableNamesEveryKeyOncePerSection) {
    QSet<QString> seen;
    const auto add = [&](const char* section, const char* key) {
        // Ini names are compared without case, so the joined name is lowered first:
        // "Settings.TexSize" and "settings.texsize" would be the same entry in the file. The same
        // key name in two different sections is allowed.
        const QString name = QString::fromLatin1(section) + u'.' + QString::fromLatin1(key);
        EXPECT_FALSE(seen.contains(name.toLower())) << qPrintable(name);
        seen.insert(name.toLower());
    };
    for (const NumberSettingDef& def : numberSettings()) add(def.section, def.key);
    for (const StringSettingDef& def : stringSettings()) add(def.section, def.key);
}

TEST_F(SettingsStoreTest, HistoryCountsBelowZeroReadAndWriteAsZero) {
    writeIni("[Settings]\nHistoryCount=-5\nHistory2Count=-1\n");
    SettingsStore store(iniPath());
    EXPECT_EQ(store.read(NumberSetting::HistoryCount), 0);
    EXPECT_EQ(store.read(NumberSetting::History2Count), 0);

    store.write(NumberSetting::HistoryCount, -7);
    // Reads the raw entry with a fallback of 99, which shows that 0 was really stored. read()
    // alone could not prove this, since it also lifts negative values to zero.
    EXPECT_EQ(store.readNumber("Settings", "HistoryCount", 99), 0);
    // Other keys keep negative values as they are.
    store.write(NumberSetting::EffectMode, -1);
    EXPECT_EQ(store.read(NumberSetting::EffectMode), -1);
}

TEST(SettingsValues, LoupeRateIsTheDecimalPrefix) {
    struct Case {
        const char* text;
        double expected;
    };
    // Parsing stops at the first character that cannot continue the number, and text with no
    // number gives 0.0. Leading blanks and a sign are accepted, and an exponent counts as part of
    // the number, so "1e1" is 10 and not 1.
    const Case cases[] = {{"2.0", 2.0},    {"abc", 0.0}, {"1.5x", 1.5}, {" 3", 3.0},
                          {"+4.25", 4.25}, {"", 0.0},    {"-1", -1.0},  {"1e1", 10.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(parseDecimalPrefix(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(SettingsValues, BackgroundColourCombinesAndSplits) {
    EXPECT_EQ(combineColor(127, 85, 85, 85), 0x7F555555u);
    // The parts run from alpha in the top byte down to blue. 300 is 0x12C and keeps 0x2C, -1
    // becomes 0xFF, 256 becomes 0x00 and 0x1FF becomes 0xFF, so no part spills into its neighbour.
    EXPECT_EQ(combineColor(300, -1, 256, 0x1FF), 0x2CFF00FFu);  // each part cut to 8 bits
    const ColorParts parts = splitColor(0x80FF1002u);
    EXPECT_EQ(parts.alpha, 0x80);
    EXPECT_EQ(parts.red, 0xFF);
    EXPECT_EQ(parts.green, 0x10);
    EXPECT_EQ(parts.blue, 0x02);
}

TEST_F(SettingsStoreTest, SearchFlagsAreReadWithoutBeingWritten) {
    const QByteArray original = "[Search]\nRegex=1\nIgnoreCase=0\n";
    writeIni(original);
    SettingsStore store(iniPath());
    SettingsSnapshot search;
    // The filter receives section, key and write time, and a key is loaded when it returns true.
    // Migemo passes the filter but is not in the file, so it reads as off.
    search.load(store, [](const char* section, const char*, unsigned) {
        return QByteArray(section) == "Search";
    });
    EXPECT_TRUE(search.flag(NumberSetting::Regex));
    EXPECT_FALSE(search.flag(NumberSetting::IgnoreCase));
    EXPECT_FALSE(search.flag(NumberSetting::Migemo));

    // Exit writes of the frame and the view leave the search keys alone.
    SettingsSnapshot all;
    // Loaded without a filter, so this snapshot does hold the search values; that they are not
    // written back depends on the two exit filters alone.
    all.load(store);
    all.save(store, &SettingsSnapshot::isFrameExitKey);
    all.save(store, &SettingsSnapshot::isViewExitKey);
    // The exit keys are added after the existing text, so the comparison covers just the
    // beginning, which must match byte for byte. Migemo would appear if a default search key were
    // written.
    EXPECT_TRUE(readIni().startsWith(original));
    EXPECT_FALSE(readIni().contains("Migemo"));
}

TEST_F(SettingsStoreTest, ExitWritesAreSplitBetweenFrameAndView) {
    SettingsStore store(iniPath());
    SettingsSnapshot values;
    // The values are set in memory and the ini file does not exist yet, so what the store returns
    // below comes either from one of the two saves or from a default.
    values.setNumber(NumberSetting::Left, 10);
    values.setFlag(NumberSetting::AutoHideMenu, true);
    values.setString(StringSetting::LastPathName, "/pictures/");
    values.setNumber(NumberSetting::TexSize, 9);  // a dialog key: never written at exit

    values.save(store, &SettingsSnapshot::isFrameExitKey);
    EXPECT_EQ(store.read(NumberSetting::Left), 10);
    EXPECT_EQ(store.read(NumberSetting::AutoHideMenu), 1);
    // The path belongs to the view, so it still has its empty default after the frame's save.
    EXPECT_EQ(store.read(StringSetting::LastPathName), "");

    values.save(store, &SettingsSnapshot::isViewExitKey);
    EXPECT_EQ(store.read(StringSetting::LastPathName), "/pictures/");
    EXPECT_EQ(store.read(NumberSetting::ThumbPolygonSize), 96);  // written at exit too
    // TexSize is looked up by name with -1 as the fallback to prove that the file has no such
    // entry. The typed read would answer with the default and hide the difference.
    EXPECT_EQ(store.readNumber("Settings", "TexSize", -1), -1);
}

TEST(SettingsChoices, EveryChoiceKeyDefaultsToOneOfItsNamedValues) {
    QSet<int> keysWithChoices;
    // Collects the ids in a set first, so a key with several choices is examined once.
    for (const ChoiceDef& choice : settingChoices()) keysWithChoices.insert(int(choice.id));
    ASSERT_FALSE(keysWithChoices.isEmpty());
    for (int key : keysWithChoices) {
        const NumberSettingDef& def = definition(NumberSetting(key));
        EXPECT_NE(choiceName(def.id, def.fallback), nullptr) << def.key;
        QSet<QString> names;
        QSet<int> values;
        for (const ChoiceDef& choice : settingChoices()) {
            if (choice.id != def.id) continue;
            // Names and values must each be unique within a key, so that a lookup in either
            // direction has one answer. Different keys may share both.
            EXPECT_FALSE(names.contains(choice.name)) << def.key << " " << choice.name;
            EXPECT_FALSE(values.contains(choice.value)) << def.key << " " << choice.value;
            names.insert(choice.name);
            values.insert(choice.value);
        }
    }
    EXPECT_STREQ(choiceName(NumberSetting::FitAlways, choice::FitAlways::OriginalSize),
                 "OriginalSize");
    // Null means that the value has no name: 8 is not a choice of FitAlways, and GSDpi has no
    // named choices, so even its default of 144 gives null.
    EXPECT_EQ(choiceName(NumberSetting::FitAlways, 8), nullptr);
    EXPECT_EQ(choiceName(NumberSetting::GSDpi, 144), nullptr);
}

TEST(SettingsOwners, ViewReadsItsExitKeysAndTheKeysMarkedForIt) {
    // Runs a filter over both tables and gathers the names of the keys it accepts. The section is
    // dropped from the result.
    const auto keySet = [](SettingsSnapshot::Filter filter) {
        QSet<QString> keys;
        for (const NumberSettingDef& def : numberSettings())
            if (filter(def.section, def.key, def.writtenAt)) keys.insert(def.key);
        for (const StringSettingDef& def : stringSettings())
            if (filter(def.section, def.key, def.writtenAt)) keys.insert(def.key);
        return keys;
    };
    // isViewKey is wider than isViewExitKey: TexSize is among the keys the view reads, yet it is
    // not written at exit.
    const QSet<QString> view = keySet(&SettingsSnapshot::isViewKey);
    const QSet<QString> frame = keySet(&SettingsSnapshot::isFrameExitKey);
    for (const char* key :
         {"LoopeSizeX", "SortWhenOpenTFL", "DisplayImageCount", "TexSize", "TextureFilter",
          "EnableEffect", "EffectMode", "EffectTime", "ShowExifGpsInfo", "LastPathName",
          "IsEnabledNullLoupeCursor", "ShowThumb", "AutoDisplayFileListByMousePosition"})
        EXPECT_TRUE(view.contains(key)) << key;
    for (const char* key : {"Left", "IsFullscreen", "AutoHideMenu", "Only1Instance", "GSDpi",
                            "MovieEndPolicy", "Regex"})
        EXPECT_FALSE(view.contains(key)) << key;
    // An exact comparison, so a key that newly gets the frame's exit mark fails here until it is
    // listed. The view's set is checked by samples only.
    EXPECT_EQ(frame, (QSet<QString>{"Left", "Top", "Right", "Bottom", "IsFullscreen",
                                    "IsTopMostWindow", "AutoHideMenu", "ToolBarPos"}));
}

}  // namespace
}  // namespace tesuvo::platform
