#include "app/DeferredIconStyle.h"

#include "../support/GuiApplication.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace tesuvo::app {
namespace {

// Icons asked for without an option come out as the application's own style draws them, however
// they are first used: drawn at a size, measured, or asked for their sizes.
TEST(DeferredIconStyle, StandardIconsAreTheBaseStylesOnes) {
    guiApplication();
    DeferredIconStyle style;
    const QStyle* base = style.baseStyle();
    const QStyle::StandardPixmap icons[] = {
        QStyle::SP_ToolBarHorizontalExtensionButton,
        QStyle::SP_ToolBarVerticalExtensionButton,
        QStyle::SP_MessageBoxWarning,
        QStyle::SP_DirIcon,
    };
    for (const QStyle::StandardPixmap which : icons) {
        const QIcon expected = base->standardIcon(which, nullptr, nullptr);
        const QIcon drawn = style.standardIcon(which, nullptr, nullptr);
        EXPECT_EQ(drawn.isNull(), expected.isNull()) << which;
        EXPECT_EQ(drawn.pixmap(32).toImage(), expected.pixmap(32).toImage()) << which;

        const QIcon measured = style.standardIcon(which, nullptr, nullptr);
        EXPECT_EQ(measured.actualSize(QSize(48, 48)), expected.actualSize(QSize(48, 48))) << which;
        EXPECT_EQ(measured.availableSizes(), expected.availableSizes()) << which;
    }
}

}  // namespace
}  // namespace tesuvo::app
