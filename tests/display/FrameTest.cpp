// Frames of the real view under Xvfb: the pictures the fit modes, twin pages, rotation, the
// loupe and the tile sizes put on the screen, measured on grabbed frames.
#include "../support/TimeScale.h"
#include "display/ImageView.h"

#include "ViewerHarness.h"
#include "decode/DecodeSourcePrep.h"
#include "display/ImageTextures.h"
#include "display/TexturePool.h"
#include "filelist/ListConfiguration.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tesuvo::display {
namespace {

using namespace harness;

// The bounding box of the pixels that are not background.
QRect pictureRect(const QImage& frame) {
    QRect box;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (rgb(frame.pixel(x, y)) != kBackground) box |= QRect(x, y, 1, 1);
    return box;
}

bool near(const QRect& a, const QRect& b) {
    return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 &&
           std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
}

// The pixels the program's own decoders make of a file, top row first.
QImage decodedPixels(const QString& path) {
    decode::ImageSlot slot;
    decode::DecodeSource source;
    if (!decode::PrepareDecodeSource(filelist::fileEntryOf(QFileInfo(path)), source) ||
        !slot.Load(source))
        return {};
    const decode::PixelStore& pixels = slot.pixels();
    const int width = slot.info().width, height = slot.info().height;
    const int64_t stride = decode::bitmapStride(width, int(pixels.bitsPerPixel));
    const int bytes = int(pixels.bitsPerPixel) / 8;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels.rows() + stride * (pixels.topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(row[x * bytes + 2], row[x * bytes + 1], row[x * bytes]));
    }
    return image;
}

struct OriginalSizeCase {
    int texSize;
    const char* format;  // a PNG comes top-down from its plug-in, a JPEG bottom-up
};

// Original size puts every decoded pixel on one screen pixel, whatever the tile size and the
// row order; sizes outside 6..12 clamp to the nearest.
class OriginalSize : public ::testing::TestWithParam<OriginalSizeCase> {};

TEST_P(OriginalSize, ReproducesTheSourcePixelsInTheCentre) {
    // 130 x 150 spans whole and partial tiles in both directions at 64-texel tiles, and a column
    // of two whole tiles that upload together.
    constexpr int kWidth = 130, kHeight = 150;
    QImage noise;
    writeNoise("noise.png", kWidth, kHeight, &noise);
    const QString path = home() + "/noise-spanning-tiles." + GetParam().format;
    ASSERT_TRUE(noise.save(path, nullptr, 100));
    Viewer viewer("FitAlways=2\nTexSize=" + QByteArray::number(GetParam().texSize) + "\n",
                  QSize(320, 240));
    const QImage source = decodedPixels(path);  // with the decoders the viewer configured
    ASSERT_EQ(source.size(), QSize(kWidth, kHeight));
    const QImage frame = viewer.open(path);
    // Centred on whole pixels: the picture starts exactly where the fit rule puts it.
    const QPoint origin((320 - kWidth) / 2, (240 - kHeight) / 2);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            wrong += rgb(frame.pixel(origin + QPoint(x, y))) != rgb(source.pixel(x, y));
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(rgb(frame.pixel(origin - QPoint(1, 1))), kBackground);
    EXPECT_EQ(rgb(frame.pixel(origin + QPoint(kWidth, kHeight))), kBackground);
}

INSTANTIATE_TEST_SUITE_P(TexSizes, OriginalSize,
                         ::testing::Values(OriginalSizeCase{5, "png"}, OriginalSizeCase{6, "png"},
                                           OriginalSizeCase{12, "png"}, OriginalSizeCase{13, "png"},
                                           OriginalSizeCase{6, "jpg"}, OriginalSizeCase{12, "jpg"}),
                         [](const auto& info) {
                             return "TexSize" + std::to_string(info.param.texSize) +
                                    info.param.format;
                         });

// Magnified well past its tiles (64-texel tiles at 320 %), one colour stays one colour: a seam
// between tiles would show as a line of another shade where two tiles meet.
TEST(TileSeams, AOneColourPictureShowsNoLineBetweenTilesWhenMagnified) {
    for (const char* filter : {"0", "1"}) {
        const QString path = writeHalves("one-colour.png", 150, 130, kRed, kRed, false);
        Viewer viewer(QByteArray("FitAlways=2\nTexSize=6\nTextureFilter=") + filter + "\n",
                      QSize(320, 240));
        viewer.open(path);
        viewer.view().Zoom(3.2, false);
        const QImage frame = viewer.frame();
        int other = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) other += rgb(frame.pixel(x, y)) != kRed;
        EXPECT_EQ(other, 0) << "TextureFilter=" << filter;
    }
}

