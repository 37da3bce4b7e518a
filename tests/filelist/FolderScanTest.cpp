/*
 * Makes real files and folders in a temporary directory, scans them, and checks how the scan
 * groups, orders, filters and limits what it finds. The tests go either through FileList, which
 * joins the groups into one ordered list, or straight to ScanFolder, which returns the groups
 * apart. Decoder tables and list settings are shared by the whole process, so setup resets them
 * for the fixture's tests and every file must exist before the scan starts. The last two tests
 * need no disk: they check the key and temporary path worked out from an entry's fields.
 */
#include "decode/DecoderTables.h"
#include "filelist/FileList.h"
#include "thumbdb/ThumbnailKey.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FreshListSettings.h"

#include <sys/stat.h>

namespace tesuvo::filelist {
namespace {

// The list settings of a fresh start: JPEG and the default movie extensions are decodable.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        useFreshListSettings(".avi;.gif;");
        decode::CollectArchiveExtensions(archives_);
    }
    // The settings outlive the fixture, so a test ending with unknown files hidden would change
    // later tests that do not reset the flag themselves.
    void TearDown() override { FileListSettings::process().showUnknownFile = true; }

    QString path(const QString& name) const { return dir_.filePath(name); }
    // Ends with a slash because entry paths are formed by plain joining of folder and name.
    QString folder() const { return dir_.path() + "/"; }
    void touch(const QString& name, const QByteArray& content = "x") const {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile file(path(name));
        // An ASSERT in a helper returns from the helper only: the failure is recorded, but the
        // calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static QStringList names(const FileList& list) {
        QStringList result;
        for (const FileListEntry& entry : list.entries()) result << entry.name;
        return result;
    }

    QTemporaryDir dir_;
    decode::ExtensionSet archives_;
};

TEST_F(ListTest, FolderGroupsWithAndWithoutUnknownFiles) {
    for (const char* name :
         {"a.jpg", "b.zip", "c.tfl", "e.txt", "x.lnk", "System Volume Information"})
        touch(name);
    // touch made a plain file of this name; it has to go, or mkpath below could not create the
    // folder.
    QFile::remove(path("System Volume Information"));
    ASSERT_TRUE(QDir().mkpath(path("d")));
    ASSERT_TRUE(QDir().mkpath(path("System Volume Information")));
    ASSERT_TRUE(QFile::link(path("a.jpg"), path("f-link-to-a.jpg")));
    // The broken link and the pipe carry an image extension, yet belong in neither list: one has
    // no target, and the other is no regular file.
    ASSERT_TRUE(QFile::link(path("missing.jpg"), path("g-broken-link.jpg")));
    ASSERT_EQ(mkfifo(QFile::encodeName(path("h-pipe.jpg")).constData(), 0600), 0);

    struct Case {
        bool showUnknown;
        QStringList expected;
        QStringList hidden;
    };
    // Groups come in the order folders, .tfl files, archives, other files. Hiding unknown files
    // moves e.txt to the hidden entries; x.lnk, the system folder, the broken link and the pipe
    // show up in neither list in both cases.
    const Case cases[] = {
        {true, {"d", "c.tfl", "b.zip", "a.jpg", "e.txt", "f-link-to-a.jpg"}, {}},
        {false, {"d", "c.tfl", "b.zip", "a.jpg", "f-link-to-a.jpg"}, {"e.txt"}},
    };
    for (const Case& c : cases) {
        FileListSettings::process().showUnknownFile = c.showUnknown;
        FileList list;
        ASSERT_TRUE(list.CreateFromFolder(folder(), {}, archives_));
        EXPECT_EQ(names(list), c.expected) << c.showUnknown;
        QStringList hidden;
        for (const FileListEntry& entry : list.hiddenEntries()) hidden << entry.name;
        EXPECT_EQ(hidden, c.hidden);

        // Only images count as viewable; the folder entry is a folder; a link keeps its own name.
        std::vector<QString> viewable;
        // The indexes are positions in the whole list: 3 and 5 while e.txt is shown at 4, then 3
        // and 4 once it is hidden.
        for (int position : list.viewableIndexes()) viewable.push_back(list.at(position).name);
        EXPECT_EQ(viewable, (std::vector<QString>{"a.jpg", "f-link-to-a.jpg"}));
        EXPECT_TRUE(list.at(0).isFolder());
        EXPECT_EQ(list.at(0).folder, folder());
        // a.jpg sits at 3 in both cases, since e.txt sorts after it.
        EXPECT_EQ(list.IndexOf(list.at(3)), 3);
        EXPECT_FALSE(list.isBuilding());
    }
}

