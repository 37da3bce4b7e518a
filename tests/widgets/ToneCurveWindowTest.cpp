// The tone curve controller in a real view: shown only while the active filter reads the tone
// curve, strokes of the mouse set the tone table under them, the curve is drawn where the table
// says, and while it is not shown its place takes no clicks.
#include "../display/ViewerHarness.h"
#include "commands/CommandTable.h"
#include "widgets/OverlayLayer.h"

#include <QThread>

namespace tesuvo::widgets {
namespace {

using namespace display::harness;
using commands::CommandId;

class ToneCurveWindow : public ::testing::Test {
protected:
    ToneCurveWindow()
        : viewer_("FitAlways=2\nShowFileList=0\nShowThumb=0\n", QSize(480, 360)),
          overlay_(std::make_unique<OverlayLayer>(view())) {
        view().useEffectsOf(TESUVO_PROGRAM_DIR);
    }
    ~ToneCurveWindow() override { overlay_.reset(); }

    display::ImageView& view() { return viewer_.view(); }
    double entry(int i) { return view().toneTable()[i].red; }

    Viewer viewer_;
    std::unique_ptr<OverlayLayer> overlay_;
};

TEST_F(ToneCurveWindow, StrokesSetTheTableOnlyWhileTheControllerIsShown) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(90, 90, 90));
    const QString path = home() + "/grey.png";
    ASSERT_TRUE(picture.save(path));
    viewer_.open(path);
    // In a 480 x 360 client the plot spans x 320..448 and y 152..280: entry = 2 (x - 320),
    // value = 2 (280 - y).
    const WidgetRect hit = ToneCurveWidget::layout(480, 360);
    EXPECT_EQ(hit, (WidgetRect{304, 136, 464, 296}));

    // No filter: the controller is not there.
    viewer_.frame();
    click(view(), {360, 200});
    EXPECT_EQ(entry(80), 80);

    view().RunCommand(CommandId::ToneCurveRgb, 1);
    viewer_.frame();
    mouse(view(), QEvent::MouseMove, {330, 160}, Qt::NoButton);
    // A click without moving sets the entry under it; a drag sets those between, on a line.
    mouse(view(), QEvent::MouseButtonPress, {330, 180}, Qt::LeftButton);
    EXPECT_EQ(entry(20), 200);
    EXPECT_EQ(entry(21), 21);
    mouse(view(), QEvent::MouseMove, {340, 260}, Qt::LeftButton);
    EXPECT_EQ(entry(30), 120);
    EXPECT_EQ(entry(40), 40);
    // Dragged above the plot: the top value.
    mouse(view(), QEvent::MouseMove, {345, 100}, Qt::LeftButton);
    EXPECT_EQ(entry(50), 255);
    mouse(view(), QEvent::MouseButtonRelease, {345, 100}, Qt::NoButton);
    // A flat stretch, drawn by the controller once it has faded in.
    mouse(view(), QEvent::MouseMove, {380, 200}, Qt::NoButton);
    mouse(view(), QEvent::MouseButtonPress, {380, 200}, Qt::LeftButton);
    mouse(view(), QEvent::MouseMove, {400, 200}, Qt::LeftButton);
    mouse(view(), QEvent::MouseButtonRelease, {400, 200}, Qt::NoButton);
    EXPECT_EQ(entry(140), 160);
    viewer_.frame();
    QThread::msleep(600);
    const QImage frame = viewer_.frame();
    EXPECT_EQ(rgb(frame.pixel(390, 200)), 0xFF00FFu);       // 280 - 160 * 128 / 256
    EXPECT_EQ(rgb(frame.pixel(390, 152 + 32)), 0x7F7F7Fu);  // a grid line

    // A filter that reads no tone curve: the controller goes and takes no clicks.
    view().RunCommand(CommandId::Grayscale, 1);
    viewer_.frame();
    click(view(), {390, 250});
    EXPECT_EQ(entry(140), 160);
}

}  // namespace
}  // namespace tesuvo::widgets
