// Filters and tone curves in a real view: the filter commands switch and toggle effects, the tone
// operations make a tone-curve effect active and change what is drawn, auto levels reads the
// picture back from its textures, and an effect file that does not compile is left out with the
// compiler's message.
#include "../support/TimeScale.h"
#include "ViewerHarness.h"

#include "commands/CommandTable.h"

namespace tesuvo::display {
namespace {

using namespace harness;
using commands::CommandId;

QString writeGrey(const QString& name, int level) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(level, level, level));
    const QString path = home() + "/" + name;
    EXPECT_TRUE(image.save(path));
    return path;
}

class LooksView : public ::testing::Test {
protected:
    // The effects the build ships beside the program.
    LooksView() : viewer_("FitAlways=2\n", QSize(200, 150)) {
        view().useEffectsOf(TESUVO_PROGRAM_DIR);
    }
    ImageView& view() { return viewer_.view(); }
    int effectNamed(const char* name) { return view().shaders().catalogue().indexOfName(name); }
    QRgb centre() { return rgb(viewer_.frame().pixel(100, 75)); }

    Viewer viewer_;
};

TEST_F(LooksView, FilterCommandsSwitchToggleAndNameTheEffect) {
    viewer_.open(writeGrey("grey.png", 100));
    view().RunCommand(CommandId::Grayscale, 2);
    EXPECT_EQ(view().activeEffect(), effectNamed("grayscale.fx"));
    view().RunCommand(CommandId::Sepia, 2);
    EXPECT_EQ(view().activeEffect(), effectNamed("sepia.fx"));
    view().RunCommand(CommandId::Sepia, 2);  // the active one again: off
    EXPECT_EQ(view().activeEffect(), -1);
    view().RunCommand(CommandId::Negative, 1);
    view().RunCommand(CommandId::Sepia, 0);  // off only when it is the active one
    EXPECT_EQ(view().activeEffect(), effectNamed("nega.fx"));
    EXPECT_EQ(centre(), 0x9B9B9Bu);  // 255 - 100
    view().ChangeShader("EDGE_Emphasis.FX", 1);
    EXPECT_EQ(view().activeEffect(), effectNamed("edge_emphasis.fx"));
    view().ChangeShader("edge_emphasis.fx", 2);
    EXPECT_EQ(view().activeEffect(), -1);
    view().ChangeShader("unsharpness.fx", 1);
    view().ChangeShader("", 0);
    EXPECT_EQ(view().activeEffect(), -1);

    // The effect's name is what the settings keep.
    view().RunCommand(CommandId::Sepia, 1);
    view().saveExitSettings();
    EXPECT_EQ(view().settings().string(platform::StringSetting::ShaderEffectFile), "sepia.fx");
}

TEST_F(LooksView, ToneOperationsDrawThroughTheToneCurveAndAutoLevelsReadsThePicture) {
    viewer_.open(writeGrey("grey.png", 100));
    ASSERT_EQ(centre(), 0x646464u);
    // A picture of one grey: black and white point both at it.
    view().RunCommand(CommandId::AutoLevels, 0, 0);
    EXPECT_EQ(view().activeEffect(), effectNamed("tone_curve.fx"));
    EXPECT_EQ(view().toneTable()[99].red, 0);
    EXPECT_EQ(view().toneTable()[100].red, 255);
    EXPECT_EQ(centre(), 0xFFFFFFu);

    view().RunCommand(CommandId::DefaultTone, 0);
    EXPECT_EQ(centre(), 0x646464u);
    view().RunCommand(CommandId::NegativeTone, 0);
    EXPECT_EQ(centre(), 0x9B9B9Bu);
    view().RunCommand(CommandId::Posterization, 1);  // one gradation: everything at 128
    EXPECT_EQ(centre(), 0x808080u);

    // Default leaves the active effect alone; the others bring the tone curve back.
    view().RunCommand(CommandId::Grayscale, 1);
    view().RunCommand(CommandId::DefaultTone, 0);
    EXPECT_EQ(view().activeEffect(), effectNamed("grayscale.fx"));
    view().RunCommand(CommandId::Brighten, 10);
    EXPECT_EQ(view().activeEffect(), effectNamed("tone_curve.fx"));
    EXPECT_GT(qRed(centre()), 100);
    // The YIQ curve reads the same table.
    view().RunCommand(CommandId::ToneCurveYiq, 1);
    view().RunCommand(CommandId::HighContrast, 10);
    EXPECT_EQ(view().activeEffect(), effectNamed("tone_curve_y.fx"));
}

