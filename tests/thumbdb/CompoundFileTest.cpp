/*
 * Checks the container from two sides: through CompoundFile and CompoundStreamFile, and through
 * the raw bytes of the file at fixed offsets. The fixture keeps one file in a temporary folder,
 * and each open gets its own descriptor, so a second reader can look at the file while a writer is
 * still busy. Most damage tests take a good image, change or cut it, write it back and open it
 * again. Together they pin down the on-disk layout, the moment a stream becomes visible, and what
 * a damaged file may still answer.
 */
#include "thumbdb/CompoundFile.h"

#include "platform/UniqueFd.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <fcntl.h>

#include <gtest/gtest.h>
#include <functional>

namespace tesuvo::thumbdb {
namespace {

// The root block follows directly on the 24-byte signature.
constexpr int64_t kRoot = 24;
// A block header is 36 bytes: name (8), own position (8), parent (8), next block (8) and slot
// count (4).
constexpr int64_t kSlotsStart = 36;

// A slot is 88 bytes, with the name at 0, the type at 64, the length at 72 and the position at 80.
// Slot 1 of the root thus starts at 24 + 36 + 88 = 148.
constexpr int64_t slotOffset(int64_t block, int index) {
    return block + kSlotsStart + 88 * index;
}

// Repeats every seven bytes, so data read back from a wrong offset differs unless it is off by a
// multiple of seven.
QByteArray pattern(int size, char first) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(first + i % 7);
    return bytes;
}

// No bounds check: eight bytes must exist at the offset.
int64_t le64(const QByteArray& bytes, int64_t offset) {
    return qFromLittleEndian<qint64>(bytes.constData() + offset);
}

void putLe64(QByteArray& bytes, int64_t offset, int64_t value) {
    qToLittleEndian<qint64>(value, bytes.data() + offset);
}

// A container file in a private folder, opened read-write by the test as the store does.
class CompoundFileTest : public ::testing::Test {
protected:
    QString path() const { return dir_.filePath("Thumb.db"); }

