#pragma once

#include "commands/CommandTable.h"

#include <QString>

#include <any>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tesuvo::commands {

// One entry of a command list. An operand is empty, an int32_t or a QString; operands beyond the
// identifier's operand count stay empty.
struct Command {
    int id = 0;
    std::array<std::any, 2> operands;
};

using CommandList = std::vector<Command>;

// How many operands an identifier takes: one above 10000, two above 20000. Applies to every
// identifier, also those without a definition.
constexpr int OperandCount(int id) {
    return (id > 10000 ? 1 : 0) + (id > 20000 ? 1 : 0);
}

// Whether the second operand of an identifier is a text rather than an integer.
constexpr bool takesText(int id) {
    return id >= 29000 && id <= 29500;
}

// The integer an operand holds, or nullopt when it is empty or holds a text.
std::optional<int32_t> operandInt(const std::any& operand);
// The text an operand holds, or nullptr when it is empty or holds an integer.
const QString* operandText(const std::any& operand);

// Same kind and same value.
bool sameOperand(const std::any& a, const std::any& b);
bool operator==(const Command& a, const Command& b);

// A command with integer operands, for building lists in code.
Command makeCommand(int id);
Command makeCommand(int id, int32_t first);
Command makeCommand(int id, int32_t first, int32_t second);
Command makeCommand(int id, int32_t first, const QString& text);
inline Command makeCommand(CommandId id) {
    return makeCommand(number(id));
}
inline Command makeCommand(CommandId id, int32_t first) {
    return makeCommand(number(id), first);
}
inline Command makeCommand(CommandId id, int32_t first, int32_t second) {
    return makeCommand(number(id), first, second);
}
inline Command makeCommand(CommandId id, int32_t first, const QString& text) {
    return makeCommand(number(id), first, text);
}

}  // namespace tesuvo::commands
