// The thumbnail store: which file it uses, records stored and loaded by key, the access modes, the
// lock that keeps a second user (in this process or another) out, and the walk over all records.
#include "thumbdb/ThumbDBManager.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include <gtest/gtest.h>

namespace tesuvo::thumbdb {
namespace {

// The payload and the source time both come from the name, so a load that returned the wrong
// record would show up in the comparison. The time moves by the name's length: "a" gives
// 1700000001. The height is half the side, so width and height always differ and a swap of the two
// would be caught.
ThumbnailRecord makeRecord(const QString& name, int side = 96) {
    ThumbnailRecord record;
    record.header.driveType = 3;
    record.header.sourceTime = 1700000000 + name.size();
    record.header.width = side;
    record.header.height = side / 2;
    record.header.colorDepth = 16;
    record.folder = QStringLiteral("/pictures/");
    record.name = name;
    record.jpeg = QByteArray("\xFF\xD8 jpeg of ") + name.toUtf8() + "\xFF\xD9";
    return record;
}

// Builds a full 32-digit key: the prefix, then n in lower-case hex, zero-padded to fill what the
// prefix leaves. key(1) is 31 zeros and a 1, and key(0, "ab12") is ab12 and 28 zeros. The padding
// width is worked out from the prefix length, so a prefix must stay well below 32 characters or
// the digits of n would make the key too long.
QString key(int n, const char* prefix = "") {
    QString k = QString::fromLatin1(prefix);
    k += QStringLiteral("%1").arg(n, 32 - int(k.size()), 16, QLatin1Char('0'));
    return k;
}

// With withJpeg false the JPEG must come back empty, which is what a load that skips the image is
// expected to give. The drive type and colour depth are not compared here.
void expectSame(const ThumbnailRecord& read, const ThumbnailRecord& stored, bool withJpeg) {
    EXPECT_EQ(read.header.sourceTime, stored.header.sourceTime);
    EXPECT_EQ(read.header.width, stored.header.width);
    EXPECT_EQ(read.header.height, stored.header.height);
    EXPECT_EQ(read.folder, stored.folder);
    EXPECT_EQ(read.archive, stored.archive);
    EXPECT_EQ(read.name, stored.name);
    EXPECT_EQ(read.jpeg, withJpeg ? stored.jpeg : QByteArray());
}

class ThumbDBManagerTest : public ::testing::Test {
protected:
    // Quality 1 and edge 96 select ThumbQ50X128.kcf, so managers configured with the defaults in
    // one test all compete for the same file.
    void configure(ThumbDBManager& manager, int mode, int quality = 1, int edge = 96) {
        manager.Configure(QStringLiteral("Thumb"), folder(), quality, edge);
        manager.setAccessMode(mode);
    }
    // This subfolder does not exist when a test starts, as only its parent is created by the
    // QTemporaryDir. Tests can therefore check that nothing was created, and a test that writes
    // files here by itself must make the folder first.
    QString folder() const { return dir_.path() + QStringLiteral("/thumbs"); }

