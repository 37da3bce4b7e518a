/*
 * Checks the text format of a library in memory first, through serializeLibrary() and
 * parseLibrary(), and then on disk through FileList. An entry is a fixed run of prefixed lines
 * whose number depends on the version in the header, so a missing or extra line would shift what
 * follows. The disk tests save a good file, make a later save fail and compare the bytes, because
 * a failed save has to leave the earlier file as it was.
 */
#include "filelist/FileList.h"
#include "filelist/LibraryFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tesuvo::filelist;

namespace {

FileListEntry entry(const QString& folder, const QString& name, const QString& archive = {}) {
    FileListEntry e;
    e.folder = folder;
    e.setName(name);
    e.archive = archive;
    return e;
}

// Writes the four lines that every version here shares. The lines that differ by version come in
// through rest, which brings its own line ends.
QByteArray entryLines(const char* d, const char* f, const char* a, const char* rest) {
    return QByteArray("D=") + d + "\nF=" + f + "\nA=" + a + "\nX=\n" + rest;
}

}  // namespace

TEST(LibraryFile, RoundTripKeepsEveryField) {
    FileListEntry member = entry("/pictures/", "inner/b.jpg", "set.zip");
    member.time = -86400;           // before 1970
    member.size = 5'000'000'000LL;  // above 4 GiB
    member.useEffect = 1;
    member.effect = -1;  // random
    FileListEntry plain = entry("/pictures/", "a.jpg");
    plain.useSound = 1;
    plain.sound = "/sounds/a.wav";
    plain.useEffect = 1;
    // The upper end of the accepted range; the -1 of the member above is the lower end. Both must
    // pass the check that turns values outside it into 0.
    plain.effect = 11;
    plain.time = 1700000000;
    plain.size = 12;
    const std::optional<QByteArray> bytes = serializeLibrary({member, plain});
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(
        bytes->startsWith("Tesuvo TFL v1.40\nD=/pictures/\nF=inner/b.jpg\nA=set.zip\nX=\n"));
    const std::vector<FileListEntry> read = parseLibrary(*bytes);
    ASSERT_EQ(read.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const FileListEntry& want = i == 0 ? member : plain;
        EXPECT_TRUE(read[i].sameEntry(want)) << i;
        EXPECT_EQ(read[i].time, want.time) << i;
        EXPECT_EQ(read[i].size, want.size) << i;
        EXPECT_EQ(read[i].useSound, want.useSound) << i;
        EXPECT_EQ(read[i].sound, want.sound) << i;
        EXPECT_EQ(read[i].useEffect, want.useEffect) << i;
        EXPECT_EQ(read[i].effect, want.effect) << i;
        // The extension is not stored: X= is written empty above, so the reader has to take it
        // from the name, even for a member such as inner/b.jpg.
        EXPECT_EQ(read[i].ext, QStringLiteral("jpg")) << i;
    }
}

TEST(LibraryFile, VersionsCharacterSetsAndLineEndings) {
    const QByteArray cp932Name("\x83\x65\x83\x58\x83\x67.jpg");  // "テスト.jpg" in CP932
    const QString expected = QString::fromUtf8("\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.jpg");
    // One row for each layout. 1.00 ends an entry after X=, 1.10 adds four sound and effect lines,
    // and 1.20 adds T= and S= to those. Rows with a known header expect the name decoded from
    // CP932.
    struct Case {
        QByteArray header;
        QByteArray rest;
        QString name;
        int64_t time;
        uint8_t useSound;
    } cases[] = {
        {"Tesuvo TFL v1.00", "", expected, 0, 0},
        {"Tesuvo TFL v1.10", "USE_WAVE=1\nWAVE=s.wav\nUSE_EF_N=0\nEF_N=2\n", expected, 0, 1},
        {"Tesuvo TFL v1.20", "USE_WAVE=0\nWAVE=s.wav\nUSE_EF_N=0\nEF_N=2\nT=5\nS=6\n", expected, 5,
         0},
        // Not a known header: read as the current format, in UTF-8 (CP932 bytes are not valid).
        {"something else", "USE_WAVE=0\nWAVE=\nUSE_EF_N=0\nEF_N=0\nT=7\nS=8\n",
         QString::fromUtf8(cp932Name), 7, 0},
    };
    for (const Case& c : cases) {
        QByteArray file =
            c.header + "\n" + entryLines("/p/", cp932Name.constData(), "", "") + c.rest;
        file.replace("\n", "\r\n");  // CRLF lines read the same
        const std::vector<FileListEntry> read = parseLibrary(file);
        // Also proves that the right number of lines was taken for the version: a 1.00 entry read
        // with the longer layout would run into the end of the file and be dropped.
        ASSERT_EQ(read.size(), 1u) << c.header.constData();
        EXPECT_EQ(read[0].name, c.name) << c.header.constData();
        EXPECT_EQ(read[0].folder, QStringLiteral("/p/"));
        EXPECT_EQ(read[0].time, c.time) << c.header.constData();
        EXPECT_EQ(read[0].useSound, c.useSound) << c.header.constData();
        EXPECT_EQ(read[0].sound, c.useSound ? QStringLiteral("s.wav") : QString());
    }
}

