// The incremental search dialog over a real view's file list: typing moves the cursor to the
// first match, Up and Down step between matches (Ctrl to the first and the last), the options
// change what matches, and the dialog keeps its options in the settings.
#include "app/SearchDialog.h"

#include "../display/ViewerHarness.h"
#include "platform/IdleSuspension.h"

#include <QCheckBox>
#include <QLabel>

namespace tesuvo::app {
namespace {

using namespace display::harness;
using platform::NumberSetting;

class SearchDialogTest : public ::testing::Test {
protected:
    SearchDialogTest() : viewer_("ShowThumb=0\n", QSize(480, 360)) {}

    // A folder of small pictures with these names, opened at its first.
    void openFolder(const QStringList& names) {
        const QString folder = home() + "/search";
        QDir().mkpath(folder);
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::gray);
        for (const QString& name : names) ASSERT_TRUE(image.save(folder + "/" + name, "PNG"));
        viewer_.open(folder + "/" + names.front());
        ASSERT_TRUE(view().PrepareIncrementalSearch());
    }
    display::ImageView& view() { return viewer_.view(); }
    QString cursorName() {
        const std::lock_guard list(viewer_.document().listLock());
        return viewer_.document().list()->at(view().fileListCursor()).name;
    }

    Viewer viewer_;
};

TEST_F(SearchDialogTest, TheDialogStandsBesideTheListItSearchesAndShowsItsTitle) {
    openFolder({"apple.png", "banana1.png"});
    // Where the overlay drew the list: the left part of the view, from top to bottom.
    view().panels().fileListRect = {0, 0, 200, 360};
    const display::PanelRect box = view().panels().fileListRect;
    SearchDialog dialog(view(), viewer_.store());
    dialog.placeBesideFileList();
    const qreal ratio = view().devicePixelRatioF();
    const QRect list(view().mapToGlobal(QPoint(int(box.left / ratio), int(box.top / ratio))),
                     view().mapToGlobal(QPoint(int(box.right / ratio), int(box.bottom / ratio))));
    EXPECT_FALSE(QRect(dialog.pos(), dialog.frameGeometry().size()).intersects(list));
    EXPECT_GE(dialog.minimumWidth(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()));
}

TEST_F(SearchDialogTest, TypingAndTheArrowKeysMoveTheCursorBetweenMatches) {
    openFolder({"apple.png", "banana1.png", "band.png", "bank2.png", "cherry.png"});
    const int idleBefore = platform::IdleSuspension::process().idleWork;
    auto dialog = std::make_unique<SearchDialog>(view(), viewer_.store());
    EXPECT_EQ(platform::IdleSuspension::process().idleWork, idleBefore + 1);
    dialog->show();
    auto* pattern = dialog->findChild<QLineEdit*>("pattern");
    ASSERT_TRUE(pattern);
    QTest::keyClicks(pattern, "ban");
    EXPECT_EQ(cursorName(), "banana1.png");
    QTest::keyClick(pattern, Qt::Key_Down);
    EXPECT_EQ(cursorName(), "band.png");
    QTest::keyClick(pattern, Qt::Key_Down, Qt::ControlModifier);  // the last match
    EXPECT_EQ(cursorName(), "bank2.png");
    QTest::keyClick(pattern, Qt::Key_Down);  // none after it: the cursor stays
    EXPECT_EQ(cursorName(), "bank2.png");
    QTest::keyClick(pattern, Qt::Key_Up, Qt::ControlModifier);  // the first match
    EXPECT_EQ(cursorName(), "banana1.png");
    QTest::keyClick(pattern, Qt::Key_Up);  // none before it
    EXPECT_EQ(cursorName(), "banana1.png");
    // Wildcards: starts with "ban", a 2 later on.
    pattern->setText("ban*2");
    EXPECT_EQ(cursorName(), "bank2.png");

    // A regular expression: the dot is any character, and the usage text says so.
    auto* regex = dialog->findChild<QCheckBox*>("regex");
    auto* usage = dialog->findChild<QLabel*>("usage");
    ASSERT_TRUE(regex && usage);
    EXPECT_TRUE(usage->text().contains("Wildcards"));
    pattern->setText("c.erry");
    EXPECT_EQ(cursorName(), "bank2.png");  // a literal dot matches nothing
    regex->click();
    EXPECT_EQ(cursorName(), "cherry.png");
    EXPECT_TRUE(usage->text().contains("regular expression"));
    EXPECT_FALSE(dialog->findChild<QCheckBox*>("migemo")->isEnabled());

    // Letter case, when not ignored.
    auto* ignoreCase = dialog->findChild<QCheckBox*>("ignoreCase");
    ASSERT_TRUE(ignoreCase->isChecked());
    ignoreCase->click();
    pattern->setText("APPLE");
    EXPECT_EQ(cursorName(), "cherry.png");
    dialog.reset();
    EXPECT_EQ(platform::IdleSuspension::process().idleWork, idleBefore);
    EXPECT_TRUE(viewer_.store().readFlag(NumberSetting::Regex));
    EXPECT_FALSE(viewer_.store().readFlag(NumberSetting::IgnoreCase));
}

}  // namespace
}  // namespace tesuvo::app