    QTemporaryDir dir_;
};

TEST_F(ThumbDBManagerTest, NamesItsFileByQualityAndSize) {
    const QString cache = platform::Paths::process().thumbDir();
    // Qualities 0, 1 and 2 give 25, 50 and 75. Other values fall back to 50 but are spelled with a
    // small q, which keeps their file apart from that of quality 1. An edge up to 128 is stored at
    // 128 and a larger one at 256, so 129 already takes the bigger size. A blank folder means the
    // cache folder, while a leading space in a real path is kept.
    const struct {
        const char* folder;
        int quality, displayEdge;
        QString path;
        int storedEdge, jpegQuality;
    } cases[] = {
        {"", 1, 96, cache + "ThumbQ50X128.kcf", 128, 50},
        {"   ", 0, 128, cache + "ThumbQ25X128.kcf", 128, 25},
        {"/data/thumbs", 2, 129, "/data/thumbs/ThumbQ75X256.kcf", 256, 75},
        {"/data/thumbs/", 1, 256, "/data/thumbs/ThumbQ50X256.kcf", 256, 50},
        {" /x y", 7, 200, " /x y/Thumbq50X256.kcf", 256, 50},
        {"rel", -1, 0, "rel/Thumbq50X128.kcf", 128, 50},
    };
    for (const auto& c : cases) {
        ThumbDBManager manager;
        manager.Configure(QStringLiteral("Thumb"), QString::fromUtf8(c.folder), c.quality,
                          c.displayEdge);
        EXPECT_EQ(manager.DatabasePath(), c.path) << c.folder;
        EXPECT_EQ(manager.storedEdge(), c.storedEdge) << c.folder;
        EXPECT_EQ(manager.jpegQuality(), c.jpegQuality) << c.folder;
        // The code is reported as it was configured, even when the JPEG quality fell back: 7 stays
        // 7 although the images use 50.
        EXPECT_EQ(manager.qualityCode(), c.quality) << c.folder;
    }
    ThumbDBManager manager;
    EXPECT_EQ(manager.accessMode(), ThumbDBManager::ReadWrite);
    EXPECT_EQ(&ThumbDBManager::process(), &ThumbDBManager::process());
    manager.Configure(QStringLiteral("Pics"), QStringLiteral("/d"), 1, 96);
    // The two-argument form names the file for another quality and size, in the configured folder
    // and with the configured base name, whatever this manager itself uses.
    EXPECT_EQ(manager.DatabasePath(0, 256), "/d/PicsQ25X256.kcf");
    EXPECT_EQ(manager.DatabaseFolder(), "/d/");
}

TEST_F(ThumbDBManagerTest, StoresAndLoadsByKey) {
    // The first character lies outside the basic plane and takes two UTF-16 units, so this name
    // counts 12 units though it shows 11 characters.
    const QString astral = QString::fromUtf8("\xF0\x9F\x93\xB7 photo.jpg");
    const ThumbnailRecord first = makeRecord(astral);
    const ThumbnailRecord second = makeRecord(QStringLiteral("second.png"), 256);
    {
        // The inner block ends this manager's life before another one opens the same file. Two
        // read-write managers cannot hold it at once, so without the block the loads further down
        // would fail.
        ThumbDBManager manager;
        configure(manager, ThumbDBManager::ReadWrite);
        ASSERT_TRUE(manager.StoreRecord(key(1), makeRecord(QStringLiteral("older"))));
        ASSERT_TRUE(manager.StoreRecord(key(1), first));  // replaces the older one
        ASSERT_TRUE(manager.StoreRecord(key(2), second));
        EXPECT_TRUE(manager.isOpen());
        EXPECT_TRUE(QFile::exists(manager.DatabasePath()));

        ThumbnailRecord read;
        ASSERT_TRUE(manager.LoadRecord(key(1), read));
        expectSame(read, first, true);
        EXPECT_FALSE(manager.LoadRecord(key(3), read));

        // Keys are names inside the file: anything but 32 lower-case hex digits is refused.
        const QString letters = key(0xabcdef);
        // Each candidate breaks one part of the rule: case, one digit short, one too many, path
        // characters, a letter past f at full length, and empty. The base key contains the digits
        // a to f because toUpper would leave a key such as key(1) unchanged, and therefore valid.
        for (const QString& bad : {letters.toUpper(), letters.left(31), letters + u'0',
                                   QStringLiteral("../../../../../../../../../../etc"),
                                   QString(letters).replace(5, 1, u'g'), QString()}) {
            EXPECT_FALSE(manager.StoreRecord(bad, first)) << bad.toStdString();
            EXPECT_FALSE(manager.LoadRecord(bad, read)) << bad.toStdString();
        }
        // What serializeRecord refuses is not stored.
        ThumbnailRecord noJpeg = first;
        noJpeg.jpeg.clear();
        EXPECT_FALSE(manager.StoreRecord(key(4), noJpeg));
        // A stream that does not hold a record loads as absent.
        CompoundStreamFile stream;
        // Writing through the stream goes around serializeRecord, which is how bytes that are no
        // record get under a valid key. The 12 bytes are fewer than the 48 of a record header. The
        // stream is closed before the loads read it back.
        ASSERT_TRUE(manager.CreateThumbnailStream(key(5), stream));
        ASSERT_TRUE(stream.Write("not a record", 12));
        ASSERT_TRUE(stream.Close());
        EXPECT_FALSE(manager.LoadRecord(key(5), read));
        // The third argument leaves out the JPEG. The shorter read must refuse a bad stream as
        // well.
        EXPECT_FALSE(manager.LoadRecord(key(5), read, true));
    }
    // Another manager finds them in the file, with or without the JPEG.
    ThumbDBManager manager;
    configure(manager, ThumbDBManager::ReadWrite);
    ThumbnailRecord read;
    ASSERT_TRUE(manager.LoadRecord(key(2), read, true));
    expectSame(read, second, false);
    ASSERT_TRUE(manager.LoadRecord(key(1), read));
    expectSame(read, first, true);
}

TEST_F(ThumbDBManagerTest, ReadOnlyNeverWritesAndNotUsedNeverOpens) {
    ThumbDBManager notUsed;
    configure(notUsed, ThumbDBManager::NotUsed);
    EXPECT_FALSE(notUsed.OpenDatabase());
    EXPECT_FALSE(notUsed.StoreRecord(key(1), makeRecord("a")));
    EXPECT_FALSE(
        notUsed.ForEachRecord([](const QString&, const ThumbnailRecord&, bool) { return true; }));
    // Checked before any writer runs, so the missing folder shows that the refused calls left
    // nothing on disk.
    EXPECT_FALSE(QFileInfo::exists(folder()));

    ThumbDBManager reader;
    configure(reader, ThumbDBManager::ReadOnly);
    // A reader does not create a missing database. This failure is also remembered by the manager,
    // which the later steps depend on.
    EXPECT_FALSE(reader.OpenDatabase());
    EXPECT_FALSE(reader.StoreRecord(key(1), makeRecord("a")));
    EXPECT_FALSE(QFile::exists(reader.DatabasePath()));

    {
        // This writer lives only inside the block, so its hold on the file is gone when the reader
        // tries again.
        ThumbDBManager writer;
        configure(writer, ThumbDBManager::ReadWrite);
        ASSERT_TRUE(writer.StoreRecord(key(1), makeRecord("a")));
    }
    // A failed open is not tried again at once, but is after CloseDatabase.
    EXPECT_FALSE(reader.OpenDatabase());
    reader.CloseDatabase();
    ASSERT_TRUE(reader.OpenDatabase());
    ThumbnailRecord read;
    EXPECT_TRUE(reader.LoadRecord(key(1), read));
    EXPECT_FALSE(reader.StoreRecord(key(2), makeRecord("b")));
    CompoundStreamFile stream;
    EXPECT_FALSE(reader.CreateThumbnailStream(key(2), stream));

    // Readers share the file; a writer waits for them to go.
    ThumbDBManager secondReader;
    configure(secondReader, ThumbDBManager::ReadOnly);
    EXPECT_TRUE(secondReader.OpenDatabase());
    ThumbDBManager writer;
    configure(writer, ThumbDBManager::ReadWrite);
    // The writer's open returns false while the two readers are alive; it does not block until
    // they finish.
    EXPECT_FALSE(writer.OpenDatabase());
}

// Opens the database in a child process and reports through the exit code whether it could.
bool childOpens(const QString& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The mode is not set, so the child asks for the default, ReadWrite, and conflicts with
        // any holder. It leaves through _exit, which skips destructors and exit handlers: the
        // copied test process must not go on to run the parent's remaining tests or remove its
        // temporary folder.
        ThumbDBManager manager;
        manager.Configure(QStringLiteral("Thumb"), folder, 1, 96);
        ::_exit(manager.OpenDatabase() ? 1 : 0);
    }
    int status = 0;
    // A failed fork is tested first, since waitpid with -1 would wait for any child. Returning
    // false alone would look like "could not open", so a child that did not run or was killed by a
    // signal is also recorded as a test failure.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        ADD_FAILURE() << "the child did not run";
        return false;
    }
    return WEXITSTATUS(status) == 1;
}