TEST_F(ListTest, ContainerAndEntryFieldsOfAFolderList) {
    touch("Photo.JPG", "12345");
    FileList list;
    list.CreateFromFolder(folder(), {}, archives_);
    ASSERT_EQ(list.count(), 1);
    const FileListEntry& entry = list.at(0);
    EXPECT_EQ(entry.lowerName, "photo.jpg");
    EXPECT_EQ(entry.ext, "jpg");
    EXPECT_EQ(entry.size, 5);
    // The entry holds whole seconds since 1970; a difference of one second is accepted.
    EXPECT_NEAR(static_cast<double>(entry.time),
                static_cast<double>(QFileInfo(path("Photo.JPG")).lastModified().toSecsSinceEpoch()),
                1.0);
    EXPECT_EQ(entry.displayPath(), folder() + "Photo.JPG");
    EXPECT_TRUE(list.container().isFolder());
    // The container is described as an entry of its parent: folder is the parent's path with a
    // slash, name the last part.
    EXPECT_EQ(list.container().folder + list.container().name + "/", folder());
}

TEST_F(ListTest, ItemLimitCountsEveryItemTheSystemReturns) {
    for (int i = 0; i < 10; ++i) touch(QStringLiteral("%1.jpg").arg(i));
    // A limit of -1 means no limit.
    const ScannedGroups all = ScanFolder(folder(), {}, archives_, -1);
    EXPECT_EQ(all.files.size(), 10u);
    // "." and ".." are among the items looked at, so five items give three files at most.
    const ScannedGroups few = ScanFolder(folder(), {}, archives_, 5);
    // The system returns items in no fixed order: five files come back if neither dot entry is
    // among the first five items, three if both are.
    EXPECT_LE(few.files.size(), 5u);
    EXPECT_GE(few.files.size(), 3u);
}

TEST_F(ListTest, FilterSetDropsOtherFiles) {
    for (const char* name : {"a.jpg", "b.png", "c.zip"}) touch(name);
    decode::ExtensionSet filter;
    // Extensions are stored without the dot. An empty set, as the other tests pass, filters
    // nothing out.
    filter.insert("png");
    const ScannedGroups groups = ScanFolder(folder(), filter, archives_, -1);
    ASSERT_EQ(groups.files.size(), 1u);
    EXPECT_EQ(groups.files[0].name, "b.png");
    EXPECT_EQ(groups.archives.size(), 1u);  // archives are not filtered
}

// An archive is known by its last extension or by its last two ("x.tar.gz"); a compressed single
// file is not an archive.
TEST_F(ListTest, ArchivesOfTwoPartExtensionsAreArchives) {
    // Only this test's own set grows; the fixture is built anew for each test.
    for (const char* extension : {"tgz", "tar.gz", "tar.bz2", "tar.xz", "tar.zst"})
        archives_.insert(QString::fromLatin1(extension));
    for (const char* name : {"a.jpg", "b.tar.gz", "c.TAR.BZ2", "d.tar.xz", "e.tar.zst", "f.tgz",
                             "g.gz", "h.xz", ".tar.gz", "i.zip"})
        touch(name);
    // Letter case does not matter, so c.TAR.BZ2 counts. g.gz and h.xz do not, and neither does
    // .tar.gz, which has no name before its extension.
    const ScannedGroups groups = ScanFolder(folder(), {}, archives_, -1);
    QStringList archives;
    for (const FileListEntry& entry : groups.archives) archives << entry.name;
    archives.sort();
    EXPECT_EQ(archives,
              (QStringList{"b.tar.gz", "c.TAR.BZ2", "d.tar.xz", "e.tar.zst", "f.tgz", "i.zip"}));
    for (const char* name : {"b.tar.gz", "c.TAR.BZ2", "f.tgz"}) {
        FileListEntry entry;
        entry.setName(QString::fromLatin1(name));
        EXPECT_TRUE(opensAsArchive(entry, archives_)) << name;
    }
    FileListEntry single;
    single.setName("g.gz");
    EXPECT_FALSE(opensAsArchive(single, archives_));
}

