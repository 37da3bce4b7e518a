// The file menu: applications registered for a file's type (a desktop entry the test installs),
// launching one, and the menu's items for an image, archive copies and several files.
#include "../support/TimeScale.h"
#include "app/DesktopApplications.h"
#include "app/FileContextMenu.h"

#include "../support/GuiApplication.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tesuvo::app {
namespace {

class FileContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before GIO reads the desktop entries of this process.
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
        qputenv("XDG_TRASH_HOME", data_.filePath("trash").toUtf8());
        QDir().mkpath(data_.filePath("applications"));
        QFile entry(data_.filePath("applications/tesuvo-test-copier.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Test Copier\nExec=/bin/cp %f " +
                    files_.filePath("copied.png").toUtf8() + "\nMimeType=image/png;\n");
        entry.close();
        guiApplication();
        picture_ = files_.filePath("a.png");
        ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(picture_));
    }
    static QStringList texts(const QMenu& menu) {
        QStringList out;
        for (QAction* action : menu.actions())
            if (!action->isSeparator()) out << action->text();
        return out;
    }

    QTemporaryDir data_, files_;
    QString picture_;
};

TEST_F(FileContextMenuTest, AnApplicationRegisteredForTheTypeIsOfferedAndStarts) {
    const std::vector<DesktopApplication> applications = applicationsForFile(picture_);
    const auto copier = std::find_if(
        applications.begin(), applications.end(),
        [](const DesktopApplication& a) { return a.id == u"tesuvo-test-copier.desktop"; });
    ASSERT_NE(copier, applications.end());
    EXPECT_EQ(copier->name, QStringLiteral("Test Copier"));
    QString error;
    ASSERT_TRUE(launchApplication(copier->id, {picture_}, &error)) << error.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(files_.filePath("copied.png")); },
                                tesuvo::test::scaledMs(10000)));
    EXPECT_FALSE(launchApplication("no-such-application.desktop", {picture_}, &error));
}

TEST_F(FileContextMenuTest, TheMenuOffersTheTrashOnlyForTheUsersOwnFiles) {
    QStringList trashed;
    const auto trash = [&trashed](const QStringList& paths) { trashed = paths; };
    const auto image = buildFileMenu({{picture_}, {}}, nullptr, trash);
    EXPECT_EQ(texts(*image),
              (QStringList{"Open &with", "Show in &folder", "&Copy path", "Move to &trash"}));
    auto* openWith = image->findChild<QMenu*>("openWith");
    ASSERT_TRUE(openWith);
    EXPECT_TRUE(texts(*openWith).contains("Test Copier"));

    // A copy taken out of an archive: no trash.
    const auto member = buildFileMenu({{picture_}, {picture_}}, nullptr, trash);
    EXPECT_EQ(texts(*member), (QStringList{"Open &with", "Show in &folder", "&Copy path"}));

    // Several files: their paths to the clipboard, one a line; then the trash.
    const QString second = files_.filePath("b.png");
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(second));
    const auto both = buildFileMenu({{picture_, second}, {}}, nullptr, trash);
    for (QAction* action : both->actions())
        if (action->text() == u"&Copy paths") action->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), picture_ + "\n" + second);
    // The trash itself is the view's: the menu hands it both paths.
    both->findChild<QAction*>("trash")->trigger();
    EXPECT_EQ(trashed, (QStringList{picture_, second}));
}

}  // namespace
}  // namespace tesuvo::app
