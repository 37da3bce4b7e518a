/*
 * Feeds key files to KeySettings as bytes in memory and compares the resulting slots, either as
 * readable text or command by command. The header line picks the reader: a known version selects
 * the current line format or the older "slot=numbers" format with its upgrades, and an
 * unrecognised header gives the default bindings. After a valid header the slots come from the
 * file and the upgrades alone, so a slot that neither mentions stays empty. Saving writes the
 * current format, which must load back to the same bindings. The remaining tests cover damaged,
 * oversized and missing files.
 */
#include "commands/KeySettings.h"
#include "commands/Triggers.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace tesuvo::commands {
namespace {

// A command as "id" or "id[a,b]" (texts quoted, an empty operand before a set one as "-").
QString format(const Command& command) {
    QStringList operands;
    // Trailing unset operands are dropped below, so 10003 with a single operand prints as
    // 10003[-1]. An empty text prints as a pair of quotes and is kept, which tells it apart from
    // an operand that was never set.
    for (const std::any& operand : command.operands) {
        if (const auto value = operandInt(operand))
            operands << QString::number(*value);
        else if (const QString* text = operandText(operand))
            operands << '"' + *text + '"';
        else
            operands << QStringLiteral("-");
    }
    while (!operands.isEmpty() && operands.back() == u"-") operands.removeLast();
    const QString id = QString::number(command.id);
    return operands.isEmpty() ? id : id + '[' + operands.join(',') + ']';
}

// The slots of a list of slot indexes, as "slot: command; command | slot: ...". Every slot
// listed, also empty ones.
std::string slotText(const KeySettings& settings, std::initializer_list<int> indexes) {
    QStringList parts;
    for (int index : indexes) {
        QStringList commands;
        for (const Command& command : settings.SlotAt(index)) commands << format(command);
        parts << QString::number(index) + ": " + commands.join("; ");
    }
    return parts.join(" | ").toStdString();
}

// Every non-empty slot, in the same form.
std::string nonEmptySlots(const KeySettings& settings) {
    QStringList parts;
    // Slots are visited in ascending order, so expected strings list them by index whatever their
    // order in the file.
    for (int index = 0; index < KeySettings::kSlotCount; ++index) {
        if (settings.SlotAt(index).empty()) continue;
        QStringList commands;
        for (const Command& command : settings.SlotAt(index)) commands << format(command);
        parts << QString::number(index) + ": " + commands.join("; ");
    }
    return parts.join(" | ").toStdString();
}

// Compares the stored commands themselves, so a difference that the text form might hide still
// counts.
bool sameBindings(const KeySettings& a, const KeySettings& b) {
    for (int index = 0; index < KeySettings::kSlotCount; ++index)
        if (a.SlotAt(index) != b.SlotAt(index)) return false;
    return true;
}

KeySettings load(const QByteArray& bytes) {
    // Starts with every slot empty, so default bindings found after a bad header were put there by
    // Load.
    KeySettings settings;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    settings.Load(buffer);
    return settings;
}

QByteArray save(const KeySettings& settings) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    settings.Save(buffer);
    return buffer.data();
}

KeySettings defaults() {
    KeySettings settings;
    settings.SetDefaults();
    return settings;
}

// A slot index is the key code times 4, plus 1 for Ctrl and 2 for Shift: H is 72, giving 288, and
// F is 70, giving 281 with Ctrl.
constexpr int kRClick = 8, kH = 288, kCtrlF = 281, kV = 344, kLeftG = 604, kRightG = 608,
              kWUp = 620, kWDown = 624, kSaver = 628;

