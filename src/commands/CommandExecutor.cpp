#include "commands/CommandExecutor.h"

#include "commands/LockCommand.h"
#include "commands/Triggers.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tesuvo::commands {

namespace {

// An operand of the wrong kind or a missing one can only come from a hand-edited key file. Such
// a command still runs, with the identifier's default operand in that place when it has one of
// the right kind, else 0 or an empty text: skipping it silently would leave a block of the list
// unbalanced when the command is a condition.
const std::any* defaultOperand(const KeySettings& settings, int id, size_t index) {
    const std::vector<std::any>& defaults = settings.DefaultOperands(id);
    return index < defaults.size() ? &defaults[index] : nullptr;
}

int32_t intOperand(const KeySettings& settings, const Command& command, size_t index) {
    if (const auto value = operandInt(command.operands[index])) return *value;
    if (const std::any* fallback = defaultOperand(settings, command.id, index)) {
        if (const auto value = operandInt(*fallback)) return *value;
    }
    return 0;
}

QString textOperand(const KeySettings& settings, const Command& command, size_t index) {
    if (const QString* text = operandText(command.operands[index])) return *text;
    if (const std::any* fallback = defaultOperand(settings, command.id, index)) {
        if (const QString* text = operandText(*fallback)) return *text;
    }
    return {};
}

Operands readOperands(const KeySettings& settings, const Command& command) {
    Operands operands;
    const int count = OperandCount(command.id);
    if (count >= 1) operands.first = intOperand(settings, command, 0);
    if (count >= 2) {
        if (takesText(command.id))
            operands.text = textOperand(settings, command, 1);
        else
            operands.second = intOperand(settings, command, 1);
    }
    return operands;
}

// The four window quarters; a cursor on the centre line counts as left or top.
std::optional<bool> inQuarter(int id, const ExecutionContext& context) {
    const bool left = context.cursorX <= context.centreX;
    const bool top = context.cursorY <= context.centreY;
    switch (CommandId(id)) {
        case CommandId::MouseLeftTop:
            return left && top;
        case CommandId::MouseLeftBottom:
            return left && !top;
        case CommandId::MouseRightTop:
            return !left && top;
        case CommandId::MouseRightBottom:
            return !left && !top;
        default:
            return std::nullopt;
    }
}

bool performs(int id) {
    return id != number(CommandId::Nop) && !isHeading(id);
}

}  // namespace

void ExecuteKeyCommands(const KeySettings& settings, int code, bool shift, bool ctrl, bool alt,
                        ExecutionContext context, CommandTarget& target) {
    if (LockCommand::active() || alt) return;
    context.triggerCode = code;
    context.mouseTrigger = IsMouseTrigger(code);

    // One value per open block: whether its current branch runs. Conditions are evaluated and
    // pushed inside branches that do not run too, so the blocks stay balanced.
    std::vector<bool> conditions;
    // A copy: a command may replace the bindings (the settings dialog) while the list runs.
    const CommandList list = settings.Slot(code, shift, ctrl);
    for (const Command& command : list) {
        const Operands operands = readOperands(settings, command);
        if (isCondition(command.id)) {
            const std::optional<bool> quarter = inQuarter(command.id, context);
            const bool holds = quarter ? *quarter : target.condition(command.id, context);
            conditions.push_back(operands.first != 0 ? !holds : holds);
        } else if (command.id == number(CommandId::BlockEnd)) {
            if (!conditions.empty()) conditions.pop_back();
        } else if (command.id == number(CommandId::BlockElse)) {
            if (!conditions.empty()) conditions.back() = !conditions.back();
        } else if (performs(command.id) &&
                   std::all_of(conditions.begin(), conditions.end(), [](bool on) { return on; })) {
            target.perform(command.id, operands, context);
        }
    }
}

}  // namespace tesuvo::commands
