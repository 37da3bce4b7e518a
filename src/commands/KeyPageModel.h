#pragma once

#include "commands/KeySettings.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tesuvo::commands {

// What the "Key / Mouse setting" page shows and does, without its widgets: a working copy of the
// bindings, the slot chosen (a trigger with its Shift and Ctrl state), that slot's command list
// as indented lines ending in "(nop)", the line chosen with its command and operands, and the
// edits (choose a command for the line, insert, delete, copy, paste, operands). Every edit goes
// into the working copy at once. GUI thread.
class KeyPageModel {
public:
    explicit KeyPageModel(KeySettings working) : bindings_(std::move(working)) {}

    const KeySettings& bindings() const { return bindings_; }

    // --- The trigger grid ---
    // A trigger's name in the user's language (44 of them are translated; the rest are key names).
    static QString triggerText(int code);
    // One row per bindable trigger: its name ("----" when empty) and the summary of its four
    // slots (none, Shift, Ctrl, Shift + Ctrl), "----" for an empty one.
    QStringList gridRow(int code) const;

    // --- The slot ---
    struct Slot {
        int code = -1;
        bool shift = false, ctrl = false;
        bool chosen() const { return code >= 0; }
    };
    // Chooses a slot (code -1: none) and its first line.
    void SelectSlot(int code, bool shift, bool ctrl);
    const Slot& slot() const { return slot_; }
    // The command list heading: "Command list (Ctrl + Shift + F5)".
    QString heading() const;

    // --- The lines ---
    struct Line {
        QString text;  // indented two spaces per open block; "!" after "if (" when reversed
        int id = 0;    // 0 for the final "(nop)" line
    };
    const std::vector<Line>& lines() const { return lines_; }
    int selectedLine() const { return selected_; }
    void selectLine(int line);
    // Whether the line can be deleted (a real command, not the final "(nop)").
    bool canDelete() const;
    // The row of the command list (KeySettings::DialogOrder) the chosen line shows.
    int commandRow() const;

    // --- The chosen line's operands ---
    struct Operands {
        bool first = false;         // operand 1 is shown: its caption, help and value
        bool second = false;        // operand 2 is shown
        bool secondIsText = false;  // ... as a text
        QString caption1, help1, caption2, help2;
        int value1 = 0, value2 = 0;
        QString text;
    };
    Operands operands() const;
    // Operand edits of the chosen line; ignored when it has no such operand. A text keeps only
    // its first line.
    void setOperand1(int value);
    void setOperand2(int value);
    void setOperandText(const QString& text);

    // --- Edits ---
    // The command of a row of the dialog order for the chosen line: "(nop)" or a heading deletes
    // the line; another command replaces it with its default operands (on the final line it is
    // appended).
    void chooseCommand(int row);
    // An empty command before the chosen line (appended on the final line).
    void insertCommand();
    void deleteCommand();
    void copy();
    bool canPaste() const { return clipboard_.has_value(); }
    // Pasting over a slot that has commands asks first.
    bool pasteOverwrites() const;
    void paste();

private:
    const CommandList& list() const;
    void store(CommandList list);
    void rebuildLines();

    KeySettings bindings_;
    Slot slot_;
    std::vector<Line> lines_;
    int selected_ = -1;
    std::optional<CommandList> clipboard_;
};

}  // namespace tesuvo::commands