    QByteArray contents() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void setContents(const QByteArray& bytes) {
        QFile file(path());
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // O_CREAT makes an empty file on first use, which CompoundFile::Open then turns into a
    // container.
    platform::UniqueFd openFd() const {
        return platform::UniqueFd(
            ::open(QFile::encodeName(path()).constData(), O_RDWR | O_CREAT, 0644));
    }

    // Opens `file` on a fresh descriptor kept by the fixture.
    bool open(CompoundFile& file) {
        // Open receives the bare number, so the owner stays in fds_ until the test ends; otherwise
        // the descriptor would be closed under the container.
        fds_.push_back(openFd());
        return file.Open(fds_.back().get());
    }

    static QByteArray readStream(CompoundStreamFile& stream) {
        // GetLength counts the 8-byte marker, and an opened stream stands just behind it. Call
        // this on a freshly opened stream, or the read comes up short.
        QByteArray data(stream.GetLength() - 8, '\0');
        const int64_t got = stream.Read(data.data(), data.size());
        // A failed read gives an empty array and a short one is cut to what arrived, so
        // comparisons fail instead of seeing zero padding.
        data.truncate(got < 0 ? 0 : got);
        return data;
    }

    static bool store(CompoundFile& file, int64_t storage, const QByteArray& name,
                      const QByteArray& data) {
        CompoundStreamFile stream;
        // Close belongs to the chain because the entry appears only then; the first failing step
        // makes the result false.
        return file.OpenOrCreateStream(storage, name, stream) &&
               stream.Write(data.constData(), data.size()) && stream.Close();
    }

    static QByteArray load(CompoundFile& file, int64_t storage, const QByteArray& name) {
        CompoundStreamFile stream;
        // A marker text instead of an empty array, so that absent and empty stay distinguishable.
        if (!file.FindStream(storage, name, stream)) return "<absent>";
        return readStream(stream);
    }

    // A container with a root stream "r", a sub-storage "s" of four slots holding the stream "x"
    // and four sub-storages (so the fifth entry lies in a continuation block).
    struct Populated {
        int64_t sub = 0;
        QByteArray bytes;
    };
    Populated populate() {
        CompoundFile file;
        EXPECT_TRUE(open(file));
        Populated made;
        EXPECT_TRUE(store(file, 0, "r", pattern(300, 'a')));
        // Returns the position of the new block, with 0 meaning failure. Slot 1 of the root now
        // points to it.
        made.sub = file.OpenSubStorage(0, "s", 4);
        EXPECT_TRUE(store(file, made.sub, "x", pattern(200, 'k')));
        // "x" already fills one of the four slots, so "a", "b" and "c" take the rest and "d" needs
        // the continuation block.
        for (const char* name : {"a", "b", "c", "d"})
            EXPECT_NE(file.OpenSubStorage(made.sub, name, 4), 0);
        file.Close();
        made.bytes = contents();
        return made;
    }

    // Visits the whole tree and reads every stream to its end; the count of streams read.
    static int readEverything(CompoundFile& file, int64_t storage, int depth = 0) {
        // Damaged containers may link storages in a circle; the limit ends the recursion.
        if (depth > 64) return 0;
        std::vector<int64_t> storages;
        std::vector<StreamSlotRef> streams;
        // The result is ignored, so that whatever a broken chain still listed gets read.
        file.EnumerateEntries(storage, storages, streams);
        int read = 0;
        for (const StreamSlotRef& slot : streams) {
            CompoundStreamFile stream;
            QByteArray name;
            if (!file.OpenStreamAt(slot, stream, name)) continue;
            const int64_t length = stream.GetLength();
            // A stream may refuse to open, but once open it must deliver its full stated length.
            EXPECT_EQ(readStream(stream).size(), length - 8);
            ++read;
        }
        for (int64_t sub : storages) read += readEverything(file, sub, depth + 1);
        return read;
    }

    // Declared before fds_, so the descriptors are closed before the folder is removed.
    QTemporaryDir dir_;
    std::vector<platform::UniqueFd> fds_;
};

TEST_F(CompoundFileTest, EmptyFileBecomesAnEmptyContainerThatReopens) {
    CompoundFile file;
    ASSERT_TRUE(open(file));
    // 24 bytes of signature, 36 of block header and 256 slots of 88 bytes: 24 + 36 + 22528 =
    // 22588.
    EXPECT_EQ(file.fileLength(), 22588);
    const QByteArray bytes = contents();
    ASSERT_EQ(bytes.size(), 22588);
    EXPECT_EQ(bytes.left(24), QByteArray("KorvelCompoundFile_0140", 24));
    EXPECT_EQ(bytes.mid(24, 8), QByteArray("Storage", 8));
    EXPECT_EQ(le64(bytes, 32), 24);  // own position
    EXPECT_EQ(le64(bytes, 40), 0);   // parent
    EXPECT_EQ(le64(bytes, 48), 0);   // next
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 56), 256u);
    EXPECT_EQ(bytes.mid(60).count('\0'), bytes.size() - 60);
    file.Close();

    CompoundFile again;
    ASSERT_TRUE(open(again));
    // Opening an intact container must not change a byte.
    EXPECT_EQ(contents(), bytes);
}

TEST_F(CompoundFileTest, ForeignFilesAreRefusedAndLeftAsTheyWere) {
    CompoundFile fresh;
    ASSERT_TRUE(open(fresh));
    fresh.Close();
    const QByteArray image = contents();

    // Each case breaks one check: the signature, the root's own position, its parent, which must
    // be 0, and the block name. The first case is too short and does not begin like the signature;
    // the last has a good signature followed by bytes that form no block.
    QByteArray otherMagic = image;
    otherMagic.replace(0, 24, QByteArray("SomeOtherContainer_0001", 24));
    QByteArray wrongOwn = image;
    putLe64(wrongOwn, 32, 0);
    QByteArray withParent = image;
    putLe64(withParent, 40, 24);
    QByteArray badBlockName = image;
    badBlockName[24] = 's';
    const QByteArray cases[] = {"0123456789", otherMagic,   wrongOwn,
                                withParent,   badBlockName, image.left(24) + QByteArray(100, 'x')};
    for (const QByteArray& bytes : cases) {
        setContents(bytes);
        CompoundFile file;
        EXPECT_FALSE(open(file)) << bytes.left(24).toHex().constData();
        EXPECT_FALSE(file.isOpen());
        // A refusal must come before any write, as the file may belong to some other program.
        EXPECT_EQ(contents(), bytes);
    }
}

