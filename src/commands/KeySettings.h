#pragma once

#include "commands/Command.h"

#include <QString>
#include <QStringList>

#include <any>
#include <map>
#include <span>
#include <vector>

class QIODevice;

namespace tesuvo::commands {

// One catalogue entry: the display name and, per operand, its caption and help text (only the
// non-empty ones are stored).
struct CommandDef {
    QString name;
    QStringList captions;
    QStringList helps;
};

// The command catalogue and the 1024 bound command lists. A value type: the settings dialog
// edits a copy and hands it back whole.
class KeySettings {
public:
    static constexpr int kSlotCount = 1024;
    // A key file is read up to this many bytes; the rest is ignored, so a huge file cannot
    // exhaust memory (a command line needs at least two bytes, which bounds a load to about half
    // a million commands). A real file holds a few kilobytes.
    static constexpr qsizetype kMaxFileBytes = 1 << 20;
    // A slot takes at most this many commands; further command lines for it (and their operand
    // lines) are ignored.
    static constexpr int kMaxCommandsPerSlot = 4096;

    // Builds the catalogue; every slot starts empty.
    KeySettings();

    // --- Catalogue ---

    // The definition of an identifier, or nullptr when it has none.
    const CommandDef* Definition(int id) const;
    const std::map<int, CommandDef>& definitions() const { return definitions_; }
    static int OperandCount(int id) { return commands::OperandCount(id); }
    // The operands a newly added command gets; empty for identifiers without defaults.
    const std::vector<std::any>& DefaultOperands(int id) const;
    // Every defined identifier in the order the settings dialog lists them: "(nop)", then each
    // category heading followed by its commands.
    static std::span<const int> DialogOrder();

    // The names of a slot's commands joined by "; " ("unknown" for an identifier without a
    // definition); empty for an empty list.
    QString Describe(int code, bool shift, bool ctrl) const;

    // --- Bindings ---

    static constexpr int SlotIndex(int code, bool shift, bool ctrl) {
        return code * 4 + (shift ? 2 : 0) + (ctrl ? 1 : 0);
    }
    // The list bound to a trigger; an empty list for a code outside 0 to 255.
    const CommandList& Slot(int code, bool shift, bool ctrl) const;
    const CommandList& SlotAt(int index) const;
    // Replaces one slot's list; an index outside the table is ignored.
    void SetSlot(int index, CommandList list);

    // Empties every slot and binds the default lists.
    void SetDefaults();
    // Removes every "(nop)" from every slot, keeping the order of the rest.
    void RemoveNops();
    // Replaces the old toggle identifiers by their mode commands with operand 2 (toggle).
    void UpgradeLegacyToggles();

    // Reads a key settings file: the current format (v1.26 to v1.29 and v1.43) or an old one
    // (v1.00 to v1.25, upgraded); any other header sets the defaults.
    void Load(QIODevice& device);
    // Writes the current format (v1.43): every non-empty slot, CR LF line ends, UTF-8 texts.
    void Save(QIODevice& device) const;
    // Load and Save on a file. A file that cannot be opened leaves the bindings as they are.
    bool LoadFile(const QString& path);
    bool SaveFile(const QString& path) const;

private:
    void clearSlots();
    void loadCurrent(const std::vector<QByteArray>& lines);
    void loadLegacy(const std::vector<QByteArray>& lines, int version);

    std::map<int, CommandDef> definitions_;
    std::map<int, std::vector<std::any>> defaultOperands_;
    std::vector<CommandList> slots_;
};

}  // namespace tesuvo::commands
