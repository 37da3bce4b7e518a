/*
 * Checks the catalogue that joins the built-in effects with the user's effect files, and the two
 * functions that decide which effect is active after a menu choice or a change-shader command. The
 * catalogue is built from a folder made for each test. Effects are referred to by their index in
 * its records, with -1 for no effect.
 */
#include "display/EffectCatalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::display {
namespace {

// The files are created empty, so the catalogue is built from names alone. Failures use EXPECT
// because ASSERT cannot be used in a function that returns a value.
EffectCatalogue catalogueWithUserFiles(QTemporaryDir& dir, const QStringList& names) {
    QDir().mkpath(dir.filePath("TesuvoShader/old"));
    for (const QString& name : names) {
        QFile file(dir.filePath("TesuvoShader/" + name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    return EffectCatalogue::build(dir.path());
}

TEST(EffectCatalogue, BuiltInsFirstThenUserEffectsByName) {
    QTemporaryDir dir;
    const EffectCatalogue catalogue =
        catalogueWithUserFiles(dir, {"Zebra.FX", "blur.fx", "notes.txt"});
    const auto& records = catalogue.records();
    // Seven built-ins and two user effects; notes.txt is not counted.
    ASSERT_EQ(records.size(), 9u);
    EXPECT_EQ(records[0].commandId, 32809);
    EXPECT_EQ(records[0].name, "grayscale.fx");
    EXPECT_TRUE(records[0].path.endsWith("TesuvoShader/old/grayscale.fx"));
    EXPECT_EQ(records[EffectCatalogue::kToneCurveRgb].name, "tone_curve.fx");
    EXPECT_EQ(records[6].commandId, 33102);
    EXPECT_EQ(records[7].commandId, 33324);
    EXPECT_EQ(records[7].name, "zebra.fx");  // QDir::Name sorts capitals first
    EXPECT_EQ(records[7].menuText, "Zebra.FX");
    EXPECT_EQ(records[8].name, "blur.fx");
    // User commands count up from 33324 and user records from index 7, so 33325 is 7 + 1 = 8.
    EXPECT_EQ(catalogue.indexOfCommand(33325), 8);
    EXPECT_EQ(catalogue.indexOfCommand(1), -1);
    EXPECT_EQ(catalogue.indexOfName("SEPIA.fx"), 1);
}

TEST(EffectCatalogue, AtMost201UserEffects) {
    QTemporaryDir dir;
    QStringList names;
    for (int i = 0; i < 205; ++i) names << QString::asprintf("effect%03d.fx", i);
    const EffectCatalogue catalogue = catalogueWithUserFiles(dir, names);
    EXPECT_EQ(catalogue.records().size(), 7u + 201u);
    // The last of the 201 kept effects: 33324 + 200.
    EXPECT_EQ(catalogue.records().back().commandId, 33524);
}

TEST(EffectCatalogue, MenuChoicesAndChangeShaderModes) {
    QTemporaryDir dir;
    const EffectCatalogue catalogue = catalogueWithUserFiles(dir, {});
    EXPECT_EQ(effectAfterMenuChoice(-1, 1), 1);  // Sepia on
    EXPECT_EQ(effectAfterMenuChoice(0, 1), 1);   // Grayscale to Sepia
    EXPECT_EQ(effectAfterMenuChoice(1, 1), -1);  // Sepia again: off
    // Mode 0 ends with no effect, mode 1 turns the named one on and leaves it on if it already is,
    // and mode 2 toggles it. An unknown name keeps the active effect.
    const struct {
        int active;
        const char* name;
        int mode;
        int expected;
    } cases[] = {
        {2, "sepia.fx", 0, -1}, {1, "Sepia.fx", 2, -1},  {0, "Sepia.fx", 2, 1},
        {1, "SEPIA.FX", 1, 1},  {0, "missing.fx", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(effectAfterChangeShader(catalogue, c.active, c.name, c.mode), c.expected);
    }
}

}  // namespace
}  // namespace tesuvo::display
