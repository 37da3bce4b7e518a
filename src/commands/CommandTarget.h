#pragma once

#include <QString>

namespace tesuvo::commands {

// Where and how a trigger fired: taken once when its command list starts.
struct ExecutionContext {
    int triggerCode = 0;
    bool mouseTrigger = false;     // IsMouseTrigger(triggerCode)
    int cursorX = 0, cursorY = 0;  // client coordinates
    int centreX = 0, centreY = 0;  // centre of the client rectangle
};

// The operands of one command as the executor read them (by the identifier's operand count:
// `first` from the first operand, `second` or `text` from the second).
struct Operands {
    int first = 0;
    int second = 0;
    QString text;
};

// What the executor asks of the program: the state a condition tests, and the operation a
// command runs. Identifiers the target does not know are ignored by it.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // The conditions except the window quarters, which the executor answers from the context
    // (executorAnswers). Without the reverse operand applied.
    virtual bool condition(int id, const ExecutionContext& context) = 0;
    // Any command that is not a condition, a block command or a heading.
    virtual void perform(int id, const Operands& operands, const ExecutionContext& context) = 0;
};

}  // namespace tesuvo::commands
