/*
 * Builds small ZIP files in a temporary folder and checks how they come out as file lists, as
 * decoded names and as decode sources. Most tests write an archive with writeZip and list it
 * through FileList::CreateFromArchive, which needs the extension set that SetUp collects first.
 * The encoding test asks ZipArchive directly, and the last test hands a listed entry on to
 * PrepareDecodeSource.
 */
#include "../support/ZipWriter.h"
#include "decode/DecodeSourcePrep.h"
#include "decode/DecoderTables.h"
#include "decode/ZipArchive.h"
#include "filelist/FileList.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FreshListSettings.h"

namespace tesuvo::filelist {
namespace {

class ZipListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        useFreshListSettings();
        decode::CollectArchiveExtensions(archives_);
    }

    QString zipPath(const char* name = "book.zip") const { return dir_.filePath(name); }

    // Also called for damaged and missing archives, so CreateFromArchive is expected to return
    // true even then, with a short or empty list.
    QStringList listNames(const QString& archive) {
        FileList list;
        EXPECT_TRUE(list.CreateFromArchive(archive, {}, archives_));
        QStringList names;
        for (const FileListEntry& entry : list.entries()) names << entry.name;
        return names;
    }

    QTemporaryDir dir_;
    decode::ExtensionSet archives_;
};

TEST_F(ZipListingTest, MembersInGroupOrderWithoutFolderRecords) {
    ASSERT_TRUE(writeZip(zipPath(), {{"x/", ""},
                                     {"x/1.jpg", "one"},
                                     {"inner.cbz", "nested"},
                                     {"list.tfl", "library"},
                                     {"2.png", "two"}}));
    FileList list;
    list.CreateFromArchive(zipPath(), {}, archives_);
    QStringList names;
    for (const FileListEntry& entry : list.entries()) names << entry.name;
    // Files first, then libraries, then nested archives; never a folder entry.
    EXPECT_EQ(names, (QStringList{"2.png", "x/1.jpg", "list.tfl", "inner.cbz"}));

    const FileListEntry& member = list.at(1);
    EXPECT_EQ(member.folder, dir_.path() + "/");
    EXPECT_EQ(member.archive, "book.zip");
    // The length of the content "one", not of a compressed form.
    EXPECT_EQ(member.size, 3);
    // ZIP's classic time field has no zone and counts in steps of two seconds, so the expected
    // value is built as local time with an even second.
    EXPECT_EQ(member.time, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)).toSecsSinceEpoch());
    EXPECT_EQ(member.displayPath(), dir_.path() + "/book.zip[x/1.jpg]");
    EXPECT_FALSE(list.container().isFolder());
    EXPECT_EQ(list.container().name, "book.zip");
    EXPECT_EQ(list.viewableIndexes(), std::vector<int>{1});  // only the JPEG has a decoder here
}

TEST_F(ZipListingTest, NamesInEitherEncoding) {
    struct Case {
        QByteArray raw;
        bool utf8Flag;
        QString expected;
    };
    // The flag alone does not decide: unflagged bytes that form valid UTF-8 are read as UTF-8. The
    // last two names start with 0x89 and 0x95, which cannot begin a UTF-8 character, so they fall
    // to CP932. A 0x5C trail byte equals an ASCII backslash and must not be taken for a path
    // separator.
    const Case cases[] = {
        {"\xe7\x94\xbb\xe5\x83\x8f/flagged.jpg", true, QString::fromUtf8("画像/flagged.jpg")},
        {"\xe7\x94\xbb\xe5\x83\x8f/unflagged.jpg", false, QString::fromUtf8("画像/unflagged.jpg")},
        {"\x89\xe6\x91\x9c/cp932.jpg", false, QString::fromUtf8("画像/cp932.jpg")},
        {"\x95\x5c\x8e\x86.jpg", false, QString::fromUtf8("表紙.jpg")},  // a 0x5C trail byte
    };
    std::vector<ZipMemberSpec> members;
    for (const Case& c : cases) members.push_back({c.raw, "data", c.utf8Flag});
    ASSERT_TRUE(writeZip(zipPath(), members));
    decode::ZipArchive zip(zipPath());
    const std::vector<decode::ZipMember> listed = zip.members();
    ASSERT_EQ(listed.size(), std::size(cases));
    // Compares by index, so members() has to keep the order in which the archive was written.
    for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i].name, cases[i].expected);
    // Every member can be read back by its decoded name.
    for (const Case& c : cases) EXPECT_EQ(zip.read(c.expected), QByteArray("data"));
}