TEST_F(CompoundFileTest, TornCreationIsMadeAgain) {
    CompoundFile fresh;
    ASSERT_TRUE(open(fresh));
    fresh.Close();
    const QByteArray image = contents();

    // Each size is a true prefix of a fresh container: inside the signature, right after it,
    // inside the block header, right after that, and within the slots up to one byte short.
    // Matching so far is what separates these from the foreign files above, which are refused.
    for (int size : {1, 10, 24, 30, 60, 1000, 22587}) {
        setContents(image.left(size));
        CompoundFile file;
        EXPECT_TRUE(open(file)) << size;
        EXPECT_EQ(contents(), image) << size;
    }
}

TEST_F(CompoundFileTest, LongNamesAreCutTo63Characters) {
    CompoundFile file;
    ASSERT_TRUE(open(file));
    const QByteArray longName(70, 'n');
    const int64_t sub = file.OpenSubStorage(0, longName, 4);
    ASSERT_NE(sub, 0);
    // The name field has 64 bytes with the terminator, so the 70 characters are stored as 63.
    EXPECT_EQ(file.FindSubStorage(0, longName.left(63)), sub);
    // Names must match whole; one character less is a different name.
    EXPECT_EQ(file.FindSubStorage(0, longName.left(62)), 0);
    // The same cut applies to stream names, on both writing and lookup.
    ASSERT_TRUE(store(file, sub, longName, "data"));
    EXPECT_EQ(load(file, sub, longName.left(63)), "data");

    const QByteArray bytes = contents();
    EXPECT_EQ(bytes.mid(slotOffset(kRoot, 0), 64), longName.left(63) + '\0');
    EXPECT_EQ(bytes.mid(slotOffset(sub, 0), 64), longName.left(63) + '\0');
}

TEST_F(CompoundFileTest, FifthEntryOfAFourSlotStorageGoesToAContinuation) {
    const Populated made = populate();
    const QByteArray& bytes = made.bytes;
    // The next-block field lies 24 bytes into the block header.
    const int64_t next = le64(bytes, made.sub + 24);
    ASSERT_GT(next, made.sub);
    EXPECT_EQ(le64(bytes, next + 8), next);    // own position
    EXPECT_EQ(le64(bytes, next + 16), kRoot);  // the parent of the block it continues
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + next + 32), 4u);
    EXPECT_EQ(bytes.mid(slotOffset(next, 0), 2), QByteArray("d", 2));

    CompoundFile file;
    ASSERT_TRUE(open(file));
    EXPECT_EQ(file.FindSubStorage(0, "s"), made.sub);
    // A storage slot holds the position of the storage's block, which is also the value
    // FindSubStorage returns.
    EXPECT_EQ(file.FindSubStorage(made.sub, "d"), le64(bytes, slotOffset(next, 0) + 80));
    std::vector<int64_t> storages;
    std::vector<StreamSlotRef> streams;
    ASSERT_TRUE(file.EnumerateEntries(made.sub, storages, streams));
    // "a" to "c" come from the first block and "d" from the continuation, so this passes only if
    // the enumeration follows the link.
    EXPECT_EQ(storages.size(), 4u);
    ASSERT_EQ(streams.size(), 1u);
    CompoundStreamFile stream;
    QByteArray name;
    ASSERT_TRUE(file.OpenStreamAt(streams[0], stream, name));
    EXPECT_EQ(name, "x");
    EXPECT_EQ(readStream(stream), pattern(200, 'k'));
}