// A vector picture of 40 x 20 pixels: its left half red, its right half blue.
QString writeHalvesSvg(const QString& name) {
    const QString path = home() + "/" + name;
    QFile svg(path);
    EXPECT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
        "<rect width=\"20\" height=\"20\" fill=\"#ff0000\"/>"
        "<rect x=\"20\" width=\"20\" height=\"20\" fill=\"#0000ff\"/></svg>");
    return path;
}

// A vector picture fitted larger than its own size is rendered at the size it is shown: the
// edge between its halves stays sharp, while it keeps its own size as the user reads it.
TEST(VectorPictures, AFittedSvgIsRenderedAtTheSizeItIsShown) {
    const QString path = writeHalvesSvg("halves-40x20.svg");
    Viewer viewer("FitAlways=1\n", QSize(320, 240));
    const QImage frame = viewer.open(path);
    int blended = 0;
    for (int x = 0; x < 320; ++x) {
        const QRgb colour = rgb(frame.pixel(x, 120));
        blended += colour != kRed && colour != kBlue;
    }
    EXPECT_LE(blended, 2) << "a picture of 40 pixels stretched 8 times blends over 8";
    const std::lock_guard load(viewer.document().loadLock());
    const decode::ImageInfo& info = viewer.document().slot(viewer.document().currentSlot()).info();
    EXPECT_EQ(info.shownWidth(), 40);
    EXPECT_EQ(info.width, 320);
}

// Zoomed past the size it was rendered at, a vector picture is rendered again at the zoom: the
// edge between its halves is sharp again once the new rendering arrives.
TEST(VectorPictures, AZoomedSvgIsRenderedAgainAtTheZoom) {
    const QString path = writeHalvesSvg("halves-zoomed-40x20.svg");
    Viewer viewer("FitAlways=2\n", QSize(320, 240));
    viewer.open(path);
    viewer.view().Zoom(8.0, false);
    const auto renderedWidth = [&viewer] {
        const std::lock_guard load(viewer.document().loadLock());
        return viewer.document().slot(viewer.document().currentSlot()).info().width;
    };
    const auto blendedAcross = [&viewer] {
        const QImage frame = viewer.frame();  // a frame asks for the new rendering
        int blended = 0;
        for (int x = 0; x < 320; ++x) {
            const QRgb colour = rgb(frame.pixel(x, 120));
            blended += colour != kRed && colour != kBlue;
        }
        return blended;
    };
    // The new rendering is made on a worker and drawn from the frame after it arrived.
    int blended = blendedAcross();
    for (int i = 0; i < 500 && blended > 2; ++i) {
        QTest::qWait(10);
        blended = blendedAcross();
    }
    EXPECT_EQ(renderedWidth(), 320);
    EXPECT_LE(blended, 2) << "a picture of 40 pixels stretched 8 times blends over 8";
}

// A picture whose outermost rows and columns have colours of their own: top red, bottom green,
// left blue, right yellow, the rest grey.
constexpr QRgb kGrey = 0x808080;
QString writeBordered(const QString& name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kGrey);
    for (int y = 0; y < height; ++y) {
        image.setPixel(0, y, 0xFF000000u | kBlue);
        image.setPixel(width - 1, y, 0xFF000000u | kYellow);
    }
    for (int x = 0; x < width; ++x) {
        image.setPixel(x, 0, 0xFF000000u | kRed);
        image.setPixel(x, height - 1, 0xFF000000u | kGreen);
    }
    const QString path = home() + "/" + name;
    EXPECT_TRUE(image.save(path));
    return path;
}

struct PlacementCase {
    QSize window, picture;
};