// Parent steps, a leading slash and control characters must reach the list unchanged, without
// being resolved, cut or dropped.
TEST_F(ZipListingTest, HostileNamesStayNames) {
    ASSERT_TRUE(writeZip(
        zipPath(),
        {{"../../escape.jpg", "a"}, {"/absolute/path.jpg", "b"}, {"ctrl\x01\x1f.jpg", "c"}}));
    const QStringList names = listNames(zipPath());
    EXPECT_EQ(names.size(), 3);
    EXPECT_TRUE(names.contains("../../escape.jpg"));
    EXPECT_TRUE(names.contains("/absolute/path.jpg"));
    EXPECT_TRUE(names.contains(QString::fromLatin1("ctrl\x01\x1f.jpg")));
}

TEST_F(ZipListingTest, DamagedArchivesListWhatCanBeReadOrNothing) {
    std::vector<ZipMemberSpec> members;
    for (int i = 0; i < 50; ++i)
        members.push_back({QByteArray("page") + QByteArray::number(i) + ".jpg",
                           QByteArray(1000, char('a' + i % 26))});
    ASSERT_TRUE(writeZip(zipPath(), members));
    QFile file(zipPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();

    struct Damage {
        const char* label;
        QByteArray bytes;
    };
    QByteArray flipped = whole;
    // Inverts every seventh byte of the last 2000. The directory takes at least 46 bytes plus a
    // name for each of 50 members, over 2700 in all, so the damage falls on the directory and end
    // record, not on page data.
    for (qsizetype i = whole.size() - 2000; i < whole.size(); i += 7)
        flipped[i] = char(~flipped[i]);
    // The end record is 22 bytes without a comment, so cutting 30 removes it and the tail of the
    // last directory entry.
    const Damage damages[] = {
        {"truncated", whole.left(whole.size() / 2)},
        {"directory cut", whole.left(whole.size() - 30)},
        {"directory scrambled", flipped},
        {"empty", QByteArray()},
        {"not a zip", QByteArray(4096, 'Z')},
    };
    for (const Damage& damage : damages) {
        const QString path = dir_.filePath(QStringLiteral("damaged-%1.zip").arg(damage.label));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(damage.bytes);
        out.close();
        // Only an upper bound is checked, since how many names survive depends on the damage; none
        // may be invented.
        EXPECT_LE(listNames(path).size(), 50) << damage.label;
    }
    EXPECT_TRUE(listNames(dir_.filePath("no-such.zip")).isEmpty());
}

TEST_F(ZipListingTest, MemberBecomesAnInMemorySource) {
    ASSERT_TRUE(writeZip(zipPath(), {{"a/b.jpg", "jpeg bytes"}}));
    FileList list;
    list.CreateFromArchive(zipPath(), {}, archives_);
    ASSERT_EQ(list.count(), 1);
    decode::DecodeSource source;
    ASSERT_TRUE(decode::PrepareDecodeSource(list.at(0), source));
    EXPECT_TRUE(source.inMemory);
    EXPECT_EQ(source.data, "jpeg bytes");

    // The archive exists but the member does not, so preparation must fail and not yield an empty
    // source.
    FileListEntry missing = list.at(0);
    missing.setName("a/none.jpg");
    EXPECT_FALSE(decode::PrepareDecodeSource(missing, source));
}

}  // namespace
}  // namespace tesuvo::filelist