TEST_F(ThumbDBManagerTest, AHeldDatabaseIsAbsentForAnyOtherUser) {
    ThumbDBManager holder;
    configure(holder, ThumbDBManager::ReadWrite);
    ASSERT_TRUE(holder.StoreRecord(key(1), makeRecord("a")));

    ThumbDBManager other;  // a second open file description in this process
    configure(other, ThumbDBManager::ReadWrite);
    ThumbnailRecord read;
    EXPECT_FALSE(other.OpenDatabase());
    EXPECT_FALSE(other.LoadRecord(key(1), read));
    EXPECT_FALSE(other.StoreRecord(key(2), makeRecord("b")));
    EXPECT_FALSE(childOpens(folder()));

    holder.CloseDatabase();
    // The child's hold ends with its process, so the file is free again for the manager below.
    EXPECT_TRUE(childOpens(folder()));
    // Clears the failed open remembered from above; without it the load would still be refused.
    // LoadRecord then opens the database by itself, and the roles are swapped: the former holder
    // is now the one kept out.
    other.CloseDatabase();
    EXPECT_TRUE(other.LoadRecord(key(1), read));
    EXPECT_FALSE(holder.OpenDatabase());
}

TEST_F(ThumbDBManagerTest, DeletesTheOtherFiveDatabases) {
    // The first two cases own one of the six regular files, so five must go. Quality 5 owns
    // Thumbq50X128.kcf, which is not among the six, so there all six must go.
    const struct { int quality, edge; } cases[] = {{1, 96}, {2, 256}, {5, 128}};
    for (const auto& c : cases) {
        ThumbDBManager manager;
        configure(manager, ThumbDBManager::ReadWrite, c.quality, c.edge);
        // Nothing here opens the database, so the folder has to be made by hand; QFile does not
        // create missing directories.
        ASSERT_TRUE(QDir().mkpath(folder()));
        QStringList all;
        for (int quality = 0; quality <= 2; ++quality)
            for (int edge : {128, 256}) all << manager.DatabasePath(quality, edge);
        // For qualities 0 to 2 the manager's own path is already in the list and is merely opened
        // twice. The file with another base name must survive the deletion.
        all << manager.DatabasePath() << folder() + QStringLiteral("/OtherQ50X128.kcf");
        for (const QString& path : all) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        manager.DeleteOtherDatabases();
        QStringList left = QDir(folder()).entryList(QDir::Files, QDir::Name);
        QStringList expected{QStringLiteral("OtherQ50X128.kcf"),
                             QFileInfo(manager.DatabasePath()).fileName()};
        expected.sort();
        EXPECT_EQ(left, expected) << c.quality << " " << c.edge;
        // All cases share one folder, so leftovers would spoil the next case's listing.
        for (const QString& name : left) QFile::remove(folder() + u'/' + name);
    }
}