TEST(KeyFile, HeaderSelectsTheReader) {
    struct Case {
        const char* name;
        QByteArray file;
        bool readsBody;  // else the defaults
    };
    // The header must match exactly, including letter case and with nothing after the version, but
    // the line may end in CRLF or LF. A version outside the known ones, such as 1.30, is refused
    // even though its body would be readable.
    const Case cases[] = {
        {"v1.43", "Tesuvo Key Settings v1.43\r\n@8\r\n3\r\n", true},
        {"v1.27", "Tesuvo Key Settings v1.27\r\n@8\r\n3\r\n", true},
        {"v1.26 with LF line ends", "Tesuvo Key Settings v1.26\n@8\n3", true},
        {"v1.30", "Tesuvo Key Settings v1.30\r\n@8\r\n3\r\n", false},
        {"other case", "tesuvo key settings v1.43\r\n@8\r\n3\r\n", false},
        {"trailing space", "Tesuvo Key Settings v1.43 \r\n@8\r\n3\r\n", false},
        {"cut header", "Tesuvo Key Sett", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        const KeySettings settings = load(c.file);
        if (c.readsBody)
            EXPECT_EQ(nonEmptySlots(settings), "8: 3") << c.name;
        else
            EXPECT_TRUE(sameBindings(settings, defaults())) << c.name;
    }
}

TEST(KeyFile, CurrentFormatReadsOperandsAndUpgradesToggles) {
    // A line starting with @ selects a slot, a bare number adds a command, and % or a quote gives
    // that command its next operand. Only the outer quotes are stripped, so quotes inside a text
    // survive. Leading blanks and a plus sign are accepted, %abc reads as 0, and the old toggle 18
    // turns into 10014 with mode 2.
    const KeySettings settings = load(
        "Tesuvo Key Settings v1.43\r\n"
        "@620\r\n15008\r\n%0\r\n10003\r\n%-1\r\n9002\r\n2\r\n9001\r\n"
        "\r\n"
        "@8\r\n18\r\n29001\r\n%1\r\n\"viewer \"$MF\"\"\r\n29003\r\n%2\r\n\"\"\r\n"
        "@9\r\n  +20012\r\n%3\r\n10003\r\n%abc\r\n");
    EXPECT_EQ(nonEmptySlots(settings),
              "8: 10014[2]; 29001[1,\"viewer \"$MF\"\"]; 29003[2,\"\"] | "
              "9: 20012[3]; 10003[0] | "
              "620: 15008[0]; 10003[-1]; 9002; 2; 9001");
}

TEST(KeyFile, LegacyFormatsAreUpgradedByVersion) {
    // The file gives R click, H and V their old 90-degree defaults, and id 8 on slot 300.
    const QByteArray body = "8=3\r\n288=20002,9000,0\r\n344=20001,9000,0\r\n300=8\r\n";
    // Slots the file does not mention are watched too, since several upgrades add bindings to
    // them.
    const std::initializer_list<int> watched = {kRClick, kCtrlF,  kH,   300,    kV,
                                                kLeftG,  kRightG, kWUp, kWDown, kSaver};
    const char* saver = "628: 20006[6,0]; 10015[1]; 45";
    struct Case {
        const char* version;
        std::string expected;
    };
    // The body is the same each time, so the differences come from the version alone. Just 1.00
    // gains the extra click and wheel commands, with 1 appended after the 3 on the right click. Up
    // to 1.10 the saver slot is filled, up to 1.20 the 9000 rotations become 18000, and up to 1.21
    // id 8 becomes 10008 with mode 0. Ctrl+F receives 52 in 1.21 and 1.22, and 1.23 is left as
    // written.
    const Case cases[] = {
        {"1.00", std::string("8: 3; 1 | 281:  | 288: 20002[18000,0] | 300: 10008[0] | "
                             "344: 20001[18000,0] | 604: 7 | 608: 10008[0] | 620: 10003[-1] | "
                             "624: 10003[1] | ") +
                     saver},
        {"1.10", std::string("8: 3 | 281:  | 288: 20002[18000,0] | 300: 10008[0] | "
                             "344: 20001[18000,0] | 604:  | 608:  | 620:  | 624:  | ") +
                     saver},
        {"1.20",
         "8: 3 | 281:  | 288: 20002[18000,0] | 300: 10008[0] | 344: 20001[18000,0] | "
         "604:  | 608:  | 620:  | 624:  | 628: "},
        {"1.21",
         "8: 3 | 281: 52 | 288: 20002[9000,0] | 300: 10008[0] | 344: 20001[9000,0] | "
         "604:  | 608:  | 620:  | 624:  | 628: "},
        {"1.22",
         "8: 3 | 281: 52 | 288: 20002[9000,0] | 300: 8 | 344: 20001[9000,0] | "
         "604:  | 608:  | 620:  | 624:  | 628: "},
        {"1.23",
         "8: 3 | 281:  | 288: 20002[9000,0] | 300: 8 | 344: 20001[9000,0] | "
         "604:  | 608:  | 620:  | 624:  | 628: "},
    };
    for (const Case& c : cases) {
        const KeySettings settings =
            load(QByteArray("Tesuvo Key Settings v") + c.version + "\r\n" + body);
        EXPECT_EQ(slotText(settings, watched), c.expected) << c.version;
    }
}

TEST(KeyFile, LegacyUpgradesRespectWhatTheFileHolds) {
    struct Case {
        const char* name;
        QByteArray file;
        std::string expected;  // slots 281 (Ctrl+F), 288 (H) and 344 (V)
    };
    // An upgrade must not overwrite a user's own choice. Ctrl+F is filled only when empty, and a
    // rotation changes only when the slot holds exactly the old default: a further command on H,
    // or a 2 in place of the 0 on V, keeps the 9000.
    const Case cases[] = {
        {"Ctrl+F already bound", "Tesuvo Key Settings v1.22\n281=5\n", "281: 5 | 288:  | 344: "},
        {"H holds more than the rotation", "Tesuvo Key Settings v1.20\n288=20002,9000,0,1\n",
         "281:  | 288: 20002[9000,0]; 1 | 344: "},
        {"V rotates by another angle", "Tesuvo Key Settings v1.20\n344=20001,9000,2\n",
         "281:  | 288:  | 344: 20001[9000,2]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slotText(load(c.file), {kCtrlF, kH, kV}), c.expected) << c.name;
}

TEST(KeyFile, LegacyTokenizer) {
    // Commas, blanks, brackets and points all separate numbers, so 1.2 gives commands 1 and 2.
    // Each command takes as many numbers as it has operands, and the doubled separators around the
    // brackets read as command 0. A second line for slot 8 appends to the first, 20002 keeps its
    // second operand unset when the line ends, and slots 5000 and -3 are dropped.
    const KeySettings settings = load(
        "Tesuvo Key Settings v1.25\r\n"
        "620 = 15008,0 (10003,-1) 9001\r\n"
        "8=1.2\r\n"
        "8=18\r\n"
        "12=20002,300\r\n"
        "\r\n"
        "5000=1\r\n"
        "-3=1\r\n"
        "==,,\r\n");
    EXPECT_EQ(nonEmptySlots(settings),
              "8: 1; 2; 10014[2] | 12: 20002[300] | 620: 15008[0]; 0; 10003[-1]; 0; 9001");
}

TEST(KeyFile, SaveWritesTheCurrentFormat) {
    KeySettings settings;
    settings.SetSlot(
        KeySettings::SlotIndex(kWheelUp, false, false),
        {makeCommand(15008, 0), makeCommand(10003, -1), makeCommand(number(CommandId::BlockElse)),
         makeCommand(2), makeCommand(number(CommandId::BlockEnd))});
    // Slot 3 is set after slot 620 but must be written first. Its text is saved as UTF-8 with the
    // inner quotes unescaped, and 10014, made without operands, gets no operand line.
    settings.SetSlot(3, {makeCommand(29001, 1, QStringLiteral("ä \"$F\"")), makeCommand(10014)});
    EXPECT_EQ(save(settings),
              "Tesuvo Key Settings v1.43\r\n"
              "@3\r\n29001\r\n%1\r\n\"\xc3\xa4 \"$F\"\"\r\n10014\r\n"
              "@620\r\n15008\r\n%0\r\n10003\r\n%-1\r\n9002\r\n2\r\n9001\r\n");
}

TEST(KeyFile, SaveThenLoadReproducesEveryBinding) {
    KeySettings settings = defaults();
    // Empty texts must come back as set but empty operands, not as missing ones, and characters
    // outside ASCII must survive the UTF-8 file.
    settings.SetSlot(0, {makeCommand(29001, 0, QStringLiteral("viewer \"$MF\" 日本語 ü 😀")),
                         makeCommand(29003, 1, QString()), makeCommand(29002, 0, QString())});
    // An id the catalogue lacks, operands at both ends of the 32-bit range and a command without
    // its operand must be kept as they are, not corrected or filled with defaults.
    settings.SetSlot(
        1023, {makeCommand(-5), makeCommand(20012, INT32_MIN, INT32_MAX), makeCommand(10020)});
    // Clears a slot that the defaults bind; loading must leave it empty and not bring the default
    // back.
    settings.SetSlot(KeySettings::SlotIndex(kRightClick, false, false), {});
    const KeySettings reloaded = load(save(settings));
    EXPECT_TRUE(sameBindings(reloaded, settings));
    EXPECT_EQ(nonEmptySlots(reloaded), nonEmptySlots(settings));
}

TEST(KeyFile, HandEditedLinesAreIgnoredSafely) {
    struct Case {
        const char* name;
        QByteArray body;
        std::string expected;
    };
    // An invalid slot swallows its commands until the next @ line. Operands belong to the latest
    // command and are dropped when there is none, when a new @ line has come between, or when the
    // command has all it takes: 20002 keeps 1 and 2 and loses the 3 and the text. Numbers too
    // large clamp to the 32-bit limits, so 99999999999 becomes 2147483647.
    const Case cases[] = {
        {"slot beyond the table", "@5000\n1\n%1\n@8\n2\n", "8: 2"},
        {"negative slot", "@-1\n1\n@8\n2\n", "8: 2"},
        {"slot that is no number reads as 0", "@x\n1\n", "0: 1"},
        {"commands before any @", "1\n%5\n\"t\"\n@8\n3\n", "8: 3"},
        {"operands before any command", "@8\n%5\n\"x\"\n10003\n%7\n", "8: 10003[7]"},
        {"operands after @ go nowhere", "@8\n10003\n@9\n%4\n", "8: 10003"},
        {"three operand lines", "@8\n20002\n%1\n%2\n%3\n\"x\"\n", "8: 20002[1,2]"},
        {"operand beyond the count", "@8\n1\n%4\n10001\n%1\n%2\n", "8: 1; 10001[1]"},
        {"lone quote", "@8\n29001\n%1\n\"\n", "8: 29001[1,\"\"]"},
        {"huge numbers clamp", "@8\n99999999999\n@9\n10003\n%-99999999999\n",
         "8: 2147483647 | 9: 10003[-2147483648]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nonEmptySlots(load("Tesuvo Key Settings v1.43\n" + c.body)), c.expected)
            << c.name;
}

TEST(KeyFile, TruncatedAndBinaryInput) {
    const QByteArray file = save(defaults());
    // Cut after the slot of Shift+Ctrl+H: what came before is read, nothing after.
    const KeySettings cut = load(file.left(file.indexOf("@292\r\n")));
    for (int index = 0; index < KeySettings::kSlotCount; ++index) {
        // Slots are saved in ascending order, so everything up to 291 lies before the cut. Later
        // slots must be empty, since a valid header means the defaults do not fill the gaps.
        if (index <= 291)
            EXPECT_TRUE(cut.SlotAt(index) == defaults().SlotAt(index)) << index;
        else
            EXPECT_TRUE(cut.SlotAt(index).empty()) << index;
    }

    QByteArray binary;
    // The multiplier is odd, so the sequence runs through all 256 byte values, 16 times over, and
    // is the same on every run.
    for (int i = 0; i < 4096; ++i) binary += char((i * 7919) % 256);
    EXPECT_TRUE(sameBindings(load(binary), defaults()));
    // After a valid header, whatever the junk gives survives a save and a load unchanged.
    const KeySettings junk = load("Tesuvo Key Settings v1.43\r\n@8\r\n" + binary);
    EXPECT_TRUE(sameBindings(load(save(junk)), junk));
    // Saving writes the current version, so the second load must not apply the 1.00 upgrades
    // again.
    const KeySettings legacyJunk = load("Tesuvo Key Settings v1.00\r\n" + binary);
    EXPECT_TRUE(sameBindings(load(save(legacyJunk)), legacyJunk));
}

TEST(KeyFile, BoundsWhatAHugeFileCanAdd) {
    QByteArray manyCommands = "Tesuvo Key Settings v1.43\r\n@8\r\n";
    // The ten commands beyond the limit are dropped, yet reading goes on: slot 9 after them must
    // still be filled.
    for (int i = 0; i < KeySettings::kMaxCommandsPerSlot + 10; ++i) manyCommands += "1\r\n";
    manyCommands += "@9\r\n2\r\n";
    const KeySettings capped = load(manyCommands);
    EXPECT_EQ(capped.SlotAt(8).size(), size_t(KeySettings::kMaxCommandsPerSlot));
    EXPECT_EQ(slotText(capped, {9}), "9: 2");

    // Lines beyond the first kMaxFileBytes are not read.
    QByteArray padded = "Tesuvo Key Settings v1.43\r\n@8\r\n1\r\n";
    // Blank lines add no commands but use up the whole byte limit, which puts slot 9 beyond it
    // while slot 8 is still read.
    padded += QByteArray(KeySettings::kMaxFileBytes, '\n');
    padded += "@9\r\n2\r\n";
    EXPECT_EQ(nonEmptySlots(load(padded)), "8: 1");
}

TEST(KeyFile, FilesOnDisk) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tesuvo.key");
    KeySettings settings = defaults();
    settings.SetSlot(0, {makeCommand(29002, 1, QStringLiteral("washi.xml"))});

    // A missing file makes LoadFile return false, and the bindings held before the call must still
    // be there.
    KeySettings missing = defaults();
    EXPECT_FALSE(missing.LoadFile(path));
    EXPECT_TRUE(sameBindings(missing, defaults()));

    ASSERT_TRUE(settings.SaveFile(path));
    // Starts empty, so equality with the saved settings can only come from the file.
    KeySettings reloaded;
    ASSERT_TRUE(reloaded.LoadFile(path));
    EXPECT_TRUE(sameBindings(reloaded, settings));

    // SaveFile does not create missing folders; it reports the failure through its result.
    EXPECT_FALSE(settings.SaveFile(dir.filePath("no/such/folder/Tesuvo.key")));
}

}  // namespace
}  // namespace tesuvo::commands
