// Filters and base textures drawn by the real view through `tesuvoctl render`, each compared
// pixel by pixel with the same operation computed here from the picture.
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

// The result of one render. The frame is a null image when the tool wrote no readable file, so
// test it before reading pixels.
struct LooksRun {
    int exitCode = -1;
    QByteArray errors;
    QImage frame;
};

// Larger than the pictures drawn here, the biggest being 96x96, so at original size each one fits
// whole and is centred with a margin around it.
constexpr int kWindowWidth = 160, kWindowHeight = 120;

// Draws the picture in a window of the fixed size above and loads the frame back. The options are
// appended to the common arguments, so each test passes just the look it examines.
LooksRun render(const QTemporaryDir& home, const QString& picture, const QStringList& options) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESUVO_HOME", home.path());
    tool.setProcessEnvironment(environment);
    const QString out = home.filePath("frame.png");
    // Calls in one test share the folder and the file name. Without this, a run that wrote nothing
    // would hand back the frame of the run before it.
    QFile::remove(out);
    // Original size, so that every picture pixel lands on one screen pixel.
    tool.start(TESUVO_PROGRAM_DIR "/tesuvoctl",
               QStringList{"render", picture, "--out", out, "--size",
                           QString("%1x%2").arg(kWindowWidth).arg(kWindowHeight), "--fit", "2"} +
                   options);
    tool.waitForFinished(60000);
    return {tool.exitCode(), tool.readAllStandardError(), QImage(out)};
}

using Rgb = std::array<double, 3>;  // 0..1

Rgb rgbOf(QRgb pixel) {
    return {qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0};
}

// A picture's pixel with the edge repeated beyond it.
Rgb at(const QImage& picture, int x, int y) {
    // Clamping makes at(picture, -1, 5) the pixel in column 0 of row 5. The filters that look at
    // neighbours need this for pixels on the border.
    return rgbOf(picture.pixel(std::clamp(x, 0, picture.width() - 1),
                               std::clamp(y, 0, picture.height() - 1)));
}

double luminance(const Rgb& c) {
    // The weights add up to 1, so a grey keeps its value. For (200, 40, 90) the sum is 59.8 + 23.5
    // + 10.3 = 93.5 of 255.
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
}

// The largest difference of a channel between the frame and the reference over the picture's
// place in the frame.
int largestDifference(const QImage& frame, const QImage& picture,
                      const std::function<Rgb(int x, int y)>& reference) {
    // The same centring as the view uses at original size. A 64x48 picture starts at column 48 and
    // row 36 of the 160x120 window; a wrong offset would compare unrelated pixels.
    const int left = (kWindowWidth - picture.width()) / 2;
    const int top = (kWindowHeight - picture.height()) / 2;
    int worst = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const Rgb expected = reference(x, y);
            const QRgb got = frame.pixel(left + x, top + y);
            const int channels[3] = {qRed(got), qGreen(got), qBlue(got)};
            for (int c = 0; c < 3; ++c) {
                // References may leave the range 0..1, as a sharpened edge does. Clamping before
                // rounding gives the 8-bit value a screen can hold: 1.76 becomes 255 and -0.69
                // becomes 0.
                const int want = int(std::lround(std::clamp(expected[size_t(c)], 0.0, 1.0) * 255));
                worst = std::max(worst, std::abs(channels[c] - want));
            }
        }
    return worst;
}

// Colour patches and a sharp vertical step edge between two colours, plus a thin line.
QImage stepEdgePicture() {
    // Drawing order matters: the bottom band covers both halves from row 40 on, and the white line
    // in column 10 stops just above it. The step lies between columns 31 and 32.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(32, 128, 192));
    QPainter painter(&picture);
    painter.fillRect(32, 0, 32, 48, QColor(240, 224, 16));
    painter.fillRect(0, 40, 64, 8, QColor(200, 40, 90));
    painter.fillRect(10, 0, 1, 40, QColor(255, 255, 255));
    return picture;
}

