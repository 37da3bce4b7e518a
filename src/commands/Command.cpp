/*
 * Builds commands and compares them by value. std::any has no comparison of its own, so operandInt
 * and operandText take the value out by its exact type and the equality tests rest on them.
 */
#include "commands/Command.h"

namespace tesuvo::commands {

std::optional<int32_t> operandInt(const std::any& operand) {
    // The pointer form of any_cast gives null for another type, where the value form would throw.
    if (const int32_t* value = std::any_cast<int32_t>(&operand)) return *value;
    return std::nullopt;
}

const QString* operandText(const std::any& operand) {
    return std::any_cast<QString>(&operand);
}

bool sameOperand(const std::any& a, const std::any& b) {
    // Two empty operands are equal; an empty and a filled one are not.
    if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
    // The integer 5 against the text "5" gives false, because operandInt(b) is then nullopt.
    if (const auto value = operandInt(a)) return operandInt(b) == value;
    const QString* text = operandText(a);
    const QString* other = operandText(b);
    return text && other && *text == *other;
}

bool operator==(const Command& a, const Command& b) {
    return a.id == b.id && sameOperand(a.operands[0], b.operands[0]) &&
           sameOperand(a.operands[1], b.operands[1]);
}

Command makeCommand(int id) {
    return Command{id, {}};
}

Command makeCommand(int id, int32_t first) {
    return Command{id, {first, {}}};
}

Command makeCommand(int id, int32_t first, int32_t second) {
    return Command{id, {first, second}};
}

Command makeCommand(int id, int32_t first, const QString& text) {
    return Command{id, {first, text}};
}

}  // namespace tesuvo::commands