// One image pixel per screen pixel, with the picture's first column and row exactly at
// (window - picture) / 2 in integer arithmetic, for even and odd windows and pictures.
class OriginalSizePlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(OriginalSizePlacement, PutsTheBordersOnTheExactPixels) {
    const QSize window = GetParam().window, picture = GetParam().picture;
    const QString path =
        writeBordered(QString("bordered-%1x%2.png").arg(picture.width()).arg(picture.height()),
                      picture.width(), picture.height());
    Viewer viewer("FitAlways=2\n", window);
    const QImage frame = viewer.open(path);
    ASSERT_EQ(frame.size(), window);
    const int left = (window.width() - picture.width()) / 2;
    const int top = (window.height() - picture.height()) / 2;
    const int right = left + picture.width() - 1, bottom = top + picture.height() - 1;
    const int midX = left + picture.width() / 2, midY = top + picture.height() / 2;
    struct Probe {
        const char* what;
        QPoint at;
        QRgb colour;
    };
    const Probe probes[] = {
        {"left of the picture", {left - 1, midY}, kBackground},
        {"first column", {left, midY}, kBlue},
        {"second column", {left + 1, midY}, kGrey},
        {"last but one column", {right - 1, midY}, kGrey},
        {"last column", {right, midY}, kYellow},
        {"right of the picture", {right + 1, midY}, kBackground},
        {"above the picture", {midX, top - 1}, kBackground},
        {"first row", {midX, top}, kRed},
        {"second row", {midX, top + 1}, kGrey},
        {"last but one row", {midX, bottom - 1}, kGrey},
        {"last row", {midX, bottom}, kGreen},
        {"below the picture", {midX, bottom + 1}, kBackground},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(rgb(frame.pixel(p.at)), p.colour)
            << p.what << " at " << p.at.x() << "," << p.at.y();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, OriginalSizePlacement,
    ::testing::Values(PlacementCase{{800, 600}, {300, 200}}, PlacementCase{{640, 480}, {300, 200}},
                      PlacementCase{{801, 601}, {300, 200}}, PlacementCase{{800, 600}, {301, 201}},
                      PlacementCase{{321, 240}, {130, 151}}, PlacementCase{{320, 241}, {131, 150}}),
    [](const auto& info) {
        const PlacementCase& c = info.param;
        return "Window" + std::to_string(c.window.width()) + "x" +
               std::to_string(c.window.height()) + "Picture" + std::to_string(c.picture.width()) +
               "x" + std::to_string(c.picture.height());
    });

struct FitCase {
    const char* name;
    int mode;
    QSize image;
    bool topBottom;  // halves top/bottom, else left/right
    QRect expected;  // in a 320 x 240 window
    QPoint probe;    // a pixel of the frame and the colour it must have
    QRgb colour;
};

class FitModes : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitModes, PlaceThePictureWhereTheModeSays) {
    const FitCase& c = GetParam();
    const QString path =
        writeHalves(QString("fit-%1.png").arg(c.name), c.image.width(), c.image.height(),
                    c.topBottom ? kGreen : kRed, c.topBottom ? kYellow : kBlue, c.topBottom);
    Viewer viewer("FitAlways=" + QByteArray::number(c.mode) + "\n", QSize(320, 240));
    const QImage frame = viewer.open(path);
    const QRect box = pictureRect(frame);
    EXPECT_TRUE(near(box, c.expected))
        << "got " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_EQ(rgb(frame.pixel(c.probe)), c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FitModes,
    ::testing::Values(
        FitCase{
            "PreservedActsAsFitOnOpen", 0, {200, 100}, false, {0, 40, 320, 160}, {10, 120}, kRed},
        FitCase{"FitWide", 1, {200, 100}, false, {0, 40, 320, 160}, {310, 120}, kBlue},
        FitCase{"FitTall", 1, {100, 400}, true, {130, 0, 60, 240}, {160, 10}, kGreen},
        FitCase{"OriginalSize", 2, {200, 100}, false, {60, 70, 200, 100}, {70, 120}, kRed},
        FitCase{"OnlyLargeSmall", 3, {200, 100}, false, {60, 70, 200, 100}, {250, 120}, kBlue},
        FitCase{"OnlyLargeLarge", 3, {640, 200}, false, {0, 70, 320, 100}, {300, 120}, kBlue},
        FitCase{"WidthShowsTheTop", 4, {100, 400}, true, {0, 0, 320, 240}, {160, 230}, kGreen},
        FitCase{"HeightShowsTheRightEnd", 5, {800, 100}, false, {0, 0, 320, 240}, {5, 120}, kBlue},
        FitCase{
            "RotateLeftTurnsAPortrait", 6, {100, 200}, true, {0, 40, 320, 160}, {20, 120}, kGreen},
        FitCase{"RotateRightTurnsAPortrait",
                7,
                {100, 200},
                true,
                {0, 40, 320, 160},
                {300, 120},
                kGreen},
        FitCase{
            "RotateLeftKeepsASquare", 6, {100, 100}, true, {40, 0, 240, 240}, {160, 10}, kGreen}),
    [](const auto& info) { return std::string(info.param.name); });

struct TurnCase {
    const char* name;
    int mode;
    QSize image;
    double degrees;  // about z, clockwise as seen
    QRect expected;  // in a 320 x 240 window
    QPoint probe;    // where the red left half went
};

void PrintTo(const TurnCase& c, std::ostream* out) {
    *out << c.name;
}

class TurnInAFitMode : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnInAFitMode, FitsTheTurnedPageAgain) {
    const TurnCase& c = GetParam();
    const QString path = writeHalves(QString("turn-%1.png").arg(c.name), c.image.width(),
                                     c.image.height(), kRed, kBlue, false);
    Viewer viewer("FitAlways=" + QByteArray::number(c.mode) + "\n", QSize(320, 240));
    viewer.open(path);
    viewer.view().Rotate(Axis::Z, c.degrees, false);
    const QImage frame = viewer.frame();
    const QRect box = pictureRect(frame);
    EXPECT_TRUE(near(box, c.expected))
        << "got " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_EQ(rgb(frame.pixel(c.probe)), kRed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TurnInAFitMode,
    ::testing::Values(
        // 200 x 100 turned right stands 100 x 200: fitted to the height, red on top.
        TurnCase{"FitRight", 1, {200, 100}, 90, {100, 0, 120, 240}, {160, 10}},
        TurnCase{"FitLeft", 1, {200, 100}, -90, {100, 0, 120, 240}, {160, 230}},
        // Small enough turned: its own size; too large turned: fitted.
        TurnCase{"OnlyLargeSmall", 3, {200, 100}, 90, {110, 20, 100, 200}, {160, 30}},
        TurnCase{"OnlyLargeLarge", 3, {640, 200}, 90, {122, 0, 75, 240}, {160, 10}},
        // Half a turn keeps the fit; original size keeps its scale.
        TurnCase{"FitHalfTurn", 1, {200, 100}, 180, {0, 40, 320, 160}, {310, 120}},
        TurnCase{"OriginalSizeKeepsItsScale", 2, {200, 100}, 90, {110, 20, 100, 200}, {160, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TwinPage, ATurnInFitModeFitsThePairAgain) {
    QDir().mkpath(home() + "/turned-pair");
    QFile::rename(writeHalves("a.png", 100, 100, kRed, kRed, false), home() + "/turned-pair/a.png");
    QFile::rename(writeHalves("b.png", 50, 100, kBlue, kBlue, false),
                  home() + "/turned-pair/b.png");
    Viewer pair("FitAlways=1\n", QSize(320, 240), 2);
    pair.open(home() + "/turned-pair");
    pair.view().Rotate(Axis::Z, -90, false);
    // 150 x 100 side by side stands 100 x 150 after a left turn: fitted to the height.
    const QRect box = pictureRect(pair.frame());
    EXPECT_TRUE(near(box, QRect(80, 0, 160, 240)))
        << "got " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
}

TEST(TwinPage, MeetsAtTheCentreOnlyWhenTheCentreIsTheBoundary) {
    QDir().mkpath(home() + "/twin");
    QFile::rename(writeHalves("a.png", 100, 100, kRed, kRed, false), home() + "/twin/a.png");
    QFile::rename(writeHalves("b.png", 50, 100, kBlue, kBlue, false), home() + "/twin/b.png");
    {
        Viewer pair("FitAlways=1\n", QSize(320, 240), 2);
        const QImage frame = pair.open(home() + "/twin");
        // Quads 2 and 1 wide, centred as a whole: 320 pixels for 3 units.
        EXPECT_EQ(rgb(frame.pixel(210, 120)), kRed);
        EXPECT_EQ(rgb(frame.pixel(216, 120)), kBlue);
        EXPECT_EQ(rgb(frame.pixel(2, 120)), kRed);
        EXPECT_EQ(rgb(frame.pixel(317, 120)), kBlue);
    }
    Viewer boundary("FitAlways=1\nTwinImageFitCenterIsBoundary=1\n", QSize(320, 240), 2);
    const QImage frame = boundary.open(home() + "/twin");
    EXPECT_EQ(rgb(frame.pixel(158, 120)), kRed);
    EXPECT_EQ(rgb(frame.pixel(161, 120)), kBlue);
    EXPECT_EQ(rgb(frame.pixel(250, 120)), kBackground);
}

TEST(TwinPage, SwappingTheSidesKeepsTheZoom) {
    QDir().mkpath(home() + "/swap");
    QFile::rename(writeHalves("a.png", 100, 100, kRed, kRed, false), home() + "/swap/a.png");
    QFile::rename(writeHalves("b.png", 50, 100, kBlue, kBlue, false), home() + "/swap/b.png");
    Viewer pair("FitAlways=1\n", QSize(320, 240), 2);
    pair.open(home() + "/swap");
    pair.view().Zoom(0.5);
    // Half size: the pair spans x 80 to 240, the wide red one first.
    QImage frame = pair.frame();
    EXPECT_EQ(rgb(frame.pixel(100, 120)), kRed);
    EXPECT_EQ(rgb(frame.pixel(225, 120)), kBlue);
    pair.view().SwapLeftRight();
    EXPECT_EQ(pair.view().geometry().zoom, 0.5);
    frame = pair.frame();
    EXPECT_EQ(rgb(frame.pixel(95, 120)), kBlue);
    EXPECT_EQ(rgb(frame.pixel(225, 120)), kRed);
    EXPECT_EQ(rgb(frame.pixel(70, 120)), kBackground);
    EXPECT_EQ(rgb(frame.pixel(250, 120)), kBackground);
}

TEST(Rotation, NinetyDegreesTurnsThePictureClockwise) {
    const QString path = writeHalves("top-green.png", 160, 100, kGreen, kYellow, true);
    Viewer viewer("FitAlways=1\n", QSize(320, 240));
    viewer.open(path);
    viewer.view().Rotate(Axis::Z, 90);
    const QImage frame = viewer.frame();
    EXPECT_EQ(rgb(frame.pixel(190, 120)), kGreen);  // the top is now on the right
    EXPECT_EQ(rgb(frame.pixel(130, 120)), kYellow);
}

// A JPEG much larger than the window is decoded at a quarter for the fit, sized and placed as
// the full picture; original size then brings the full decode, pixel for pixel.
TEST(DecodedForTheView, FitsLikeTheFullPictureAndIsDecodedInFullWhenZoomedIn) {
    constexpr int kWidth = 1040, kHeight = 780;
    QImage noise;
    writeNoise("noise.png", kWidth, kHeight, &noise);
    const QString path = home() + "/large-noise.jpg";
    ASSERT_TRUE(noise.save(path, nullptr, 100));
    Viewer viewer("FitAlways=1\n", QSize(300, 195));
    const QImage source = decodedPixels(path);
    ASSERT_EQ(source.size(), QSize(kWidth, kHeight));

    QImage frame = viewer.open(path);
    filelist::Document& document = viewer.document();
    const auto current = [&]() -> decode::ImageSlot& {
        return document.slot(document.currentSlot());
    };
    ASSERT_TRUE(current().info().decodedForView());
    EXPECT_EQ(current().info().width, kWidth / 4);
    // Fitted to the height: 260 x 195 in the middle, as the full picture would be.
    EXPECT_EQ(rgb(frame.pixel(19, 97)), kBackground);
    EXPECT_NE(rgb(frame.pixel(21, 97)), kBackground);
    EXPECT_NE(rgb(frame.pixel(278, 97)), kBackground);
    EXPECT_EQ(rgb(frame.pixel(280, 97)), kBackground);

    viewer.view().ApplyFit(platform::choice::FitAlways::OriginalSize, false);
    viewer.frame();  // drawn four times larger than its pixels: the full decode starts
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::lock_guard load(document.loadLock());
            return !current().info().decodedForView();
        },
        tesuvo::test::scaledMs(20000)));
    // The view hears of the full picture through the event queue; a frame after that draws it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            frame = viewer.frame();
            const DisplayItem& item = viewer.view().items().front();
            return !item.stale && item.pixelWidth == kWidth;
        },
        tesuvo::test::scaledMs(5000)));
    // The top-right corner of a picture larger than the window is in view.
    int wrong = 0;
    for (int y = 0; y < 195; ++y)
        for (int x = 0; x < 300; ++x)
            wrong += rgb(frame.pixel(x, y)) != rgb(source.pixel(kWidth - 300 + x, y));
    EXPECT_EQ(wrong, 0);
}