TEST_F(CompoundFileTest, StreamOfThousandBytesHasSize1008AndReadsBack) {
    const QByteArray data = pattern(1000, 'a');
    {
        CompoundFile file;
        ASSERT_TRUE(open(file));
        CompoundStreamFile stream;
        ASSERT_TRUE(file.OpenOrCreateStream(0, "t", stream));
        // A new stream already counts its 8-byte marker, which is why 1000 bytes end at 1008.
        EXPECT_EQ(stream.GetLength(), 8);
        ASSERT_TRUE(stream.Write(data.constData(), 400));
        ASSERT_TRUE(stream.Write(data.constData() + 400, 600));
        EXPECT_EQ(stream.GetLength(), 1008);
        ASSERT_TRUE(stream.Close());
    }
    const QByteArray bytes = contents();
    // The stream was appended behind the fresh container, so it begins at 22588, as its slot says
    // below.
    EXPECT_EQ(bytes.size(), 22588 + 1008);
    EXPECT_EQ(le64(bytes, slotOffset(kRoot, 0) + 72), 1008);
    EXPECT_EQ(le64(bytes, slotOffset(kRoot, 0) + 80), 22588);
    EXPECT_EQ(bytes.mid(22588, 8), QByteArray("FileBlk", 8));

    CompoundFile file;
    ASSERT_TRUE(open(file));
    CompoundStreamFile stream;
    ASSERT_TRUE(file.FindStream(0, "t", stream));
    EXPECT_EQ(stream.GetLength(), 1008);
    EXPECT_EQ(stream.GetPosition(), 8);
    // A stream opened by FindStream is for reading only.
    EXPECT_FALSE(stream.Write("x", 1));
    EXPECT_EQ(readStream(stream), data);
    char more[16];
    EXPECT_EQ(stream.Read(more, sizeof more), 0);
    // From End the offset counts backwards: 1008 - 8 = 1000.
    EXPECT_EQ(stream.Seek(8, CompoundStreamFile::End), 1000);
    EXPECT_EQ(stream.Read(more, sizeof more), 8);
    EXPECT_EQ(QByteArray(more, 8), data.right(8));
    EXPECT_EQ(stream.Seek(1009, CompoundStreamFile::Begin), -1);
    // Counting backwards, -1 would land on 1009, past the end.
    EXPECT_EQ(stream.Seek(-1, CompoundStreamFile::End), -1);
    // The two refused seeks left the position where the last read ended.
    EXPECT_EQ(stream.GetPosition(), 1008);
    // From Current the offset is signed: 1008 - 1000 = 8, the first byte after the marker.
    EXPECT_EQ(stream.Seek(-1000, CompoundStreamFile::Current), 8);
}

TEST_F(CompoundFileTest, OnlyOneStreamIsOpenAtATime) {
    CompoundFile file;
    ASSERT_TRUE(open(file));
    ASSERT_TRUE(store(file, 0, "old", "1"));
    {
        CompoundStreamFile first;
        ASSERT_TRUE(file.OpenOrCreateStream(0, "new", first));
        CompoundStreamFile second;
        EXPECT_FALSE(file.OpenOrCreateStream(0, "other", second));
        EXPECT_FALSE(file.FindStream(0, "old", second));
        // Nothing may be appended behind a stream being written.
        EXPECT_EQ(file.OpenSubStorage(0, "sub", 4), 0);
        // The refused calls above must not have disturbed the stream that was being written.
        ASSERT_TRUE(first.Write("2", 1));
        ASSERT_TRUE(first.Close());
        // Closing the first stream frees the container for the next. This one is not closed by
        // hand; leaving the scope must release it, as the check after the block shows.
        EXPECT_TRUE(file.FindStream(0, "old", second));
    }
    EXPECT_FALSE(file.isStreamOpen());
    EXPECT_EQ(load(file, 0, "new"), "2");
    EXPECT_NE(file.OpenSubStorage(0, "sub", 4), 0);
}

TEST_F(CompoundFileTest, LargerRewriteRepointsTheNameAndKeepsItsNeighbour) {
    CompoundFile file;
    ASSERT_TRUE(open(file));
    ASSERT_TRUE(store(file, 0, "a", pattern(100, 'a')));
    ASSERT_TRUE(store(file, 0, "b", pattern(100, 'b')));
    const QByteArray before = contents();
    ASSERT_TRUE(store(file, 0, "a", pattern(500, 'z')));
    const QByteArray after = contents();
    // Nothing before the slot of "a" may change, block header included.
    EXPECT_EQ(after.left(slotOffset(kRoot, 0)), before.left(slotOffset(kRoot, 0)));
    // From slot 1 on, the old bytes stay as they were and new ones are appended, so the slot of
    // "a" is the one place rewritten. The old data remains in the file, unreferenced.
    EXPECT_EQ(after.mid(slotOffset(kRoot, 1)),
              before.mid(slotOffset(kRoot, 1)).append(after.mid(before.size())));
    // The third slot is still blank: the rewrite reused the slot of "a" and added none.
    EXPECT_EQ(after.mid(slotOffset(kRoot, 2), 88), QByteArray(88, '\0'));

    CompoundFile reopened;
    ASSERT_TRUE(open(reopened));
    EXPECT_EQ(load(reopened, 0, "a"), pattern(500, 'z'));
    EXPECT_EQ(load(reopened, 0, "b"), pattern(100, 'b'));
}

