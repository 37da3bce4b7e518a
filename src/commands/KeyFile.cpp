// The key settings file: header dispatch, the current reader and writer, and the reader of the
// old formats with their upgrades.
#include "commands/KeySettings.h"

#include "commands/Triggers.h"
#include "platform/CodePage.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace tesuvo::commands {

namespace {

using Id = CommandId;

constexpr QByteArrayView kHeaderPrefix = "Tesuvo Key Settings v";
constexpr QByteArrayView kCurrentHeader = "Tesuvo Key Settings v1.43";
constexpr QByteArrayView kCurrentVersions[] = {"1.26", "1.27", "1.28", "1.29", "1.43"};
constexpr std::pair<QByteArrayView, int> kLegacyVersions[] = {
    {"1.00", 100}, {"1.10", 110}, {"1.20", 120}, {"1.21", 121},
    {"1.22", 122}, {"1.23", 123}, {"1.24", 124}, {"1.25", 125},
};

constexpr int kCtrlF = KeySettings::SlotIndex('F', false, true);
constexpr int kSlotH = KeySettings::SlotIndex('H', false, false);
constexpr int kSlotV = KeySettings::SlotIndex('V', false, false);

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A decimal integer the way the classic conversion reads it: leading white space and a sign
// allowed, reading stops at the first non-digit, no digits give 0. Values beyond 32 bits are
// clamped.
int32_t parseDecimal(QByteArrayView text) {
    qsizetype i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    if (negative) value = -value;
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// The lines of the first kMaxFileBytes of the device, without their line ends (LF or CR LF).
// When the limit cuts a line, that line is dropped.
std::vector<QByteArray> readLines(QIODevice& device) {
    QByteArray bytes;
    while (bytes.size() < KeySettings::kMaxFileBytes) {
        const QByteArray chunk = device.read(KeySettings::kMaxFileBytes - bytes.size());
        if (chunk.isEmpty()) break;
        bytes += chunk;
    }
    const bool cut = bytes.size() >= KeySettings::kMaxFileBytes && !device.atEnd();
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            if (cut) break;
            end = bytes.size();
        }
        QByteArray line = bytes.mid(start, end - start);
        if (line.endsWith('\r')) line.chop(1);
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The numbers of one line of an old file: ",", ".", space and "=" separate tokens; each bracket
// is a token of its own (and reads as 0).
std::vector<int32_t> legacyNumbers(const QByteArray& line) {
    std::vector<int32_t> numbers;
    QByteArray token;
    auto flush = [&] {
        if (!token.isEmpty()) numbers.push_back(parseDecimal(token));
        token.clear();
    };
    for (char c : line) {
        if (c == ',' || c == '.' || c == ' ' || c == '=') {
            flush();
        } else if (c == '(' || c == ')' || c == '[' || c == ']') {
            flush();
            numbers.push_back(0);
        } else {
            token += c;
        }
    }
    flush();
    return numbers;
}

bool holdsInt(const std::any& operand, int32_t value) {
    return operandInt(operand) == value;
}

}  // namespace

void KeySettings::Load(QIODevice& device) {
    const std::vector<QByteArray> lines = readLines(device);
    const QByteArray header = lines.empty() ? QByteArray() : lines.front();
    if (header.startsWith(kHeaderPrefix)) {
        const QByteArrayView version = QByteArrayView(header).sliced(kHeaderPrefix.size());
        for (QByteArrayView current : kCurrentVersions) {
            if (version == current) return loadCurrent(lines);
        }
        for (const auto& [legacy, number] : kLegacyVersions) {
            if (version == legacy) return loadLegacy(lines, number);
        }
    }
    SetDefaults();
}

// Lines a hand-edited file may get wrong are ignored: a slot number outside the table (with the
// commands under it), command lines before any "@" line, operand lines before the first command
// under an "@" line, and operand lines beyond the command's operand count (at most two).
void KeySettings::loadCurrent(const std::vector<QByteArray>& lines) {
    clearSlots();
    CommandList* list = nullptr;  // the current slot, or none
    bool haveCommand = false;     // operand lines go to the back of *list
    int operandIndex = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.isEmpty()) continue;
        if (line[0] == '@') {
            const int32_t slot = parseDecimal(QByteArrayView(line).sliced(1));
            list = slot >= 0 && slot < kSlotCount ? &slots_[size_t(slot)] : nullptr;
            haveCommand = false;
        } else if (line[0] == '"' || line[0] == '%') {
            if (!haveCommand) continue;
            Command& command = list->back();
            if (operandIndex >= OperandCount(command.id)) continue;
            if (line[0] == '"') {
                // UTF-8; a text that is not valid UTF-8 comes from an older CP932 file.
                const QByteArrayView text =
                    QByteArrayView(line).sliced(1, std::max<qsizetype>(0, line.size() - 2));
                command.operands[size_t(operandIndex)] = platform::decodeLegacyText(text);
            } else {
                command.operands[size_t(operandIndex)] =
                    parseDecimal(QByteArrayView(line).sliced(1));
            }
            ++operandIndex;
        } else {
            haveCommand = list && list->size() < size_t(kMaxCommandsPerSlot);
            if (!haveCommand) continue;
            list->push_back(makeCommand(parseDecimal(line)));
            operandIndex = 0;
        }
    }
    UpgradeLegacyToggles();
}

