/*
 * Checks how an effect file is loaded with its includes merged into one text, and which recognised
 * parameters are found in it. Each test writes small shader files into a temporary folder and
 * loads one by its full path. A loaded source has ok, the code and a parameter set; a refused one
 * has empty code and an error that says what was wrong.
 */
#include "display/EffectSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::display {
namespace {

// Creates missing parent folders first. A failed ASSERT here leaves only this helper, not the test
// that called it.
void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(EffectSource, IncludesResolveFromTheIncludingFileAndCyclesEnd) {
    QTemporaryDir dir;
    write(dir.filePath("tone.fx"),
          "#include \"lib/common.glsl\"\n"
          "uniform sampler2D ToneCurveTexture;\n"
          "vec4 technique_tesuvo(vec2 uv, vec4 color) { return lookUp(color); }\n");
    // more.glsl is looked up in lib, beside this file, and ../tone.fx leads back to the start.
    // Together with more.glsl's include of common.glsl this makes two cycles.
    write(dir.filePath("lib/common.glsl"),
          "#include \"more.glsl\"\n#include \"../tone.fx\"\nfloat common_marker;\n");
    write(dir.filePath("lib/more.glsl"), "  #  include \"common.glsl\"\nfloat more_marker;\n");
    const QString before = QDir::currentPath();
    const EffectSource source = LoadEffectSource(dir.filePath("tone.fx"));
    // Includes must be resolved without changing the process's working directory, which all its
    // threads share.
    EXPECT_EQ(QDir::currentPath(), before);
    ASSERT_TRUE(source.ok) << source.error.toStdString();
    EXPECT_TRUE(source.code.contains("more_marker"));
    // Each file enters the merged text once, however often the cycles name it.
    EXPECT_EQ(source.code.count("common_marker"), 1);
    EXPECT_EQ(source.code.count("technique_tesuvo"), 1);
    EXPECT_FALSE(source.code.contains("#include"));
    EXPECT_EQ(source.parameters, QSet<QString>{"ToneCurveTexture"});
    EXPECT_FALSE(source.disablesHalfPixelOffset());
}

TEST(EffectSource, RefusesWhatCannotBeUsedAndSaysWhy) {
    QTemporaryDir dir;
    write(dir.filePath("no-function.fx"), "vec4 something(vec2 uv) { return vec4(1.0); }\n");
    write(dir.filePath("missing-include.fx"),
          "#include \"nowhere.glsl\"\nvec4 technique_tesuvo(vec2 uv, vec4 c) { return c; }\n");
    // Includes repeated at two levels: 100 x 100 copies of a kilobyte.
    write(dir.filePath("include-bomb.fx"), QByteArray("#include \"middle.glsl\"\n").repeated(100));
    // There is no cycle here, so only the size limit ends it: 100 x 100 copies of about a kilobyte
    // come to some 10 MB.
    write(dir.filePath("middle.glsl"), QByteArray("#include \"leaf.glsl\"\n").repeated(100));
    write(dir.filePath("leaf.glsl"), "// " + QByteArray(1024, 'x') + "\n");
    // The length of 20 is given because a plain C string would end at the NUL inside the name.
    write(dir.filePath("nul-in-include.fx"), QByteArray("#include \"a\0b.glsl\"\n", 20));
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {{"no-function.fx", "no function"},
                 {"missing-include.fx", "nowhere.glsl: not found"},
                 {"absent.fx", "absent.fx: not found"},
                 {"include-bomb.fx", "too large with its includes"},
                 {"nul-in-include.fx", "an include name holds a NUL character"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const EffectSource source = LoadEffectSource(dir.filePath(c.file));
        EXPECT_FALSE(source.ok);
        EXPECT_TRUE(source.code.isEmpty());
        EXPECT_TRUE(source.error.contains(c.reason)) << source.error.toStdString();
    }
}

TEST(EffectSource, RecognisedParametersAreFoundAsWholeWords) {
    QTemporaryDir dir;
    write(dir.filePath("edge.fx"),
          "#define DISABLE_HALF_PIXEL_OFFSET\n"
          "uniform vec4 OneTexelDiff;\nuniform vec2 TextureSize;\nfloat MyTextureSizeish;\n"
          "vec4 technique_tesuvo(vec2 uv, vec4 color) { return color; }\n");
    const EffectSource source = LoadEffectSource(dir.filePath("edge.fx"));
    ASSERT_TRUE(source.ok);
    // A #define counts like a uniform: its name lands in the same set, and
    // disablesHalfPixelOffset() then reports it.
    EXPECT_EQ(source.parameters,
              (QSet<QString>{"OneTexelDiff", "TextureSize", "DISABLE_HALF_PIXEL_OFFSET"}));
    EXPECT_TRUE(source.disablesHalfPixelOffset());
}

}  // namespace
}  // namespace tesuvo::display