TEST(RenderFilters, EachBuiltInFilterMatchesItsReferenceFromThePicture) {
    QTemporaryDir home;
    const QImage picture = stepEdgePicture();
    // PNG keeps pixels exactly, so the references can be computed from the picture in memory.
    const QString path = home.filePath("step-edge.png");
    ASSERT_TRUE(picture.save(path));

    const auto same = [&](int x, int y) { return at(picture, x, y); };
    const auto yiqRoundTrip = [&](int x, int y) { return at(picture, x, y); };
    // The tolerance is in steps of 255 and belongs to each filter, since the amount of arithmetic
    // behind a result differs.
    struct Case {
        const char* filter;
        std::function<Rgb(int, int)> reference;
        int tolerance;
    };
    const Case cases[] = {
        {"grayscale.fx",
         [&](int x, int y) {
             const double l = luminance(at(picture, x, y));
             return Rgb{l, l, l};
         },
         2},
        {"sepia.fx",
         [&](int x, int y) {
             const double l = luminance(at(picture, x, y));
             // Fixed offsets on the luminance, so the original hue is gone. White gives red
             // 1.0956, clamped to 255, and blue 0.8894, which is 227.
             return Rgb{l + 0.0956, l - 0.0272, l - 0.1106};
         },
         2},
        {"nega.fx",
         [&](int x, int y) {
             const Rgb c = at(picture, x, y);
             return Rgb{1 - c[0], 1 - c[1], 1 - c[2]};
         },
         1},
        // An identity tone table leaves the picture as it is.
        {"tone_curve.fx", same, 1},
        {"tone_curve_y.fx", yiqRoundTrip, 3},
        {"edge_emphasis.fx",
         [&](int x, int y) {
             // The weights 5 and four times -1 add up to 1: flat areas stay unchanged and only
             // differences between neighbours grow.
             Rgb out{};
             for (size_t c = 0; c < 3; ++c)
                 out[c] = 5 * at(picture, x, y)[c] - at(picture, x - 1, y)[c] -
                          at(picture, x + 1, y)[c] - at(picture, x, y - 1)[c] -
                          at(picture, x, y + 1)[c];
             return out;
         },
         2},
        {"unsharpness.fx",
         [&](int x, int y) {
             // Half the pixel and an eighth of each neighbour, again adding up to 1. In column 31
             // beside the step, red becomes 16 + (32 + 240 + 32 + 32) / 8 = 58.
             Rgb out{};
             for (size_t c = 0; c < 3; ++c)
                 out[c] = at(picture, x, y)[c] / 2 +
                          (at(picture, x - 1, y)[c] + at(picture, x + 1, y)[c] +
                           at(picture, x, y - 1)[c] + at(picture, x, y + 1)[c]) /
                              8;
             return out;
         },
         2},
    };
    for (const Case& c : cases) {
        const LooksRun run = render(home, path, {"--filter", c.filter});
        ASSERT_EQ(run.exitCode, 0) << c.filter << ": " << run.errors.constData();
        // Reading pixels needs a loaded frame. A failed assertion leaves the whole test, so the
        // filters after this one are then not tried.
        ASSERT_FALSE(run.frame.isNull()) << c.filter;
        EXPECT_LE(largestDifference(run.frame, picture, c.reference), c.tolerance) << c.filter;
    }
    // Without a filter the picture is drawn as it is.
    const LooksRun plain = render(home, path, {});
    ASSERT_EQ(plain.exitCode, 0) << plain.errors.constData();
    EXPECT_LE(largestDifference(plain.frame, picture, same), 1);
    // Edge emphasis really moves the two sides of the step apart.
    const LooksRun edge = render(home, path, {"--filter", "edge_emphasis.fx"});
    const int left = (kWindowWidth - 64) / 2, top = (kWindowHeight - 48) / 2;
    // Row 20 is clear of the bottom band, so only the right neighbour differs: 5 * 32 - 3 * 32 -
    // 240 = -176, clamped to 0. Across the step it is 5 * 240 - 3 * 240 - 32 = 448, clamped to
    // 255.
    EXPECT_LT(qRed(edge.frame.pixel(left + 31, top + 20)), 32);
    EXPECT_EQ(qRed(edge.frame.pixel(left + 32, top + 20)), 255);
}

TEST(RenderFilters, AnUnknownFilterNameFails) {
    QTemporaryDir home;
    const QString path = home.filePath("step-edge.png");
    ASSERT_TRUE(stepEdgePicture().save(path));
    const LooksRun run = render(home, path, {"--filter", "no-such-effect.fx"});
    EXPECT_NE(run.exitCode, 0);
    // The exit code alone could come from another failure; the name in the message ties it to the
    // filter.
    EXPECT_TRUE(run.errors.contains("no-such-effect.fx")) << run.errors.constData();
}