TEST_F(ListTest, MissingFolderGivesAnEmptyList) {
    FileList list;
    // Success does not prove that the folder exists; only the count shows that nothing was listed.
    EXPECT_TRUE(list.CreateFromFolder(folder() + "no-such-folder/", {}, archives_));
    EXPECT_EQ(list.count(), 0);
}

TEST_F(ListTest, LargeFolderListsInLinearTime) {
    // Enough entries that a quadratic step would take minutes.
    constexpr int kCount = 50000;
    for (int i = 0; i < kCount; ++i) {
        // The files stay empty and are still listed as images, because the extension decides and
        // not the content. Each is closed at the end of its round, so the open file limit is not
        // reached.
        QFile file(path(QStringLiteral("img%1.jpg").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FileList list;
    list.CreateFromFolder(folder(), {}, archives_);
    ASSERT_EQ(list.count(), kCount);
    EXPECT_EQ(list.at(0).name, "img0.jpg");
    // Holds only if numbers are ordered by value: as plain text, img9999.jpg would come last
    // instead of img49999.jpg.
    EXPECT_EQ(list.at(kCount - 1).name, QStringLiteral("img%1.jpg").arg(kCount - 1));
    EXPECT_EQ(list.IndexOf(list.at(12345)), 12345);
}

TEST(ThumbnailKey, DigestOfNameSizeAndTime) {
    struct Case {
        uint8_t kind;
        const char* folder;
        const char* name;
        int64_t size, time;
        const char* key;
    };
    // Digests worked out independently (Python's hashlib over the same byte strings).
    const Case cases[] = {
        {FileListEntry::File, "/any/", "a.jpg", 10, 1600000000, "a88c3586a625342b9585d123ca884513"},
        {FileListEntry::File, "/other/", "a.jpg", 10, 1600000000,
         "a88c3586a625342b9585d123ca884513"},
        {FileListEntry::File, "/", "画像.png", 0, -5, "734ecdb8eec659148021ced7c7308df1"},
        {FileListEntry::Folder, "/pictures/", "2024", 99, 1700000000,
         "36b544c22dc725e2f689a4c0b5e9a011"},
        // A name outside the BMP (a surrogate pair) and a time before 1970.
        {FileListEntry::File, "/", "\U0001F600 photo.jpg", 1234, -86400,
         "e6dfd260dc90106fd0b38be6105b1856"},
        {FileListEntry::Folder, "/pictures/", "2024", 0, -1, "eff947f9f8b6f3efa0661238a9fe8a86"},
    };
    for (const Case& c : cases) {
        FileListEntry entry;
        entry.kind = c.kind;
        entry.folder = QString::fromUtf8(c.folder);
        entry.setName(QString::fromUtf8(c.name));
        entry.size = c.size;
        entry.time = c.time;
        // The first two rows differ in the folder alone and share a key, so a file keeps its key
        // when it moves to another folder.
        EXPECT_EQ(thumbdb::thumbnailKey(entry), c.key) << c.name;
    }
}

TEST(ThumbnailKey, MemberFilesStayInTheTemporaryFolder) {
    for (const char* name :
         {"../../etc/passwd.jpg", "/abs/path.png", "ctrl\x01\x02.gif", "dir.x/../y", "a.b/c\\d"}) {
        FileListEntry entry;
        entry.folder = "/pictures/";
        entry.archive = "comic.zip";
        entry.setName(QString::fromUtf8(name));
        const QString file = thumbdb::temporaryMemberPath("/tmp/TesuvoTemp/", entry);
        // The file name is the digest and a dot, so the member's name can influence only what
        // follows the dot.
        EXPECT_TRUE(file.startsWith("/tmp/TesuvoTemp/" + thumbdb::thumbnailKey(entry) + "."))
            << name;
        // The three slashes are those of /tmp/TesuvoTemp/ itself; a fourth would mean that a part
        // of the member's name had become a folder.
        EXPECT_EQ(file.count('/'), 3) << name;
        for (QChar c : file) EXPECT_GE(c.unicode(), 32) << name;
    }
}

}  // namespace
}  // namespace tesuvo::filelist