TEST_F(CompoundFileTest, UnfinishedStreamsLeaveNoEntry) {
    CompoundFile writer;
    ASSERT_TRUE(open(writer));
    {
        CompoundStreamFile empty;
        ASSERT_TRUE(writer.OpenOrCreateStream(0, "empty", empty));
        // Closing a stream that received no data succeeds but creates no entry.
        EXPECT_TRUE(empty.Close());
    }
    CompoundStreamFile abandoned;
    ASSERT_TRUE(writer.OpenOrCreateStream(0, "abandoned", abandoned));
    ASSERT_TRUE(abandoned.Write("data", 4));

    // What another process sees, as if the writer had been killed now.
    const auto visible = [this] {
        // A second container object on its own descriptor sees just what has reached the file.
        CompoundFile reader;
        EXPECT_TRUE(open(reader));
        std::vector<int64_t> storages;
        std::vector<StreamSlotRef> streams;
        EXPECT_TRUE(reader.EnumerateEntries(0, storages, streams));
        return storages.size() + streams.size();
    };
    EXPECT_EQ(visible(), 0u);
    // A container closed under its stream forgets it; the stream publishes nothing later.
    writer.Close();
    EXPECT_FALSE(abandoned.isOpen());
    // Close on a forgotten stream reports success, so the check that follows is needed to show
    // that nothing was published.
    EXPECT_TRUE(abandoned.Close());
    EXPECT_EQ(visible(), 0u);
}