TEST(LibraryFile, ValuesFromTheFileAreChecked) {
    const QByteArray file = "Tesuvo TFL v1.40\n" +
                            entryLines("/p/", "a.jpg", "",
                                       "USE_WAVE=0\nWAVE=kept?\nUSE_EF_N=1\n"
                                       "EF_N=42\nT=-12x\nS=\n") +
                            entryLines("/p/", "b.jpg", "", "USE\nWA\nUSE_EF_N=1\nE\nT\nS") +
                            "D=/p/\nF=cut-off.jpg\n";
    const std::vector<FileListEntry> read = parseLibrary(file);
    ASSERT_EQ(read.size(), 2u);            // the entry cut off by the end of the file is dropped
    EXPECT_TRUE(read[0].sound.isEmpty());  // USE_WAVE=0: no sound even when WAVE= holds one
    EXPECT_EQ(read[0].effect, 0);          // outside -1 to 11: none
    // Reading stops at the first character that does not belong to the number, so "-12x" gives
    // -12, and the empty S= gives 0.
    EXPECT_EQ(read[0].time, -12);
    EXPECT_EQ(read[0].size, 0);
    EXPECT_EQ(read[1].effect, 0);  // lines shorter than their prefix are empty values
    EXPECT_EQ(read[1].time, 0);
    EXPECT_TRUE(parseLibrary("").empty());

    FileListEntry broken = entry("/p/", "two\nlines.jpg");
    EXPECT_FALSE(serializeLibrary({broken}));  // would shift every later entry
}

TEST(LibraryFile, AddingTwiceKeepsOneAndSavingNeverLosesTheOldFile) {
    QTemporaryDir dir;
    FileList list;
    EXPECT_TRUE(list.Add(entry("/p/", "a.jpg")));
    EXPECT_FALSE(list.Add(entry("/p/", "a.jpg")));
    EXPECT_TRUE(list.Add(entry("/p/", "a.jpg", "x.zip")));  // a member is another entry
    list.FinishChanges();
    EXPECT_EQ(list.count(), 2);

    const QString path = dir.filePath("set.tfl");
    ASSERT_TRUE(list.Save(path));
    FileList read;
    ASSERT_TRUE(read.Load(path, false));
    EXPECT_EQ(read.count(), 2);
    EXPECT_TRUE(read.Remove(entry("/p/", "a.jpg")));
    EXPECT_FALSE(read.Remove(entry("/p/", "a.jpg")));
    EXPECT_EQ(read.count(), 1);

    // A save that fails leaves the old file as it was.
    const auto contents = [&path] {
        // A file that cannot be opened reads as empty. The bytes taken before the failing save
        // hold at least the header, so a file that has vanished fails the comparison too.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    FileList refused;
    refused.Add(entry("/p/", "line\nbreak.jpg"));
    EXPECT_FALSE(refused.Save(path));
    EXPECT_EQ(contents(), before);

    FileList missing;
    // At this level a missing file is a failed load, not an empty list.
    EXPECT_FALSE(missing.Load(dir.filePath("none.tfl"), false));
}

TEST(LibraryFile, ASaveIntoAReadOnlyFolderLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("set.tfl");
    FileList list;
    list.Add(entry("/p/", "a.jpg"));
    ASSERT_TRUE(list.Save(path));
    const auto contents = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    list.Add(entry("/p/", "b.jpg"));
    // Takes away the right to create or rename files in the folder, while set.tfl itself stays
    // writable. Overwriting it in place would still work, so the failure expected below means that
    // Save() needs to make a new file beside it.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    if (access(QFile::encodeName(dir.path()).constData(), W_OK) == 0) {
        // The skip returns from the test at once, so the permissions are put back before it.
        chmod(QFile::encodeName(dir.path()).constData(), 0755);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    EXPECT_FALSE(list.Save(path));
    // QTemporaryDir needs write permission to delete the file when the test ends. The check above
    // does not end the test when it fails, so this line is reached either way.
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    EXPECT_EQ(contents(), before);
}