// The base picture sampled the way the second texture stage does: bilinear between texel
// centres, the coordinates wrapped or mirrored at the texture's edges; t runs down.
Rgb sampleBase(const QImage& base, double s, double t, bool mirror) {
    const auto address = [mirror](int i, int n) {
        // In C++ the remainder takes the sign of the dividend, so n is added and the remainder
        // taken again. With n = 4, index -1 becomes 3 and index 4 becomes 0.
        if (!mirror) return ((i % n) + n) % n;
        const int period = 2 * n;
        // A mirrored period is the texture forwards and then backwards, with the edge texel met
        // twice. With n = 4, index 4 becomes 3, index 7 becomes 0 and index -1 becomes 0 as well.
        int m = ((i % period) + period) % period;
        return m < n ? m : period - 1 - m;
    };
    // Texel centres lie at half positions. Subtracting 0.5 makes s = 0.5 / width land exactly on
    // texel 0, while s = 0 falls halfway between texels -1 and 0.
    const double fx = s * base.width() - 0.5, fy = t * base.height() - 0.5;
    // Rounding must go down, not towards zero: -0.5 has to give texel -1 with weight 0.5, where a
    // plain cast would give texel 0 with a weight of -0.5.
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const double ax = fx - x0, ay = fy - y0;
    Rgb out{};
    for (int j = 0; j <= 1; ++j)
        for (int i = 0; i <= 1; ++i) {
            // The four weights add up to 1. With ax = 0.25 and ay = 0.5 they are 0.375, 0.125,
            // 0.375 and 0.125.
            const double w = (i ? ax : 1 - ax) * (j ? ay : 1 - ay);
            const Rgb c =
                rgbOf(base.pixel(address(x0 + i, base.width()), address(y0 + j, base.height())));
            for (size_t k = 0; k < 3; ++k) out[k] += w * c[k];
        }
    return out;
}

TEST(RenderBaseTextures, EachShippedBaseTextureCombinesLikeItsDescriptionSays) {
    QTemporaryDir home;
    // A square grey picture: the grain spans it u1 - u0 times in both directions.
    QImage picture(96, 96, QImage::Format_RGB32);
    // A flat colour, so all variation in the frame comes from the base texture.
    picture.fill(QColor(128, 128, 128));
    const QString path = home.filePath("grey-square.png");
    ASSERT_TRUE(picture.save(path));
    const double grey = 128 / 255.0;
    // The repeats, the mirroring and the formula restate by hand what the shipped description asks
    // for. Changing a description means changing its row here too.
    struct Case {
        const char* description;
        const char* image;
        double repeats;
        bool mirror;
        std::function<Rgb(const Rgb& base)> combine;
    };
    const Case cases[] = {
        {"paper.xml", "paper.png", 3, true,
         [&](const Rgb& b) {
             return Rgb{b[0] * grey, b[1] * grey, b[2] * grey};
         }},
        {"canvas.xml", "canvas.png", 4, false,
         [&](const Rgb& b) {
             // Doubling makes a base value of one half neutral. A base of 200 gives 2 * 200 * 128
             // / 255 = 201; results above 1 are clamped by largestDifference.
             return Rgb{2 * b[0] * grey, 2 * b[1] * grey, 2 * b[2] * grey};
         }},
        // The picture by the factor's alpha (64), the dots by the rest.
        {"dots.xml", "dots.png", 16, false,
         [&](const Rgb& b) {
             // About a quarter picture and three quarters dots: under a white dot the result is
             // 0.251 * 0.502 + 0.749 = 0.875, or 223.
             const double f = 64 / 255.0;
             return Rgb{grey * f + b[0] * (1 - f), grey * f + b[1] * (1 - f),
                        grey * f + b[2] * (1 - f)};
         }},
    };
    for (const Case& c : cases) {
        const QImage base(QString(TESUVO_PROGRAM_DIR "/BaseTextures/") + c.image);
        ASSERT_FALSE(base.isNull()) << c.image;
        const LooksRun run = render(home, path, {"--base-texture", c.description});
        ASSERT_EQ(run.exitCode, 0) << c.description << ": " << run.errors.constData();
        const int worst = largestDifference(run.frame, picture, [&](int x, int y) {
            // Sampling at the pixel's centre, as the renderer does. With 3 repeats over 96 pixels,
            // s runs from 0.016 at x = 0 to 2.984 at x = 95, so the addressing beyond 1 is
            // exercised.
            const double s = c.repeats * (x + 0.5) / picture.width();
            const double t = c.repeats * (y + 0.5) / picture.height();
            return c.combine(sampleBase(base, s, t, c.mirror));
        });
        EXPECT_LE(worst, 3) << c.description;
    }
}

TEST(RenderBaseTextures, ADescriptionThatCannotBeReadFailsWithItsName) {
    QTemporaryDir home;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    const QString path = home.filePath("grey.png");
    ASSERT_TRUE(picture.save(path));
    const LooksRun missing = render(home, path, {"--base-texture", "no-such-description.xml"});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_TRUE(missing.errors.contains("no-such-description.xml")) << missing.errors.constData();
}

}  // namespace
