// The panels in a real view: rows and cells take clicks, the scroll bar repeats and drags, the
// seek bar jumps and holds pre-loading off only while the pointer is over it.
#include "../display/ViewerHarness.h"
#include "../support/TimeScale.h"
#include "platform/IdleSuspension.h"
#include "widgets/OverlayLayer.h"

namespace tesuvo::widgets {
namespace {

using namespace display::harness;
using platform::NumberSetting;

// A folder of small pictures named 000.png, 001.png, ...
QString folderOf(const QString& name, int count) {
    const QString folder = home() + "/" + name;
    QDir().mkpath(folder);
    QImage image(8, 6, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        image.fill(QColor::fromHsv(i * 37 % 360, 200, 200));
        EXPECT_TRUE(image.save(folder + QString::asprintf("/%03d.png", i)));
    }
    return folder;
}

// The view with its panels; the file list alone unless told otherwise (its rows then start at
// the left edge: row k from y = 24 + 16 k, text from x = 16).
class PanelWindow : public ::testing::Test {
protected:
    explicit PanelWindow(const QByteArray& ini = "ShowThumb=0\nFileListColumn=10\n")
        : viewer_(ini, QSize(480, 360)), overlay_(std::make_unique<OverlayLayer>(view())) {}
    ~PanelWindow() override { overlay_.reset(); }

    display::ImageView& view() { return viewer_.view(); }
    QPoint row(int k) const { return {40, 24 + 16 * k + 8}; }
    int cursor() { return view().fileListCursor(); }

    Viewer viewer_;
    std::unique_ptr<OverlayLayer> overlay_;
};

TEST_F(PanelWindow, ClicksOnRowsMoveTheCursorAndADoubleClickOpens) {
    viewer_.open(folderOf("rows", 5));
    ASSERT_EQ(viewer_.shownNames(), QStringList{"000.png"});
    click(view(), row(2));
    EXPECT_EQ(cursor(), 2);
    EXPECT_EQ(viewer_.shownNames(), QStringList{"000.png"});  // one click only selects
    EXPECT_FALSE(view().panels().fileListRect.contains(QPoint(470, 350)));

    view().grabFramebuffer();
    mouse(view(), QEvent::MouseButtonDblClick, row(3), Qt::LeftButton);
    mouse(view(), QEvent::MouseButtonRelease, row(3), Qt::NoButton);
    EXPECT_EQ(viewer_.shownNames(), QStringList{"003.png"});

    // A click where a row was in an earlier frame but is not now reaches nothing: the view
    // drags instead.
    view().ShowFileList(0);
    view().grabFramebuffer();
    view().grabFramebuffer();
    const int before = cursor();
    click(view(), row(1));
    EXPECT_EQ(cursor(), before);
}

class SingleClickPanel : public PanelWindow {
protected:
    SingleClickPanel() : PanelWindow("ShowThumb=0\nThumbSingleClickMode=1\n") {}
};

TEST_F(SingleClickPanel, OneClickOpens) {
    viewer_.open(folderOf("single", 4));
    click(view(), row(2));
    EXPECT_EQ(viewer_.shownNames(), QStringList{"002.png"});
}

TEST_F(PanelWindow, PageUpFirstOnlyRevealsFadedPanels) {
    viewer_.open(folderOf("paging", 40));
    view().SetFileListCursor(25, false);
    view().panels().fade.hide();
    view().PageUpFileList();
    EXPECT_EQ(view().panels().fade.level(), 255);
    EXPECT_EQ(cursor(), 25);
    view().PageUpFileList();
    EXPECT_EQ(cursor(), 15);
    view().PageDownFileList();
    view().PageDownFileList();
    view().PageDownFileList();
    EXPECT_EQ(cursor(), 39);  // the last page: the last entry
}

TEST_F(PanelWindow, FadedPanelsComeBackWhenThePointerReturnsOverThem) {
    viewer_.open(folderOf("fading", 5));
    view().grabFramebuffer();
    const QPoint away(470, 350), over = row(2);
    ASSERT_TRUE(view().panels().fileListRect.contains(over));
    mouse(view(), QEvent::MouseMove, away, Qt::NoButton);
    view().panels().fade.hide();
    view().grabFramebuffer();  // a frame without the panels
    mouse(view(), QEvent::MouseMove, over, Qt::NoButton);
    EXPECT_EQ(view().panels().fade.level(), 255);

    // Switched off, the list leaves no place behind that the pointer could bring back.
    view().ShowFileList(0);
    view().grabFramebuffer();
    EXPECT_FALSE(view().panels().fileListRect.contains(over));
}

TEST_F(PanelWindow, ScrollTrackRepeatsUntilTheThumbReachesThePointerThenDrags) {
    viewer_.open(folderOf("scroll", 200));
    view().grabFramebuffer();
    auto* scroll = dynamic_cast<ScrollWidget*>(
        overlay_->registry().WidgetAt(view().panels().fileListRect.right - 6, 40));
    ASSERT_NE(scroll, nullptr);
    const QPoint below(scroll->rect.left + 2, scroll->rect.bottom - 3);
    mouse(view(), QEvent::MouseButtonPress, below, Qt::LeftButton);
    // 200 + 100 + 50 + ... ms: pages until the thumb is under the pointer, then drags.
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->dragging(); }, tesuvo::test::scaledMs(10000)));
    EXPECT_GE(cursor(), 150);
    const int reached = cursor();
    mouse(view(), QEvent::MouseMove, QPoint(below.x(), scroll->rect.top), Qt::LeftButton);
    EXPECT_LT(cursor(), reached);  // dragging up moves the cursor up
    mouse(view(), QEvent::MouseButtonRelease, below, Qt::NoButton);
    const int released = cursor();
    QTest::qWait(300);
    EXPECT_EQ(cursor(), released);  // the repeat ended with the release
    EXPECT_EQ(overlay_->registry().capturing(), nullptr);
}

