#include "../support/ZipWriter.h"
#include "decode/DecoderTables.h"
#include "filelist/CTesuvoDoc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FreshListSettings.h"

namespace tesuvo::filelist {
namespace {

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        useFreshListSettings();
        document_.SetDisplayReady();
        document_.onError = [this](const QString& message) { errors_ << message; };
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) touch(name);
    }

    QString folder() const { return dir_.path() + "/"; }
    void touch(const QString& name) const {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QStringList names() {
        QStringList result;
        if (FileListUtil* list = document_.list())
            for (const FileListEntry& entry : list->entries()) result << entry.name;
        return result;
    }

    QTemporaryDir dir_;
    CTesuvoDoc document_;
    QStringList errors_;
};

TEST_F(DocumentTest, FolderIsListedAnewEveryTime) {
    ASSERT_TRUE(document_.OpenPath(dir_.path()));
    const FileListUtil* first = document_.list();
    EXPECT_EQ(names(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(document_.containerPath(), folder());

    touch("d.jpg");
    ASSERT_TRUE(document_.OpenPath(folder()));
    EXPECT_NE(document_.list(), first);
    EXPECT_EQ(names(), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
}

TEST_F(DocumentTest, CurrentArchiveListIsKeptUntilAnotherPathIsOpened) {
    const QString zip = dir_.filePath("pages.cbz");
    ASSERT_TRUE(writeZip(zip, {{"p1.png", "1"}}));
    ASSERT_TRUE(document_.OpenPath(zip));
    const FileListUtil* first = document_.list();
    ASSERT_TRUE(writeZip(zip, {{"p1.png", "1"}, {"p2.png", "2"}}));

    int cursor = 0;
    document_.ReloadList(cursor);  // the archive is not read again
    EXPECT_EQ(document_.list(), first);
    EXPECT_EQ(names(), QStringList{"p1.png"});
    EXPECT_EQ(cursor, 0);

    ASSERT_TRUE(document_.OpenPath(folder()));
    ASSERT_TRUE(document_.OpenPath(zip));
    EXPECT_EQ(names(), (QStringList{"p1.png", "p2.png"}));
    EXPECT_EQ(document_.containerPath(), zip);
}

TEST_F(DocumentTest, ReloadKeepsTheCursorOnItsEntry) {
    ASSERT_TRUE(document_.OpenPath(folder()));
    touch("a0.jpg");
    int cursor = 1;  // b.jpg
    document_.ReloadList(cursor);
    EXPECT_EQ(names(), (QStringList{"a.jpg", "a0.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(cursor, 2);

    QFile::remove(dir_.filePath("b.jpg"));
    document_.ReloadList(cursor);
    EXPECT_EQ(cursor, -1);
}

TEST_F(DocumentTest, PathsOpenedBeforeTheDisplayIsReadyWait) {
    CTesuvoDoc early;
    QStringList opened;
    early.onOpened = [&](const QString& path) { opened << path; };
    ASSERT_TRUE(early.OpenPath(folder()));
    EXPECT_EQ(early.list(), nullptr);
    EXPECT_TRUE(opened.isEmpty());
    early.SetDisplayReady();
    EXPECT_EQ(opened, QStringList{folder()});
    ASSERT_NE(early.list(), nullptr);
    EXPECT_EQ(early.list()->count(), 3);
}

TEST_F(DocumentTest, MissingPathFailsAndKeepsTheCurrentList) {
    ASSERT_TRUE(document_.OpenPath(folder()));
    EXPECT_FALSE(document_.OpenPath(dir_.filePath("gone.jpg")));
    ASSERT_NE(document_.list(), nullptr);
    EXPECT_FALSE(document_.list()->isBuilding());
    EXPECT_EQ(document_.list()->count(), 3);
    // The document tells the user once; callers only look at the result.
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.front().startsWith(dir_.filePath("gone.jpg")))
        << errors_.front().toStdString();
}

TEST_F(DocumentTest, EveryReplacedListHasANewGeneration) {
    const uint64_t before = document_.listGeneration();
    ASSERT_TRUE(document_.OpenPath(folder()));
    const uint64_t opened = document_.listGeneration();
    EXPECT_NE(opened, before);
    int cursor = -1;
    document_.SortList(kByName, false, cursor);
    EXPECT_NE(document_.listGeneration(), opened);
    const uint64_t sorted = document_.listGeneration();
    EXPECT_FALSE(document_.OpenPath(dir_.filePath("gone.jpg")));
    EXPECT_EQ(document_.listGeneration(), sorted);  // a failed open keeps the list
}

TEST_F(DocumentTest, SingleImageIsListedAtOnceOnlyInTwinMode) {
    ASSERT_TRUE(document_.OpenPath(dir_.filePath("b.jpg")));
    EXPECT_EQ(document_.list(), nullptr);  // listed later, at idle time
    EXPECT_EQ(document_.containerPath(), folder());

    document_.setImagesPerPage(2);
    ASSERT_TRUE(document_.OpenPath(dir_.filePath("b.jpg")));
    ASSERT_NE(document_.list(), nullptr);
    EXPECT_EQ(document_.list()->count(), 3);
}

TEST_F(DocumentTest, SortKeepsTheCursorAndStoresTheDefault) {
    QTemporaryDir home;
    platform::SettingsStore store(home.filePath("Tesuvo.ini"));
    document_.setSettingsStore(&store);
    ASSERT_TRUE(document_.OpenPath(folder()));
    int cursor = 0;  // a.jpg
    document_.SortList(kByNameReversed, false, cursor);
    EXPECT_EQ(names(), (QStringList{"c.jpg", "b.jpg", "a.jpg"}));
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(store.readNumber("Settings", "SortAlgorithm", -1), -1);

    document_.SortList(kByName, true, cursor);
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(store.read(platform::NumberSetting::SortAlgorithm), kByName);
    EXPECT_EQ(FileListSettings::process().sortAlgorithm, kByName);
}

}  // namespace
}  // namespace tesuvo::filelist