TEST_F(ThumbDBManagerTest, VisitsEveryRecord) {
    ThumbDBManager manager;
    configure(manager, ThumbDBManager::ReadWrite);
    // Keys that share their first two and four digits fill a storage past its first block.
    std::map<QString, ThumbnailRecord> stored;
    // Gives eight keys for each prefix: n = 0 starts with ab12, n = 1 with ab and n = 2 with
    // zeros. The number at the end keeps all 24 distinct.
    for (int n = 0; n < 24; ++n) {
        const QString k = key(n, n % 3 == 0 ? "ab12" : n % 3 == 1 ? "ab" : "");
        stored[k] = makeRecord(QStringLiteral("picture %1").arg(n));
        ASSERT_TRUE(manager.StoreRecord(k, stored[k])) << k.toStdString();
    }
    // Stores a new record under a key already in use. The walk must show the new content once, and
    // the expected count stays 24.
    stored[key(0, "ab12")] = makeRecord(QStringLiteral("replaced"));
    ASSERT_TRUE(manager.StoreRecord(key(0, "ab12"), stored[key(0, "ab12")]));
    CompoundStreamFile stream;
    ASSERT_TRUE(manager.CreateThumbnailStream(key(99), stream));
    ASSERT_TRUE(stream.Write("junk", 4));
    ASSERT_TRUE(stream.Close());

    std::map<QString, int> visits;
    bool junkSeen = false;
    ASSERT_TRUE(
        manager.ForEachRecord([&](const QString& k, const ThumbnailRecord& record, bool ok) {
            if (k == key(99)) {
                junkSeen = true;
                EXPECT_FALSE(ok);
                return true;
            }
            ++visits[k];
            EXPECT_TRUE(ok) << k.toStdString();
            // Uses find, not operator[], because the latter would insert an unknown key and raise
            // stored.size(), hiding the mismatch from the count below.
            auto it = stored.find(k);
            if (it == stored.end()) {
                ADD_FAILURE() << "unknown key " << k.toStdString();
                return true;
            }
            expectSame(record, it->second, true);
            // A visit may use the store itself.
            ThumbnailRecord again;
            EXPECT_TRUE(manager.LoadRecord(k, again, true));
            return true;
        }));
    EXPECT_TRUE(junkSeen);
    // Together with the check for unknown keys and the counts of one, this proves that each stored
    // record was visited exactly once. The junk stream returned early and is not counted.
    EXPECT_EQ(visits.size(), stored.size());
    for (const auto& [k, count] : visits) EXPECT_EQ(count, 1) << k.toStdString();

    int seen = 0;
    // Returning false ends the walk after the first of the 25 streams. Stopping early still counts
    // as success, so the result is true.
    ASSERT_TRUE(manager.ForEachRecord([&](const QString&, const ThumbnailRecord&, bool) {
        ++seen;
        return false;
    }));
    EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace tesuvo::thumbdb