TEST_F(PanelWindow, SeekBarJumpsAndHoldsPreloadingOffOnlyWhileThePointerIsOverIt) {
    const int suspended = platform::IdleSuspension::process().prefetch;
    viewer_.open(folderOf("seek", 6));
    view().grabFramebuffer();
    const SeekBarLayout& bar = overlay_->seekBar().layout();
    const QPoint inside((bar.track.left + bar.track.right) / 2, bar.track.top + 4);
    mouse(view(), QEvent::MouseMove, inside, Qt::NoButton);
    EXPECT_TRUE(overlay_->seekBar().hovered());
    EXPECT_EQ(platform::IdleSuspension::process().prefetch, suspended + 1);

    // The very right edge of the track is the last image.
    click(view(), QPoint(bar.track.right - 1, bar.track.top + 4));
    EXPECT_EQ(viewer_.shownNames(), QStringList{"005.png"});
    EXPECT_EQ(cursor(), 5);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view(), &leave);
    EXPECT_FALSE(overlay_->seekBar().hovered());
    EXPECT_EQ(platform::IdleSuspension::process().prefetch, suspended);

    // Hovered when the overlay goes: the suspension goes with it.
    mouse(view(), QEvent::MouseMove, inside, Qt::NoButton);
    EXPECT_EQ(platform::IdleSuspension::process().prefetch, suspended + 1);
    overlay_.reset();
    EXPECT_EQ(platform::IdleSuspension::process().prefetch, suspended);
}

TEST_F(PanelWindow, ALostReleaseEndsTheScrollBarDrag) {
    viewer_.open(folderOf("lost", 60));
    view().grabFramebuffer();
    auto* scroll = dynamic_cast<ScrollWidget*>(
        overlay_->registry().WidgetAt(view().panels().fileListRect.right - 6, 40));
    ASSERT_NE(scroll, nullptr);
    mouse(view(), QEvent::MouseButtonPress, QPoint(scroll->rect.left + 2, scroll->thumbTop() + 1),
          Qt::LeftButton);
    ASSERT_TRUE(scroll->dragging());
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(&view(), &focusOut);
    EXPECT_EQ(overlay_->registry().capturing(), nullptr);
}

}  // namespace
}  // namespace tesuvo::widgets