struct LoupeCase {
    const char* name;
    int sizeSetting;
    int expectedEdge;
};

class LoupeSize : public ::testing::TestWithParam<LoupeCase> {};

TEST_P(LoupeSize, IsClampedAndOutlined) {
    const LoupeCase& c = GetParam();
    const QString path = writeHalves("loupe.png", 200, 100, kRed, kBlue, false);
    Viewer viewer("FitAlways=1\nLoopeSizeX=" + QByteArray::number(c.sizeSetting) + "\n",
                  QSize(320, 240));
    viewer.open(path);
    viewer.view().ShowLoupeAt(160, 120);
    const QImage frame = viewer.frame();
    QRect outline;
    bool white = false;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            if (rgb(frame.pixel(x, y)) == 0xFCCF3E) outline |= QRect(x, y, 1, 1);
            white = white || rgb(frame.pixel(x, y)) == 0xFFFFFF;  // the rate's text
        }
    EXPECT_EQ(outline.width(), c.expectedEdge);
    EXPECT_EQ(outline.height(), c.expectedEdge);
    EXPECT_EQ(outline.topLeft(), QPoint(160 - c.expectedEdge / 2, 120 - c.expectedEdge / 2));
    EXPECT_TRUE(white);
    EXPECT_EQ(viewer.view().loupe().sizeX, c.expectedEdge);
}

