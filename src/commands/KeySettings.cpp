/*
 * Builds the command catalogue with its translated names and default operands, and holds the table
 * that binds triggers to command lists. The constructor fills both catalogue maps from kCatalogue,
 * so the names keep the language that was current at that moment. The table is flat: a code from 0
 * to 255 with its Shift and Ctrl states gives one of 1024 indices, and reads outside that range
 * get a shared empty list. SetDefaults, RemoveNops and UpgradeLegacyToggles rewrite the table in
 * place and leave the catalogue alone.
 */
#include "commands/KeySettings.h"

#include "commands/Triggers.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <array>

namespace tesuvo::commands {

namespace {

using Id = CommandId;

// Evaluated at compile time, so kDialogOrder is a constant table and the span from DialogOrder
// stays valid for the whole run.
constexpr std::array<int, std::size(kCatalogue)> catalogueOrder() {
    std::array<int, std::size(kCatalogue)> order{};
    for (size_t i = 0; i < order.size(); ++i) order[i] = number(kCatalogue[i].id);
    return order;
}

constexpr std::array<int, std::size(kCatalogue)> kDialogOrder = catalogueOrder();

QString text(TextId id) {
    return platform::translateString(static_cast<int>(id), englishText(id));
}

// The definition of one catalogue entry, its texts in the current language.
CommandDef definitionOf(const CatalogueEntry& entry) {
    CommandDef def;
    // A control entry shows its literal untranslated. A condition is wrapped to read as the start
    // of a block, so a condition named X becomes "if (X) {".
    switch (entry.kind) {
        case EntryKind::Control:
            def.name = QString::fromUtf8(entry.literal);
            break;
        case EntryKind::Condition:
            def.name = QStringLiteral("if (") + text(entry.name) + QStringLiteral(") {");
            break;
        default:
            def.name = text(entry.name);
            break;
    }
    // Both lists grow by one per operand, so the same index finds an operand's caption and its
    // help.
    for (int i = 0; i < entry.operandCount; ++i) {
        const OperandSpec& operand = entry.operands[size_t(i)];
        def.captions << text(operand.caption);
        def.helps << text(operand.help);
    }
    return def;
}

// Each value holds either a QString or an int32_t, and std::any_cast must ask for exactly that
// type. A text operand starts empty whatever its defaultValue says.
std::vector<std::any> defaultOperandsOf(const CatalogueEntry& entry) {
    std::vector<std::any> operands;
    for (int i = 0; i < entry.operandCount; ++i) {
        const OperandSpec& operand = entry.operands[size_t(i)];
        if (operand.text)
            operands.emplace_back(QString());
        else
            operands.emplace_back(int32_t(operand.defaultValue));
    }
    return operands;
}

// One default binding: trigger code, modifiers and the list.
struct DefaultBinding {
    // Must lie in 0 to 255, because SetDefaults turns it into an index without a range check; 256
    // would already give 1024, one past the table.
    int code;
    bool shift;
    bool ctrl;
    CommandList list;
};

// Wheel up and down scroll the file list or the thumbnails under the cursor, else step images.
CommandList wheelList(int cursorStep, Id imageCommand) {
    // The second condition sits in the else branch of the first, so two BlockEnds are needed to
    // close the list.
    return {makeCommand(Id::MouseInFileList, 0),
            makeCommand(Id::MoveFileListCursor, cursorStep),
            makeCommand(Id::BlockElse),
            makeCommand(Id::MouseInThumbnails, 0),
            makeCommand(Id::MoveFileListCursor, cursorStep),
            makeCommand(Id::BlockElse),
            makeCommand(imageCommand),
            makeCommand(Id::BlockEnd),
            makeCommand(Id::BlockEnd)};
}

std::vector<DefaultBinding> defaultBindings() {
    constexpr bool S = true, C = true, _ = false;  // Shift, Ctrl, not held
    // A combination of code, Shift and Ctrl may appear only once, since SetDefaults assigns and a
    // later row would replace an earlier one. The four 'H' rows do not clash: 'H' is 72, so they
    // fill slots 288 (plain), 289 (Ctrl), 290 (Shift) and 291 (both).
    return {
        {kRightClick, _, _, {makeCommand(Id::NextImage)}},
        {8, _, _, {makeCommand(Id::PreviousImage)}},
        {8, _, C, {makeCommand(Id::PreviousFolder)}},
        {8, S, _, {makeCommand(Id::PreviousOneImage)}},
        {13, _, _, {makeCommand(Id::FullScreen, 2)}},
        {27, _, _, {makeCommand(Id::Exit)}},
        {32, _, _, {makeCommand(Id::NextImage)}},
        {32, _, C, {makeCommand(Id::NextFolder)}},
        {32, S, _, {makeCommand(Id::NextOneImage)}},
        {33, _, _, {makeCommand(Id::FileListPageUp)}},
        {34, _, _, {makeCommand(Id::FileListPageDown)}},
        {37, _, _, {makeCommand(Id::ParentFolder)}},
        {37, S, _, {makeCommand(Id::PanX, -500)}},
        {38, _, _, {makeCommand(Id::MoveFileListCursor, -1)}},
        {38, S, _, {makeCommand(Id::PanY, 500)}},
        {39, _, _, {makeCommand(Id::OpenAtCursor, 0)}},
        {39, S, _, {makeCommand(Id::PanX, 500)}},
        {40, _, _, {makeCommand(Id::MoveFileListCursor, 1)}},
        {40, S, _, {makeCommand(Id::PanY, -500)}},
        {45, _, _, {makeCommand(Id::TextSizeDown)}},
        {46, _, _, {makeCommand(Id::TextSizeUp)}},
        {'2', _, _, {makeCommand(Id::TwinImage, 2)}},
        {'A', _, _, {makeCommand(Id::LibraryAddDisplayed)}},
        {'A', S, _, {makeCommand(Id::LibraryAddAll)}},
        {'D', _, _, {makeCommand(Id::LibraryDeleteDisplayed)}},
        {'E', _, _, {makeCommand(Id::Effect, 2)}},
        {'F', _, _, {makeCommand(Id::ShowFileList, 2)}},
        {'F', _, C, {makeCommand(Id::IncrementalSearch)}},
        {'H', _, _, {makeCommand(Id::RotateY, 18000, 0)}},
        {'H', _, C, {makeCommand(Id::Fit)}},
        {'H', S, _, {makeCommand(Id::RotateY, 300, 2)}},
        {'H', S, C, {makeCommand(Id::FitPreservingDirection)}},
        {'I', _, _, {makeCommand(Id::ShowImageInformation, 2)}},
        {'L', _, _, {makeCommand(Id::RotateZ, -9000, 0)}},
        {'L', S, _, {makeCommand(Id::RotateZ, -300, 2)}},
        {'O', _, _, {makeCommand(Id::LibraryOpenToPeruse)}},
        {'O', _, C, {makeCommand(Id::OpenFile)}},
        {'P', _, _, {makeCommand(Id::PerspectiveOrtho)}},
        {'R', _, _, {makeCommand(Id::RotateZ, 9000, 0)}},
        {'R', S, _, {makeCommand(Id::RotateZ, 300, 2)}},
        {'S', _, _, {makeCommand(Id::SwapLeftRight)}},
        {'S', _, C, {makeCommand(Id::LibrarySave)}},
        {'S', S, _, {makeCommand(Id::AutoSlideshow, 2), makeCommand(Id::HideMouseCursor)}},
        {'T', _, _, {makeCommand(Id::ShowThumbnails, 2)}},
        {'V', _, _, {makeCommand(Id::RotateX, 18000, 0)}},
        {'V', S, _, {makeCommand(Id::RotateX, 300, 2)}},
        {'W', _, _, {makeCommand(Id::LibraryOpenToEdit)}},
        {'Z', _, _, {makeCommand(Id::SettingDialog)}},
        {107, _, _, {makeCommand(Id::ZoomIn, 10, 2)}},
        {109, _, _, {makeCommand(Id::ZoomOut, 10, 2)}},
        {226, _, _, {makeCommand(Id::ContextMenu)}},
        {kLeftGesture, _, _, {makeCommand(Id::ParentFolder)}},
        {kRightGesture, _, _, {makeCommand(Id::OpenAtCursor, 0)}},
        {kWheelUp, _, _, wheelList(-1, Id::PreviousImage)},
        {kWheelDown, _, _, wheelList(1, Id::NextImage)},
        {kScreenSaverStartup,
         _,
         _,
         {makeCommand(Id::SortFileList, 6, 0), makeCommand(Id::AutoSlideshow, 1),
          makeCommand(Id::HideMouseCursor)}},
    };
}

// Handed out by reference for codes and indices out of range, so it has to outlive the callers; a
// local list would dangle.
const CommandList kEmptyList;
const std::vector<std::any> kNoOperands;

}  // namespace

// The table gets its full size here, and the methods below change slots without changing that
// size, which keeps a checked index valid.
KeySettings::KeySettings() : slots_(kSlotCount) {
    for (const CatalogueEntry& entry : kCatalogue) {
        definitions_.emplace(number(entry.id), definitionOf(entry));
        // Entries without operands get no map element; DefaultOperands answers for them with
        // kNoOperands.
        if (entry.operandCount > 0)
            defaultOperands_.emplace(number(entry.id), defaultOperandsOf(entry));
    }
}

// The pointer leads into this object's map, so it must not be kept past the object's life or
// across an assignment to it.
const CommandDef* KeySettings::Definition(int id) const {
    const auto it = definitions_.find(id);
    return it == definitions_.end() ? nullptr : &it->second;
}

const std::vector<std::any>& KeySettings::DefaultOperands(int id) const {
    const auto it = defaultOperands_.find(id);
    return it == defaultOperands_.end() ? kNoOperands : it->second;
}

std::span<const int> KeySettings::DialogOrder() {
    return kDialogOrder;
}

// Only names are joined, without operands. A code out of range gives an empty text, because Slot
// returns the empty list for it.
QString KeySettings::Describe(int code, bool shift, bool ctrl) const {
    QStringList names;
    for (const Command& command : Slot(code, shift, ctrl)) {
        const CommandDef* def = Definition(command.id);
        names << (def ? def->name : QStringLiteral("unknown"));
    }
    return names.join(QStringLiteral("; "));
}

const CommandList& KeySettings::Slot(int code, bool shift, bool ctrl) const {
    // Tested before SlotIndex multiplies, so a huge code cannot overflow. The largest accepted
    // input gives 255 * 4 + 2 + 1 = 1023, the last slot.
    if (code < 0 || code > 255) return kEmptyList;
    return SlotAt(SlotIndex(code, shift, ctrl));
}

// The reference is to the live slot, so the slot must not be changed while a caller walks its
// list.
const CommandList& KeySettings::SlotAt(int index) const {
    if (index < 0 || index >= kSlotCount) return kEmptyList;
    return slots_[size_t(index)];
}

// The list is taken by value, so a caller can move it in; an empty list unbinds the trigger.
void KeySettings::SetSlot(int index, CommandList list) {
    if (index < 0 || index >= kSlotCount) return;
    slots_[size_t(index)] = std::move(list);
}

void KeySettings::clearSlots() {
    // Uses assign rather than clear, which would leave no elements for later indices to reach.
    slots_.assign(kSlotCount, CommandList());
}

void KeySettings::SetDefaults() {
    // Without this, triggers that have no default row would keep their previous lists.
    clearSlots();
    // The temporary vector lives until the loop ends, so its lists can be moved out instead of
    // copied.
    for (DefaultBinding& binding : defaultBindings())
        slots_[size_t(SlotIndex(binding.code, binding.shift, binding.ctrl))] =
            std::move(binding.list);
}

void KeySettings::RemoveNops() {
    for (CommandList& list : slots_)
        std::erase_if(list, [](const Command& command) { return command.id == number(Id::Nop); });
}

void KeySettings::UpgradeLegacyToggles() {
    for (CommandList& list : slots_) {
        for (Command& command : list) {
            for (const LegacyToggle& legacy : kLegacyToggles) {
                if (command.id != number(legacy.id)) continue;
                // The whole command is replaced, so operands of the old toggle are dropped.
                command = makeCommand(legacy.replacement, 2);
                // Stops at the first match, so the replacement is not itself compared with the
                // remaining entries.
                break;
            }
        }
    }
}

}  // namespace tesuvo::commands
