// The program binary cache file: what it keeps comes back only for the same key and intact bytes.
#include "display/gpu/ProgramBinaryFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace tesuvo::display::gpu {
namespace {

QByteArray testKey() {
    return programKey("Vendor", "Renderer", "4.5 (Core Profile) Mesa 22.3.6",
                      {"vertex source", "fragment source"});
}

QByteArray goodFile() {
    QByteArray bytes(300, '\0');
    // The factor 7 is odd, so the bytes run through all 256 values before they repeat and a
    // shifted or misplaced read shows up. Byte 299 is 2093 mod 256 = 45.
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    return encodeProgramFile(testKey(), ProgramBinary{0x8D64, bytes});
}

TEST(ProgramBinaryFile, ReadsBackWhatWasWritten) {
    ProgramBinary binary;
    // The file and the expected key come from separate testKey() calls, so this also needs
    // programKey to give equal keys for equal parts.
    ASSERT_EQ(decodeProgramFile(goodFile(), testKey(), &binary), ProgramFileStatus::Ok);
    EXPECT_EQ(binary.format, 0x8D64u);
    ASSERT_EQ(binary.bytes.size(), 300);
    EXPECT_EQ(binary.bytes[299], char(299 * 7));
    EXPECT_EQ(goodFile().size(), kProgramFileHeaderBytes + 300);
}

TEST(ProgramBinaryFile, KeyTellsDriversAndSourcesApart) {
    const QByteArray key = testKey();
    EXPECT_EQ(key.size(), kProgramKeyBytes);
    EXPECT_NE(key, programKey("Vendor", "Renderer", "4.5 (Core Profile) Mesa 22.3.7",
                              {"vertex source", "fragment source"}));
    EXPECT_NE(key, programKey("Vendor", "Renderer", "4.5 (Core Profile) Mesa 22.3.6",
                              {"vertex source", "fragment sourcf"}));
    // Moving a byte from one part to the next is another key.
    EXPECT_NE(key, programKey("Vendo", "rRenderer", "4.5 (Core Profile) Mesa 22.3.6",
                              {"vertex source", "fragment source"}));
}

// Writes the value in place with its lowest byte first, as the header stores its numbers: 2 at
// offset 8 becomes the bytes 02 00 00 00. The four bytes must already exist in the file.
void setU32(QByteArray& file, int at, uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = char((value >> (8 * i)) & 0xFF);
}

struct DamageCase {
    const char* name;
    std::function<void(QByteArray&)> damage;
    ProgramFileStatus status;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of DamageCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// Offsets in the header: magic 0, version 8, format 12, key 16, length 48, checksum 52.
const DamageCase kDamage[] = {
    {"Empty", [](QByteArray& f) { f.clear(); }, ProgramFileStatus::Truncated},
    {"HalfHeader", [](QByteArray& f) { f.truncate(40); }, ProgramFileStatus::Truncated},
    {"ShortBinary", [](QByteArray& f) { f.chop(1); }, ProgramFileStatus::Truncated},
    {"HeaderOnly", [](QByteArray& f) { f.truncate(kProgramFileHeaderBytes); },
     ProgramFileStatus::Truncated},
    {"Magic", [](QByteArray& f) { f[0] = 'X'; }, ProgramFileStatus::BadMagic},
    {"Version", [](QByteArray& f) { setU32(f, 8, 2); }, ProgramFileStatus::BadVersion},
    {"Key", [](QByteArray& f) { f[16 + 5] ^= 1; }, ProgramFileStatus::WrongKey},
    {"HugeLength", [](QByteArray& f) { setU32(f, 48, 0xFFFFFFFF); }, ProgramFileStatus::BadLength},
    {"TrailingBytes", [](QByteArray& f) { f.append('x'); }, ProgramFileStatus::BadLength},
    {"BinaryByte", [](QByteArray& f) { f[kProgramFileHeaderBytes + 100] ^= 0x40; },
     ProgramFileStatus::BadChecksum},
    {"ChecksumByte", [](QByteArray& f) { f[52 + 31] ^= 1; }, ProgramFileStatus::BadChecksum},
};

class ProgramBinaryDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ProgramBinaryDamage, IsRefusedWithItsReason) {
    QByteArray file = goodFile();
    GetParam().damage(file);
    // The output starts with values no good file here would give, so the checks below show that a
    // refused file leaves the caller's binary as it was, with no half-filled result.
    ProgramBinary binary{7, "untouched"};
    EXPECT_EQ(decodeProgramFile(file, testKey(), &binary), GetParam().status);
    EXPECT_EQ(binary.format, 7u);
    EXPECT_EQ(binary.bytes, "untouched");
}

// The case name becomes part of the test name, so each one must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ProgramBinaryDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramBinaryFile, AnotherDriversFileIsStale) {
    const QByteArray other =
        programKey("Vendor", "Renderer", "4.6", {"vertex source", "fragment source"});
    // The file itself is intact and only the expected key differs, so the status can come from
    // nothing but the key comparison. No output is needed to learn the status.
    EXPECT_EQ(decodeProgramFile(goodFile(), other, nullptr), ProgramFileStatus::WrongKey);
}

}  // namespace
}  // namespace tesuvo::display::gpu