TEST_F(CompoundFileTest, CorruptContainersAnswerAbsent) {
    const Populated made = populate();
    const QByteArray& good = made.bytes;
    const int64_t sub = made.sub;
    // The continuation block that holds "d".
    const int64_t next = le64(good, sub + 24);
    constexpr int64_t rootSlot = slotOffset(kRoot, 0);  // "r"
    // The slot of "r" gives the position of its stream, which begins with the marker.
    const int64_t marker = le64(good, rootSlot + 80);

    struct Case {
        const char* what;
        std::function<void(QByteArray&)> corrupt;
        // False means that Open must refuse the file; such cases need no check function.
        bool opens;
        // Checks on the opened container.
        std::function<void(CompoundFile&)> check;
    };
    // The root's slot count lies at 24 + 32 = 56. The value 65536 would need more than 5 MB of
    // slots, far more than the file has.
    const auto rootCount = [](uint32_t count) {
        return [count](QByteArray& b) { qToLittleEndian<quint32>(count, b.data() + 56); };
    };
    const auto absentR = [](CompoundFile& f) { EXPECT_EQ(load(f, 0, "r"), "<absent>"); };
    // With the link out of the first block broken, "c" is still found there but "d" is lost.
    // Enumeration must report the failure, and "e" cannot be added, because all four slots are
    // taken and the chain cannot be followed.
    const auto brokenChain = [sub](CompoundFile& f) {
        EXPECT_EQ(f.FindSubStorage(sub, "d"), 0);
        EXPECT_NE(f.FindSubStorage(sub, "c"), 0);
        std::vector<int64_t> storages;
        std::vector<StreamSlotRef> streams;
        EXPECT_FALSE(f.EnumerateEntries(sub, storages, streams));
        EXPECT_EQ(f.OpenSubStorage(sub, "e", 4), 0);
    };
    // The bad links cover separate checks: sub + 40 lies after the start of the block, so testing
    // for a larger position is not enough. For streams, a length of 7 cannot hold the 8-byte
    // marker, and a length equal to the file size runs past the end from where "r" starts.
    const Case cases[] = {
        {"root count 0", rootCount(0), false, nullptr},
        {"root count huge", rootCount(0xffffffffu), false, nullptr},
        {"root count past the file", rootCount(65536), false, nullptr},
        {"sub-storage count 0",
         [sub](QByteArray& b) { qToLittleEndian<quint32>(0, b.data() + sub + 32); }, true,
         [sub](CompoundFile& f) {
             EXPECT_EQ(load(f, sub, "x"), "<absent>");
             // A storage without slots must refuse new entries as well as lookups.
             EXPECT_FALSE(store(f, sub, "y", "1"));
         }},
        {"next points to itself", [sub](QByteArray& b) { putLe64(b, sub + 24, sub); }, true,
         brokenChain},
        {"next points back", [sub](QByteArray& b) { putLe64(b, sub + 24, kRoot); }, true,
         brokenChain},
        {"next inside its own block", [sub](QByteArray& b) { putLe64(b, sub + 24, sub + 40); },
         true, brokenChain},
        {"next past the end", [sub](QByteArray& b) { putLe64(b, sub + 24, b.size() + 10); }, true,
         brokenChain},
        {"continuation not a block", [next](QByteArray& b) { b.data()[next] = 'X'; }, true,
         brokenChain},
        {"sub-storage points back to the root",
         [](QByteArray& b) { putLe64(b, slotOffset(kRoot, 1) + 80, kRoot); }, true,
         [](CompoundFile& f) { EXPECT_EQ(f.FindSubStorage(0, "s"), 0); }},
        {"stream past the end", [](QByteArray& b) { putLe64(b, rootSlot + 72, b.size()); }, true,
         absentR},
        {"stream shorter than its marker", [](QByteArray& b) { putLe64(b, rootSlot + 72, 7); },
         true, absentR},
        {"stream at negative position", [](QByteArray& b) { putLe64(b, rootSlot + 80, -8); }, true,
         absentR},
        {"bad marker", [marker](QByteArray& b) { b.data()[marker + 3] = 'x'; }, true, absentR},
        {"name without terminator",
         [](QByteArray& b) { b.replace(rootSlot, 64, QByteArray(64, 'r')); }, true,
         [sub](CompoundFile& f) {
             EXPECT_EQ(load(f, 0, "r"), "<absent>");
             CompoundStreamFile stream;
             // The unterminated name must not be taken for its first 63 characters either.
             EXPECT_FALSE(f.FindStream(0, QByteArray(63, 'r'), stream));
             // The slots after it still count.
             EXPECT_EQ(f.FindSubStorage(0, "s"), sub);
         }},
        {"unknown slot type", [](QByteArray& b) { b.data()[rootSlot + 64] = 7; }, true,
         [sub](CompoundFile& f) {
             EXPECT_EQ(load(f, 0, "r"), "<absent>");
             EXPECT_EQ(f.FindSubStorage(0, "s"), sub);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage does not add up.
        QByteArray bytes = good;
        c.corrupt(bytes);
        setContents(bytes);
        CompoundFile file;
        ASSERT_EQ(open(file), c.opens);
        if (!c.opens) {
            // Files that are refused must keep their damaged bytes.
            EXPECT_EQ(contents(), bytes);
            continue;
        }
        if (c.check) c.check(file);
        // Beyond the case's own check, the whole tree must be walkable without hanging, whatever
        // the damage.
        readEverything(file, 0);
    }

    // Cut short anywhere: refused, made again, or read as far as it goes.
    for (int64_t size = 0; size < good.size(); size += size < 23000 ? 997 : 37) {
        SCOPED_TRACE(size);
        setContents(good.left(size));
        CompoundFile file;
        if (!open(file)) continue;
        readEverything(file, 0);
        // If a cut container opens at all, it must also accept and return a new stream.
        EXPECT_TRUE(store(file, 0, "new", "data"));
        EXPECT_EQ(load(file, 0, "new"), "data");
    }
}

TEST_F(CompoundFileTest, PopulatedContainerReadsWhole) {
    populate();
    CompoundFile file;
    ASSERT_TRUE(open(file));
    // "r" in the root and "x" in "s"; the four inner storages are empty.
    EXPECT_EQ(readEverything(file, 0), 2);
    EXPECT_EQ(load(file, 0, "r"), pattern(300, 'a'));
}

}  // namespace
}  // namespace tesuvo::thumbdb