void KeySettings::loadLegacy(const std::vector<QByteArray>& lines, int version) {
    // Every slot's numbers in file order: identifiers, each followed by its operands.
    constexpr size_t kMaxNumbersPerSlot = size_t(kMaxCommandsPerSlot) * 3;
    std::vector<std::vector<int32_t>> numbers(kSlotCount);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<int32_t> tokens = legacyNumbers(lines[i]);
        if (tokens.empty() || tokens[0] < 0 || tokens[0] >= kSlotCount) continue;
        std::vector<int32_t>& slot = numbers[size_t(tokens[0])];
        const size_t room = kMaxNumbersPerSlot - std::min(kMaxNumbersPerSlot, slot.size());
        slot.insert(slot.end(), tokens.begin() + 1,
                    tokens.begin() + 1 + qsizetype(std::min(room, tokens.size() - 1)));
    }

    clearSlots();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::vector<int32_t>& values = numbers[size_t(slot)];
        CommandList& list = slots_[size_t(slot)];
        for (size_t i = 0; i < values.size() && list.size() < size_t(kMaxCommandsPerSlot);) {
            Command command = makeCommand(values[i++]);
            for (int k = 0; k < OperandCount(command.id) && i < values.size(); ++k)
                command.operands[size_t(k)] = values[i++];
            list.push_back(std::move(command));
        }
    }

    auto appendTo = [this](int code, std::initializer_list<Command> commands) {
        CommandList& list = slots_[size_t(SlotIndex(code, false, false))];
        list.insert(list.end(), commands.begin(), commands.end());
    };
    // An old default rotation of 90 degrees alone on its slot becomes the half turn.
    auto halfTurn = [this](int slot, Id id) {
        CommandList& list = slots_[size_t(slot)];
        if (list.size() == 1 && list[0].id == number(id) && holdsInt(list[0].operands[0], 9000) &&
            holdsInt(list[0].operands[1], 0))
            list[0].operands[0] = int32_t(18000);
    };
    if (version == 100) {
        appendTo(kRightClick, {makeCommand(Id::NextImage)});
        appendTo(kLeftGesture, {makeCommand(Id::ParentFolder)});
        appendTo(kRightGesture, {makeCommand(Id::OpenAtCursor, 0)});
        appendTo(kWheelUp, {makeCommand(Id::MoveFileListCursor, -1)});
        appendTo(kWheelDown, {makeCommand(Id::MoveFileListCursor, 1)});
    }
    if (version <= 110)
        appendTo(kScreenSaverStartup,
                 {makeCommand(Id::SortFileList, 6, 0), makeCommand(Id::AutoSlideshow, 1),
                  makeCommand(Id::HideMouseCursor)});
    if (version <= 120) {
        halfTurn(kSlotH, Id::RotateY);
        halfTurn(kSlotV, Id::RotateX);
    }
    if ((version == 121 || version == 122) && slots_[kCtrlF].empty())
        slots_[kCtrlF].push_back(makeCommand(Id::IncrementalSearch));
    if (version <= 121) {
        for (CommandList& list : slots_) {
            for (Command& command : list)
                if (command.id == number(Id::LegacyOpenAtCursor))
                    command = makeCommand(Id::OpenAtCursor, 0);
        }
    }
    UpgradeLegacyToggles();
}

void KeySettings::Save(QIODevice& device) const {
    QByteArray out = kCurrentHeader.toByteArray() + "\r\n";
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const CommandList& list = slots_[size_t(slot)];
        if (list.empty()) continue;
        out += '@' + QByteArray::number(slot) + "\r\n";
        for (const Command& command : list) {
            out += QByteArray::number(command.id) + "\r\n";
            for (int k = 0; k < OperandCount(command.id); ++k) {
                const std::any& operand = command.operands[size_t(k)];
                if (const auto value = operandInt(operand)) {
                    out += '%' + QByteArray::number(*value) + "\r\n";
                } else if (const QString* text = operandText(operand)) {
                    out += '"' + text->toUtf8() + "\"\r\n";
                }
            }
        }
    }
    device.write(out);
}

bool KeySettings::LoadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    Load(file);
    return true;
}

bool KeySettings::SaveFile(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    Save(file);
    return file.commit();
}

}  // namespace tesuvo::commands
