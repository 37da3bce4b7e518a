/*
 * Shows the about dialog for a local manual page and reads its labels: the version must appear in
 * one of them, and the link must hold the page's address and look clickable.
 */
#include "app/AboutDialog.h"

#include "../support/GuiApplication.h"
#include "tesuvo/Version.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace tesuvo::app {
namespace {

TEST(AboutDialog, ShowsTheVersionAndALinkToTheWebPage) {
    guiApplication();
    const QUrl page = QUrl::fromLocalFile("/opt/tesuvo/manual.html");
    AboutDialog dialog(page);
    dialog.show();

    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.join('\n').contains(QString::fromLatin1(version::kText)));

    const QLabel* link = dialog.findChild<QLabel*>("webPageLink");
    ASSERT_NE(link, nullptr);
    // The address is compared in fully encoded form, exactly as it stands inside the quoted href.
    EXPECT_TRUE(link->text().contains("href=\"" + page.toString(QUrl::FullyEncoded) + "\""));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->font().pixelSize(), 12);
    EXPECT_TRUE(link->font().underline());
}

}  // namespace
}  // namespace tesuvo::app