TEST_F(LooksView, EffectsAndTheToneCurveComeBackAfterTheContextIsLost) {
    viewer_.open(writeGrey("grey.png", 100));
    view().RunCommand(CommandId::NegativeTone, 0);
    ASSERT_EQ(centre(), 0x9B9B9Bu);
    QSignalSpy created(&view(), &ImageView::deviceCreated);
    // A widget moved into another window gets a new context: the old one is lost.
    QWidget host;
    host.resize(200, 150);
    view().setParent(&host);
    host.show();
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_TRUE(created.count() > 0 || created.wait(10000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return centre() == 0x9B9B9Bu; }, tesuvo::test::scaledMs(10000)));
    view().setParent(nullptr);
}

// A program folder of the test's own: the shipped effects, a user effect that reads no tone
// curve and one that does not compile.
class UserEffects : public LooksView {
protected:
    void SetUp() override {
        const QString folder = home() + "/program";
        QDir().mkpath(folder + "/TesuvoShader/old");
        const QDir shipped(TESUVO_PROGRAM_DIR "/TesuvoShader/old");
        for (const QString& file : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(file), folder + "/TesuvoShader/old/" + file);
        write(folder + "/TesuvoShader/Warm.fx",
              "vec4 technique_tesuvo(vec2 uv, vec4 color) {\n"
              "    return vec4(color.r, color.g, 0.0, color.a);\n}\n");
        write(folder + "/TesuvoShader/broken.fx",
              "vec4 technique_tesuvo(vec2 uv, vec4 color) {\n"
              "    return color * undeclared_name;\n}\n");
        view().useEffectsOf(folder);
    }
    static void write(const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

TEST_F(UserEffects, AnEffectThatDoesNotCompileIsLeftOutWithTheCompilersMessage) {
    viewer_.open(writeGrey("grey.png", 100));
    const int broken = effectNamed("broken.fx");
    ASSERT_GE(broken, 7);  // after the shipped ones
    EXPECT_GE(view().shaders().catalogue().records()[size_t(broken)].commandId, 33324);
    EXPECT_FALSE(view().EffectUsable(broken));
    const QString error = view().shaders().error(broken);
    EXPECT_TRUE(error.contains("undeclared_name")) << error.toStdString();
    QFile log(home() + "/tesuvo_d3d.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("broken.fx"));

    // Chosen anyway, the picture is drawn without it.
    view().ChangeShader("broken.fx", 1);
    EXPECT_EQ(centre(), 0x646464u);
    // A user effect is found by its name in any letter case and draws.
    view().ChangeShader("warm.fx", 1);
    EXPECT_EQ(view().activeEffect(), effectNamed("Warm.fx"));
    EXPECT_EQ(centre(), 0x646400u);
}

TEST_F(UserEffects, AToneOperationReplacesAnEffectThatReadsNoToneCurve) {
    viewer_.open(writeGrey("grey.png", 100));
    view().ChangeShader("warm.fx", 1);
    view().RunCommand(CommandId::NegativeTone, 0);
    EXPECT_EQ(view().activeEffect(), effectNamed("tone_curve.fx"));
    EXPECT_EQ(centre(), 0x9B9B9Bu);
}

}  // namespace
}  // namespace tesuvo::display
