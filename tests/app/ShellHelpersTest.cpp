// Temporary folder, language catalogue, recent-file list and the open dialog's filter.
#include "../support/CoreApplication.h"
#include "app/LanguageCatalogue.h"
#include "app/OpenDialogFilter.h"
#include "app/RecentFileList.h"
#include "app/TemporaryFolder.h"
#include "platform/StringTable.h"

#include "tesuvo/Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::app {
namespace {

// A failed ASSERT leaves only this function, which is why it returns void; the calling test
// records the failure but runs on.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

TEST(TemporaryFolder, EmptiesEverythingButFollowsNoLink) {
    QTemporaryDir root;
    const QString temp = root.filePath("TesuvoTemp");
    const QString outside = root.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(temp + "/nested/deeper"));
    ASSERT_TRUE(QDir().mkpath(outside));
    touch(temp + "/member.jpg");
    touch(temp + "/.hidden");
    touch(temp + "/nested/deeper/movie.avi");
    touch(outside + "/keep.txt");
    // The link points to a folder with a file in it. Deleting through the link would remove
    // keep.txt, while removing the link itself leaves it alone.
    ASSERT_TRUE(QFile::link(outside, temp + "/link-to-outside"));

    EXPECT_TRUE(emptyAndCreateFolder(temp));
    // Hidden and System are named because the default filter passes over dot files and broken
    // links, so leftovers of those kinds would go unnoticed.
    EXPECT_TRUE(
        QDir(temp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    EXPECT_TRUE(QFile::exists(outside + "/keep.txt"));

    // Several levels are missing here, so the parents have to be created too.
    const QString fresh = root.filePath("not/yet/there");
    EXPECT_TRUE(emptyAndCreateFolder(fresh));
    EXPECT_TRUE(QDir(fresh).exists());
}

class LanguageCatalogueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }
};

TEST_F(LanguageCatalogueTest, OnlyTheCatalogueOfThisVersionIsUsed) {
    const QString version = QString::fromLatin1(version::kText);
    {
        // The scope ends this catalogue's life before the next one is tried, so the attempts don't
        // overlap.
        LanguageCatalogue old;
        EXPECT_EQ(old.install(TESUVO_TEST_CATALOGUES "/old/", version),
                  LanguageCatalogue::Result::VersionMismatch);
        // The refused catalogue must leave the built-in English text in place.
        EXPECT_EQ(platform::loadString(143).left(7), "To use ");
    }
    {
        LanguageCatalogue missing;
        EXPECT_EQ(missing.install(TESUVO_TEST_CATALOGUES "/none/", version),
                  LanguageCatalogue::Result::NotFound);
    }
    LanguageCatalogue current;
    EXPECT_EQ(current.install(TESUVO_TEST_CATALOGUES "/current/", version),
              LanguageCatalogue::Result::Installed);
    EXPECT_EQ(platform::loadString(143), QString::fromUtf8("スクリーンセーバーとして使うには"));
    EXPECT_EQ(platform::loadString(144), " has been modified. Save it?");  // not translated
}

TEST(RecentFileList, NewestFirstWithoutDuplicatesUpToTen) {
    QTemporaryDir dir;
    platform::SettingsStore store(dir.filePath("Tesuvo.ini"));
    RecentFileList list;
    for (int i = 0; i < 12; ++i) list.add(QStringLiteral("/p/%1").arg(i));
    // The loop leaves /p/11 in front, counting down. Adding /p/5 again moves it instead of
    // repeating it: 5, 11, 10, 9, 8, 7, 6, 4 and so on, up to kSize entries.
    list.add("/p/5");
    list.save(store);

    RecentFileList loaded;
    loaded.load(store);
    ASSERT_EQ(loaded.paths().size(), RecentFileList::kSize);
    EXPECT_EQ(loaded.paths().front(), "/p/5");
    EXPECT_EQ(loaded.paths().at(1), "/p/11");
    EXPECT_EQ(loaded.paths().count("/p/5"), 1);
    EXPECT_EQ(store.readString("Recent File List", "File1", {}), "/p/5");
}

}  // namespace
}  // namespace tesuvo::app

namespace tesuvo::app {
namespace {

TEST(OpenDialogFilter, OffersEveryKindTheViewerOpensThenAllFiles) {
    // The tables are process-wide and the filter is made from them, so they have to be built
    // first. The extension lists separate their entries with semicolons.
    decode::BuildDecoderTables({".avi;.mp4;", ".rm;", true, {}});
    const QString filter = openDialogFilter(decode::DecoderTables::process(), true);
    const QStringList filters = filter.split(QStringLiteral(";;"));
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith("Images and documents (*.jpg ")) << filter.toStdString();
    // Splitting at spaces leaves the closing bracket on the last pattern, so a pattern counts
    // either as a piece of its own or as the end of the text with ")".
    for (const char* pattern : {"*.jpeg", "*.mp4", "*.zip", "*.cbz", "*.pdf", "*.ps", "*.tfl"})
        EXPECT_TRUE(filters[0].split(u' ').contains(pattern) ||
                    filters[0].endsWith(QString(pattern) + u')'))
            << pattern;
    EXPECT_EQ(filters[1], "All files (*)");
    // The second argument decides whether "*.pdf" is offered, with the same tables in both calls.
    EXPECT_FALSE(openDialogFilter(decode::DecoderTables::process(), false).contains("*.pdf"));
}

}  // namespace
}  // namespace tesuvo::app