INSTANTIATE_TEST_SUITE_P(Table, LoupeSize,
                         ::testing::Values(LoupeCase{"TooSmall", 5, 32},
                                           LoupeCase{"AsSet", 100, 100},
                                           LoupeCase{"TooLarge", 1000, 160}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tiles, AnImageWiderThanTheLargestTextureTilesCorrectly) {
    const QString path =
        writeHalves("wide-beyond-one-texture.png", 17000, 1000, kRed, kBlue, false);
    Viewer viewer("FitAlways=1\nTexSize=12\n", QSize(400, 100));
    const QImage frame = viewer.open(path);
    ASSERT_EQ(viewer.view().items().size(), 1u);
    EXPECT_EQ(viewer.view().items().front().textures->tiles.size(), 5u);
    EXPECT_EQ(rgb(frame.pixel(5, 50)), kRed);
    EXPECT_EQ(rgb(frame.pixel(195, 50)), kRed);
    EXPECT_EQ(rgb(frame.pixel(205, 50)), kBlue);
    EXPECT_EQ(rgb(frame.pixel(395, 50)), kBlue);
}

TEST(Tiles, ATextureThatCannotBeMadeLeavesAHole) {
    const QString path = writeHalves("no-texture.png", 100, 100, kRed, kRed, false);
    Viewer viewer("FitAlways=1\nTexSize=6\n", QSize(200, 200));
    viewer.frame();
    TexturePool::process().clear();
    viewer.view().device()->limitTextureSize(32);
    const QImage frame = viewer.open(path);
    EXPECT_EQ(pictureRect(frame), QRect());
}

TEST(Tiles, HandMadeMipMapsKeepTheColour) {
    const QString path = writeHalves("mip-uniform.png", 256, 256, 0x808080, 0x808080, false);
    Viewer viewer("FitAlways=1\nUseMipMap=1\nTexSize=7\n", QSize(64, 64));
    viewer.frame();
    viewer.view().device()->setAutoMipMaps(false);
    const QImage frame = viewer.open(path);
    const QRgb centre = rgb(frame.pixel(32, 32));
    // Levels that were never filled would read as black or noise.
    for (int channel : {qRed(centre), qGreen(centre), qBlue(centre)})
        EXPECT_LE(std::abs(0x80 - channel), 6) << channel;
}

TEST(Device, AReplacedContextShowsThePictureAgain) {
    const QString path = writeHalves("context-loss.png", 100, 100, kRed, kBlue, false);
    Viewer viewer("FitAlways=1\n", QSize(200, 200));
    viewer.open(path);
    // Moving the view into another window gives it a new GL context: the old textures and the
    // uploaded pixels are gone, so the picture is decoded again.
    QWidget window;
    window.resize(200, 200);
    viewer.view().setParent(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage frame = viewer.frame();
    EXPECT_EQ(rgb(frame.pixel(60, 100)), kRed);
    EXPECT_EQ(rgb(frame.pixel(140, 100)), kBlue);
    viewer.view().setParent(nullptr);
}

TEST(ViewChange, AnimatedFitEndsExactlyOnTheTarget) {
    const QString path = writeHalves("animated.png", 200, 100, kRed, kBlue, false);
    Viewer viewer("FitAlways=1\n", QSize(320, 240));
    viewer.open(path);
    viewer.view().ApplyFit(kFitOriginalSize, false, true);
    EXPECT_TRUE(viewer.view().animating());
    QTest::qWait(150);
    const QRect during = pictureRect(viewer.frame());
    EXPECT_GT(during.width(), 200);
    EXPECT_LT(during.width(), 320);
    QTest::qWait(600);
    EXPECT_FALSE(viewer.view().animating());
    EXPECT_TRUE(near(pictureRect(viewer.frame()), QRect(60, 70, 200, 100)));
}

struct BackgroundCase {
    const char* name;
    int pattern;
    std::vector<std::pair<QPoint, QRgb>> probes;
    bool topBottom = false;  // the picture's red half on top rather than on the left
    QSize window{200, 100};
};

// Test names carry the case's name, not the bytes of the struct.
void PrintTo(const BackgroundCase& c, std::ostream* out) {
    *out << c.name;
}

class BackgroundPicture : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(BackgroundPicture, CoversTheWindowFromTheTopLeft) {
    const BackgroundCase& c = GetParam();
    const QString picture = writeHalves("background-40x20.png", 40, 20, kRed, kBlue, c.topBottom);
    QDir().mkpath(home() + "/nothing-to-show");
    // An opaque background colour: the picture is drawn at the colour's alpha.
    Viewer viewer("BGColorA=255\nBGImageFilePath=" + picture.toUtf8() +
                      "\nBGImageTilePattern=" + QByteArray::number(c.pattern) + "\n",
                  c.window);
    const QImage frame = viewer.open(home() + "/nothing-to-show");
    for (const auto& [point, colour] : c.probes)
        EXPECT_EQ(rgb(frame.pixel(point)), colour) << point.x() << "," << point.y();
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, BackgroundPicture,
    ::testing::Values(
        // Its own size, repeated: red-blue every 40 pixels across and down. (The probes keep
        // to the edges: the middle says that the folder holds no pictures.)
        BackgroundCase{"OwnSize", 0, {{{5, 5}, kRed}, {{185, 5}, kBlue}, {{5, 95}, kRed}}},
        // As wide as the window (200 x 100): one copy fills it.
        BackgroundCase{"ClientWidth", 1, {{{10, 50}, kRed}, {{190, 50}, kBlue}}},
        // As high as the window: 200 x 100 again, here from the height.
        BackgroundCase{"ClientHeight", 2, {{{5, 95}, kRed}, {{195, 5}, kBlue}}},
        // Stretched over the whole window (200 x 160): the red top half reaches y = 79, lower
        // than at its own size or as wide as the window.
        BackgroundCase{"Window", 3, {{{5, 70}, kRed}, {{195, 85}, kBlue}}, true, {200, 160}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Device, TheLogIsWrittenAtEveryCreation) {
    const QString log = home() + "/tesuvo_d3d.log";
    for (int round = 0; round < 2; ++round) {
        QFile::remove(log);
        Viewer viewer("", QSize(120, 90));
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << round;
        const QByteArray text = file.readAll();
        for (const char* heading :
             {"--- OpenGL driver ---\nVendor = ", "\nRenderer = ", "\nVersion = ",
              "\nShadingLanguage = ", "\nDevice = made\n", "\n--- Framebuffer ---\n",
              "Width = 120\n", "Height = 90\n", "\nDepthBits = ", "MaxTextureSize = "})
            EXPECT_TRUE(text.contains(heading)) << heading;
        EXPECT_FALSE(text.contains("(none)")) << text.constData();
    }
}

TEST(Device, AZeroHeightWindowDrawsNothingAndKeepsGoing) {
    const QString path = writeHalves("zero-height.png", 64, 64, kRed, kRed, false);
    Viewer viewer("FitAlways=1\n", QSize(200, 200));
    viewer.open(path);
    viewer.view().resize(200, 0);
    viewer.view().grabFramebuffer();
    viewer.view().resize(200, 200);
    EXPECT_EQ(rgb(viewer.frame().pixel(100, 100)), kRed);
}

}  // namespace
}  // namespace tesuvo::display
