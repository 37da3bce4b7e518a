/*
 * Pins down how IniFile reads, edits and rewrites an ini file on disk. Most tests put exact bytes
 * into a temporary folder, read or write through IniFile, and then compare the raw file again,
 * because edits must leave the other lines, line endings and undecodable bytes as they were. The
 * rest cover number parsing, fallbacks, size limits, batches and two objects sharing one file.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesuvo::platform {
namespace {

// The temporary folder belongs to the fixture object, so each test starts with an empty one and it
// is removed afterwards.
class IniFileTest : public ::testing::Test {
protected:
    QString pathOf(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // The local QFile closes when the function returns, which flushes the bytes before an IniFile
    // opens the path. The check is EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    QString writeFile(const QByteArray& bytes, const char* name = "Tesuvo.ini") const {
        const QString path = pathOf(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A missing file and an empty one both come back as an empty array, so tests that care about
    // existence ask QFile::exists.
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

TEST(IniFileNumberPrefix, ReadsTheUnsigned32BitPrefix) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    // Values are reduced modulo 2^32 and then taken as a signed int: 4294967295 has all 32 bits
    // set and reads as -1, while 2147483648 has just the top bit set and reads as INT_MIN. Without
    // a leading digit there is no number, which differs from a parsed 0.
    const Case cases[] = {
        {"42", 42},
        {"  7", 7},
        {"+7", 7},
        {"-5", -5},
        {"12abc", 12},
        {"0x1F", 31},
        {"0xZ", 0},  // "0" is read, "x" ends the number
        {"4294967295", -1},
        {"4294967296", 0},  // wraps modulo 2^32
        {"2147483648", INT_MIN},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"\xef\xbc\x91", std::nullopt},  // a full-width digit is not a digit
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniFile::parseNumberPrefix(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST_F(IniFileTest, NamesAreComparedWithoutCase) {
    IniFile ini(writeFile("[SeTTings]\nBGColorR=12\n"));
    EXPECT_EQ(ini.readNumber("settings", "bgcolorr", 0), 12);
    EXPECT_EQ(ini.readNumber("SETTINGS", "BGCOLORR", 0), 12);

    // The write has to find the line by the same caseless comparison as the reads, and replace
    // just the part after the equals sign.
    ASSERT_TRUE(ini.writeNumber("settings", "BGCOLORR", 99));
    // The existing line keeps its spelling; no second section or key appears.
    EXPECT_EQ(readFile(ini.path()), QByteArray("[SeTTings]\nBGColorR=99\n"));
}

TEST_F(IniFileTest, ReadsNumbersAndStringsWithTheirFallbacks) {
    IniFile ini(
        writeFile("[S]\nbad=abc\nprefix=15px\nempty=\nquoted=\"two words\"\n"
                  "spaced =  value with blanks  \n"));
    // The fallback is for a key that is missing or empty. Text that is present but not numeric
    // counts as 0, although parseNumberPrefix itself reports nullopt for "abc".
    EXPECT_EQ(ini.readNumber("S", "bad", 7), 0);      // malformed: the empty prefix, 0
    EXPECT_EQ(ini.readNumber("S", "prefix", 7), 15);  // the accepted prefix
    EXPECT_EQ(ini.readNumber("S", "empty", 7), 7);    // an empty value gives the fallback
    EXPECT_EQ(ini.readNumber("S", "missing", 7), 7);
    EXPECT_EQ(ini.readNumber("Nowhere", "bad", 7), 7);
    EXPECT_EQ(ini.readString("S", "quoted", "x"), "two words");
    EXPECT_EQ(ini.readString("S", "spaced", "x"), "value with blanks");
    EXPECT_EQ(ini.readString("S", "missing", "fallback"), "fallback");
}

TEST_F(IniFileTest, StringsAreCutToTheBufferSize) {
    const QByteArray longValue(10000, 'a');
    IniFile ini(writeFile("[S]\nlong=" + longValue + "\n"));
    // One character less than the buffer size, as a C string buffer keeps its last place for the
    // terminator.
    EXPECT_EQ(ini.readString("S", "long", {}).size(), IniFile::kStringBufferChars - 1);
}

TEST_F(IniFileTest, MissingFileIsCreatedOnlyByTheFirstWrite) {
    // The folder "sub" does not exist yet either, so the first write has to create it along with
    // the file.
    IniFile ini(pathOf("sub/Tesuvo.ini"));
    EXPECT_EQ(ini.readNumber("Settings", "TexSize", 6), 6);
    EXPECT_FALSE(QFile::exists(ini.path()));

    ASSERT_TRUE(ini.writeNumber("Settings", "TexSize", 8));
    ASSERT_TRUE(ini.writeString("Window", "Left", "3"));
    // A section added to a file that already has content is set off by one blank line; the first
    // section gets none before it.
    EXPECT_EQ(readFile(ini.path()), QByteArray("[Settings]\nTexSize=8\n\n[Window]\nLeft=3\n"));
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineInPlace) {
    const QByteArray original =
        "; comment at the top\r\n"
        "orphan=before any section\r\n"
        "[Settings]\r\n"
        "junk line without equals\r\n"
        "TexSize=6\r\n"
        "\r\n"
        "[Other]\r\n"
        "Key=Value\r\n";
    IniFile ini(writeFile(original));
    ASSERT_TRUE(ini.writeNumber("Settings", "TexSize", 7));
    // The new key goes after the last entry of its section, before the blank line that separates
    // it from [Other], and takes the CRLF ending the file already uses.
    ASSERT_TRUE(ini.writeNumber("Settings", "NewKey", 1));
    EXPECT_EQ(readFile(ini.path()), QByteArray("; comment at the top\r\n"
                                               "orphan=before any section\r\n"
                                               "[Settings]\r\n"
                                               "junk line without equals\r\n"
                                               "TexSize=7\r\n"
                                               "NewKey=1\r\n"
                                               "\r\n"
                                               "[Other]\r\n"
                                               "Key=Value\r\n"));
    EXPECT_EQ(ini.readString("", "orphan", "none"), "none");  // outside every section
}

TEST_F(IniFileTest, BrokenLinesAreSkipped) {
    // A header without its closing bracket still opens a section, a line without a name is
    // dropped, and blanks around section and key names are trimmed. "[]" opens a section whose
    // name is empty, so C is found under "", unlike a key that stands before the first header.
    IniFile ini(writeFile("[Unclosed\nA=1\n=no name\n[  Spaced  ]\nB = 2\n[]\nC=3\n"));
    EXPECT_EQ(ini.readNumber("Unclosed", "A", 0), 1);
    EXPECT_EQ(ini.readNumber("Spaced", "B", 0), 2);
    EXPECT_EQ(ini.readNumber("", "C", 0), 3);
    EXPECT_EQ(ini.keys("Unclosed"), QStringList{"A"});
}

TEST_F(IniFileTest, LegacyTextIsReadAndUntouchedBytesAreKept) {
    // "[Settings]" then LastPathName in CP932 ("画像" = 89 E6 91 9C), then a line of raw bytes
    // that are neither UTF-8 nor CP932.
    const QByteArray entry = "[Settings]\nLastPathName=C:\\\x89\xe6\x91\x9c\\\n";
    // This line has no equals sign, so it is not an entry and the new key is placed before it.
    // Decoding and re-encoding the whole file would damage these bytes.
    const QByteArray junk = "\xff\xfe\x80\n";
    const QByteArray original = entry + junk;
    IniFile ini(writeFile(original));
    EXPECT_EQ(ini.readString("Settings", "LastPathName", {}), QString::fromUtf8("C:\\画像\\"));

    ASSERT_TRUE(ini.writeNumber("Settings", "TexSize", 6));
    // The new key goes after the section's last entry; every other byte stays as it was.
    EXPECT_EQ(readFile(ini.path()), entry + "TexSize=6\n" + junk);
}

TEST_F(IniFileTest, HugeFileIsReadInPartAndNeverRewritten) {
    QByteArray bytes = "[Settings]\nTexSize=9\n";
    // The file ends up 21 bytes over the limit, with the real entry at the start, inside the part
    // that is read. A rewrite from that part would lose the tail, so the write must report failure
    // and leave the size alone.
    bytes += QByteArray(IniFile::kMaxFileBytes, 'x');
    const QString path = writeFile(bytes);
    IniFile ini(path);
    EXPECT_EQ(ini.readNumber("Settings", "TexSize", 6), 9);
    EXPECT_FALSE(ini.writeNumber("Settings", "TexSize", 10));
    EXPECT_EQ(QFile(path).size(), bytes.size());
}

TEST_F(IniFileTest, BinaryOrUnreadableFilesGiveFallbacks) {
    QByteArray noise(64 * 1024, '\0');
    // The multiplier and the prime 251 make the bytes run through all values from 0 to 250 in each
    // 251 bytes, so line feeds, brackets and equals signs occur among the noise.
    for (int i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919) % 251);
    IniFile binary(writeFile(noise, "binary.ini"));
    EXPECT_EQ(binary.readNumber("Settings", "TexSize", 6), 6);

    // A folder where the file should be cannot be read or written.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.ini"));
    IniFile folder(pathOf("folder.ini"));
    EXPECT_EQ(folder.readString("Settings", "FontFamily", "MS UI Gothic"), "MS UI Gothic");
    EXPECT_FALSE(folder.writeNumber("Settings", "TexSize", 7));
}

TEST_F(IniFileTest, SeesWritesOfAnotherWriterAndBatchesItsOwn) {
    const QString path = pathOf("Tesuvo.ini");
    // Both objects exist before the file does. The first has already read the key as missing when
    // the second writes it, so it must notice the change on disk and not answer from what it
    // remembers.
    IniFile first(path);
    IniFile second(path);
    EXPECT_EQ(first.readNumber("S", "K", 0), 0);
    ASSERT_TRUE(second.writeNumber("S", "K", 5));
    EXPECT_EQ(first.readNumber("S", "K", 0), 5);

    {
        // Edits are held back until the batch goes out of scope, hence the inner braces: the file
        // comparison below must come after its destructor. The other writer's K=5 has to survive
        // that write.
        const IniFile::BatchWrite batch(first);
        first.writeNumber("S", "A", 1);
        first.writeNumber("S", "B", 2);
        EXPECT_EQ(first.readNumber("S", "B", 0), 2);   // the batch sees its own edits
        EXPECT_EQ(second.readNumber("S", "A", 0), 0);  // nothing on disk yet
    }
    EXPECT_EQ(readFile(path), QByteArray("[S]\nK=5\nA=1\nB=2\n"));
}

TEST_F(IniFileTest, WrittenValuesStayOnOneLine) {
    IniFile ini(pathOf("Tesuvo.ini"));
    ASSERT_TRUE(ini.writeString("S", "Path", "a\nInjected=1\r\nb"));
    // A line break kept in the value would turn its remainder into an entry of its own. value()
    // tells a missing key from one that is present, which a read with a fallback could not.
    EXPECT_FALSE(ini.value("S", "Injected").has_value());
    EXPECT_EQ(ini.keys("S"), QStringList{"Path"});
}

}  // namespace
}  // namespace tesuvo::platform
