#include "commands/KeySettings.h"

#include "commands/Triggers.h"

#include <algorithm>
#include <array>

namespace tesuvo::commands {

namespace {

// One row of the catalogue: the name (for a condition, the text inside "if (" ... ") {") and up
// to two operand captions and help texts.
struct CatalogueRow {
    int id;
    const char* name;
    const char* caption1 = "";
    const char* help1 = "";
    const char* caption2 = "";
    const char* help2 = "";
};

constexpr const char* kMode = "mode";
constexpr const char* kModeHelp = "0=Off, 1=On, 2=toggle";
constexpr const char* kEffect = "Effect On/Off";
constexpr const char* kEffectHelp = "0 = Follow effect flag\n1 = On\n2 = Off";
constexpr const char* kReverse = "Reverse condition";
constexpr const char* kReverseHelp = "0=normal, 1=reverse";
constexpr const char* kDegrees = "Degrees";
constexpr const char* kDegreesHelp =
    "Specify degrees multiplied 100.For example, 601 means 6.01degrees.";
constexpr const char* kExecParameterHelp =
    "Command line of the program to run. Words are separated by spaces; \"...\" keeps spaces "
    "in a word, |\" gives \" and || gives |.\n$F = file at the cursor, $MF = marked files, "
    "$DF = displayed files, $P = folder of the file list";

// The catalogue in the order the settings dialog lists it.
constexpr CatalogueRow kCatalogue[] = {
    {0, "(nop)"},

    {8501, "File"},
    {21, "Open file"},
    {53, "Open folder"},
    {1, "Next image"},
    {2, "Previous image"},
    {3, "Next 1 image"},
    {4, "Previous 1 image"},
    {5, "Goto next folder"},
    {6, "Goto previous folder"},
    {7, "Goto parent folder"},
    {10008, "Open file/folder(@cursor)", "Mode", "0=folder/file\n1=file only"},

    {8508, "Window"},
    {55, "Minimize window"},
    {10016, "Fullscreen On/Off", kMode, kModeHelp},

    {8502, "FileList"},
    {11, "PageUp file list"},
    {12, "PageDown file list"},
    {15, "Text size up"},
    {16, "Text size down"},
    {10003, "Move file list cursor", "Value", "Minus value means moving up."},
    {20006, "Sort file list", "Method", "0/1=Name, 2/3=Size, 4/5=Time, 6=Shuffle, 7=Rotate randrom",
     "Durability", "0=Once, 1=Set as default"},
    {46, "Mark file(@display)"},
    {49, "Mark file(@cursor)"},
    {10009, "Move marked files to recycle box.", "Confirm", "0=Without confirm, 1=With confirm"},
    {52, "Incremantal search"},
    {56, "Reload file list"},

    {8505, "Library"},
    {9, "Add all files to library"},
    {13, "Add file(@display) to library"},
    {14, "Delete file(@display) from library"},
    {47, "Add file(@cursor) to library"},
    {48, "Delete file(@cursor) from library"},
    {25, "Save library"},
    {26, "Open library to edit"},
    {27, "Open library to peruse"},
    {54, "Edit library detail"},

    {8503, "Viewing"},
    {10, "Perspective/Ortho"},
    {17, "Swap L R"},
    {10014, "Twin image On/Off", kMode, kModeHelp},
    {10020, "Effect On/Off", kMode, kModeHelp},
    {23, "Fit (preserve direction)"},
    {24, "Fit"},
    {10011, "Fit (rotate for most large scale)", "Rotation direction", "0=Left, 1=Right"},
    {44, "Original size"},
    {50, "Fit to window width"},
    {51, "Fit to window height"},
    {10026, "Loupe On/Off", kMode, kModeHelp},
    {10017, "Show file list", kMode, kModeHelp},
    {10018, "Show image infomation", kMode, kModeHelp},
    {10019, "Show thumbnail On/Off", kMode, kModeHelp},
    {20004, "Zoom in", "Rate", "Specify rate by %", kEffect, kEffectHelp},
    {20005, "Zoom out", "Rate", "Specify rate by %", kEffect, kEffectHelp},
    {10001, "Pan(X)", "Value", "Minus value means moving left."},
    {10002, "Pan(Y)", "Value", "Minus value means moving down."},
    {20001, "Rotate(X)", kDegrees, kDegreesHelp, kEffect, kEffectHelp},
    {20002, "Rotate(Y)", kDegrees, kDegreesHelp, kEffect, kEffectHelp},
    {20003, "Rotate(Z)", kDegrees, kDegreesHelp, kEffect, kEffectHelp},
    {20012, "Change aspect ratio", "X", "specify rate of x (>=1)", "Y", "specify rate of y (>=1)"},

    {8507, "PixelShader"},
    {10021, "Grayscale On/Off", kMode, kModeHelp},
    {10022, "Nega On/Off", kMode, kModeHelp},
    {10023, "Sepia On/Off", kMode, kModeHelp},
    {10027, "Edge emphasis On/Off", kMode, kModeHelp},
    {10028, "Unsharpness On/Off", kMode, kModeHelp},
    {10024, "Tone curve On/Off (RGB)", kMode, kModeHelp},
    {10025, "Tone curve On/Off (YIQ)", kMode, kModeHelp},
    {10004, "Posterization", "Gradations", "Gradations (1 - 256)"},
    {38, "Solarlization"},
    {10006, "High contrast", "Rate", "Specify increase rate(%)"},
    {10007, "Low contrast", "Rate", "Specify decrease rate(%)"},
    {10005, "Brighten", "Rate", "Specify rate(%)\nIf value is minus, darken."},
    {36, "Default tone"},
    {37, "Nega"},
    {20008, "Auto levels", "Black clipping", "The minimum percentage of black. \n10 means 0.1%.",
     "White clipping", "The minimum percentage of white. \n10 means 0.1%."},
    {29003, "Change shader", kMode, kModeHelp, "Effect file (HLSL effect file)",
     "Specify .fx file in the TesuvoShader folder.\nex) edge_overlay.fx"},

    {8509, "Movie"},
    {57, "Movie pause on/off"},
    {20009, "Movie seek (by second)", "Mode",
     "0=Absolute (specify second from movie head.)\n1=Relative (specify second by distance from "
     "current position.)",
     "Second", "Specify seek postion\nIn relative mode, minus value is acceptable."},
    {20010, "Movie seek (%)", "Mode",
     "0=Absolute (specify percent from movie head.)\n1=Relative (specify % by distance from "
     "current position.)",
     "%",
     "In absolute mode, value range is 0 to 100.\nIn relative mode, value range is -100 to 100"},
    {20011, "Movie play speed", "Mode", "0=Absolute\n1=Relative", "Speed",
     "In absolute mode, 100 means original speed.\n  -100 means reverse.\nIn relative mode, "
     "specify the rate of increase by %"},
    {10013, "Movie volume", "Volume", "Specify volume %(0-100)"},
    {58, "Movie mute on/off"},

    {8504, "Etc"},
    {10015, "Auto slideshow", kMode, kModeHelp},
    {45, "Hide mouse cursor"},
    {10012, "Auto hide menu", kMode, kModeHelp},
    {20007, "Slideshow fit mode", "mode",
     "0=None,1=Fit,2=Original,3=Fit only big image,4=Fit width,5=Fit height,6=Fit rotate L for "
     "most large scale,7=Fit rotate R for most large scale",
     "Direction", "0=Reset, 1=Preserved"},
    {10010, "Change left drag mode", "mode", "1=Pan, 2=Scale, 3=Rotate"},
    {35, "Setting dialog"},
    {20, "Exit"},
    {29001, "Exec application", "Asynchronous", "0=Synchronous\n1=Asynchronous",
     "Command parameter", kExecParameterHelp},
    {29002, "Change base texture", "Is base texture enabled?", "1 = enable\n0 = disable",
     "Base texture file name", "Specify xml file in BaseTextures folder.\nex) washi.xml"},
    {59, "Show context menu"},

    {8506, "Condition"},
    {15001, "isFileListShowed", kReverse, kReverseHelp},
    {15002, "isThumbnailShowed", kReverse, kReverseHelp},
    {15003, "isMarkExist", kReverse, kReverseHelp},
    {15004, "isAutoSlideShowEnabled", kReverse, kReverseHelp},
    {15005, "isFullScreen", kReverse, kReverseHelp},
    {15006, "isTwinImageMode", kReverse, kReverseHelp},
    {15007, "isSlideEffectEnabled", kReverse, kReverseHelp},
    {15008, "mouse is in file list window", kReverse, kReverseHelp},
    {15009, "mouse is in thumbnail window", kReverse, kReverseHelp},
    {15010, "mouse is in window left-top", kReverse, kReverseHelp},
    {15011, "mouse is in window left-bottom", kReverse, kReverseHelp},
    {15012, "mouse is in window right-top", kReverse, kReverseHelp},
    {15013, "mouse is in window right-bottom", kReverse, kReverseHelp},
    {15014, "cursor is on folder", kReverse, kReverseHelp},
    {15015, "Movie is loaded", kReverse, kReverseHelp},
    {15016, "arc file is opened", kReverse, kReverseHelp},
    {kBlockEnd, "}"},
    {kBlockElse, "} else {"},
};

constexpr std::array<int, std::size(kCatalogue)> catalogueOrder() {
    std::array<int, std::size(kCatalogue)> order{};
    for (size_t i = 0; i < order.size(); ++i) order[i] = kCatalogue[i].id;
    return order;
}

constexpr std::array<int, std::size(kCatalogue)> kDialogOrder = catalogueOrder();

bool isCondition(int id) {
    return id >= kFirstCondition && id <= kLastCondition;
}

// Default operands of newly added commands. A text default is written as an empty text.
struct DefaultRow {
    int id;
    std::vector<int> integers;
    bool withText = false;
};

const DefaultRow kDefaultRows[] = {
    {20001, {18000, 0}}, {20002, {18000, 0}}, {20003, {9000, 0}}, {10003, {1}},
    {10008, {0}},        {10001, {500}},      {10002, {500}},     {20004, {10, 0}},
    {20005, {10, 0}},    {10004, {8}},        {10005, {10}},      {10006, {10}},
    {10007, {10}},       {20006, {0, 0}},     {10009, {1}},       {20007, {0, 0}},
    {10010, {1}},        {10011, {0}},        {10012, {2}},       {20008, {10, 10}},
    {29001, {1}, true},  {29002, {1}, true},  {29003, {2}, true}, {10013, {80}},
    {20011, {0, 100}},   {20009, {0, 0}},     {20010, {0, 0}},    {20012, {1, 1}},
};

// One default binding: trigger code, modifiers and the list.
struct DefaultBinding {
    int code;
    bool shift;
    bool ctrl;
    CommandList list;
};

// Wheel up and down scroll the file list or the thumbnails under the cursor, else step images.
CommandList wheelList(int cursorStep, int imageCommand) {
    return {makeCommand(15008, 0),     makeCommand(10003, cursorStep), makeCommand(kBlockElse),
            makeCommand(15009, 0),     makeCommand(10003, cursorStep), makeCommand(kBlockElse),
            makeCommand(imageCommand), makeCommand(kBlockEnd),         makeCommand(kBlockEnd)};
}

std::vector<DefaultBinding> defaultBindings() {
    constexpr bool S = true, C = true, _ = false;  // Shift, Ctrl, not held
    return {
        {kRightClick, _, _, {makeCommand(1)}},
        {8, _, _, {makeCommand(2)}},
        {8, _, C, {makeCommand(6)}},
        {8, S, _, {makeCommand(4)}},
        {13, _, _, {makeCommand(10016, 2)}},
        {27, _, _, {makeCommand(20)}},
        {32, _, _, {makeCommand(1)}},
        {32, _, C, {makeCommand(5)}},
        {32, S, _, {makeCommand(3)}},
        {33, _, _, {makeCommand(11)}},
        {34, _, _, {makeCommand(12)}},
        {37, _, _, {makeCommand(7)}},
        {37, S, _, {makeCommand(10001, -500)}},
        {38, _, _, {makeCommand(10003, -1)}},
        {38, S, _, {makeCommand(10002, 500)}},
        {39, _, _, {makeCommand(10008, 0)}},
        {39, S, _, {makeCommand(10001, 500)}},
        {40, _, _, {makeCommand(10003, 1)}},
        {40, S, _, {makeCommand(10002, -500)}},
        {45, _, _, {makeCommand(16)}},
        {46, _, _, {makeCommand(15)}},
        {'2', _, _, {makeCommand(10014, 2)}},
        {'A', _, _, {makeCommand(13)}},
        {'A', S, _, {makeCommand(9)}},
        {'D', _, _, {makeCommand(14)}},
        {'E', _, _, {makeCommand(10020, 2)}},
        {'F', _, _, {makeCommand(10017, 2)}},
        {'F', _, C, {makeCommand(52)}},
        {'H', _, _, {makeCommand(20002, 18000, 0)}},
        {'H', _, C, {makeCommand(24)}},
        {'H', S, _, {makeCommand(20002, 300, 2)}},
        {'H', S, C, {makeCommand(23)}},
        {'I', _, _, {makeCommand(10018, 2)}},
        {'L', _, _, {makeCommand(20003, -9000, 0)}},
        {'L', S, _, {makeCommand(20003, -300, 2)}},
        {'O', _, _, {makeCommand(27)}},
        {'O', _, C, {makeCommand(21)}},
        {'P', _, _, {makeCommand(10)}},
        {'R', _, _, {makeCommand(20003, 9000, 0)}},
        {'R', S, _, {makeCommand(20003, 300, 2)}},
        {'S', _, _, {makeCommand(17)}},
        {'S', _, C, {makeCommand(25)}},
        {'S', S, _, {makeCommand(10015, 2), makeCommand(45)}},
        {'T', _, _, {makeCommand(10019, 2)}},
        {'V', _, _, {makeCommand(20001, 18000, 0)}},
        {'V', S, _, {makeCommand(20001, 300, 2)}},
        {'W', _, _, {makeCommand(26)}},
        {'Z', _, _, {makeCommand(35)}},
        {107, _, _, {makeCommand(20004, 10, 2)}},
        {109, _, _, {makeCommand(20005, 10, 2)}},
        {226, _, _, {makeCommand(59)}},
        {kLeftGesture, _, _, {makeCommand(7)}},
        {kRightGesture, _, _, {makeCommand(10008, 0)}},
        {kWheelUp, _, _, wheelList(-1, 2)},
        {kWheelDown, _, _, wheelList(1, 1)},
        {kScreenSaverStartup,
         _,
         _,
         {makeCommand(20006, 6, 0), makeCommand(10015, 1), makeCommand(45)}},
    };
}

// The old toggle commands without operands and the mode commands that replace them.
constexpr std::pair<int, int> kLegacyToggles[] = {
    {18, 10014}, {22, 10015}, {19, 10020}, {39, 10024}, {40, 10025},
    {28, 10016}, {29, 10017}, {30, 10018}, {31, 10019}, {42, 10027},
    {32, 10021}, {33, 10022}, {34, 10023}, {41, 10026}, {43, 10028},
};

const CommandList kEmptyList;
const std::vector<std::any> kNoOperands;

}  // namespace

KeySettings::KeySettings() : slots_(kSlotCount) {
    for (const CatalogueRow& row : kCatalogue) {
        CommandDef def;
        const QString text = QString::fromUtf8(row.name);
        def.name =
            isCondition(row.id) ? QStringLiteral("if (") + text + QStringLiteral(") {") : text;
        for (const char* caption : {row.caption1, row.caption2})
            if (*caption) def.captions << QString::fromUtf8(caption);
        for (const char* help : {row.help1, row.help2})
            if (*help) def.helps << QString::fromUtf8(help);
        definitions_.emplace(row.id, std::move(def));
    }
    for (const DefaultRow& row : kDefaultRows) {
        std::vector<std::any>& operands = defaultOperands_[row.id];
        for (int value : row.integers) operands.emplace_back(int32_t(value));
        if (row.withText) operands.emplace_back(QString());
    }
    for (int id = kFirstCondition; id <= kLastCondition; ++id)
        defaultOperands_[id] = {std::any(int32_t(0))};
    for (int id = 10014; id <= 10028; ++id) defaultOperands_[id] = {std::any(int32_t(2))};
}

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

QString KeySettings::Describe(int code, bool shift, bool ctrl) const {
    QStringList names;
    for (const Command& command : Slot(code, shift, ctrl)) {
        const CommandDef* def = Definition(command.id);
        names << (def ? def->name : QStringLiteral("unknown"));
    }
    return names.join(QStringLiteral("; "));
}

const CommandList& KeySettings::Slot(int code, bool shift, bool ctrl) const {
    if (code < 0 || code > 255) return kEmptyList;
    return SlotAt(SlotIndex(code, shift, ctrl));
}

const CommandList& KeySettings::SlotAt(int index) const {
    if (index < 0 || index >= kSlotCount) return kEmptyList;
    return slots_[size_t(index)];
}

void KeySettings::SetSlot(int index, CommandList list) {
    if (index < 0 || index >= kSlotCount) return;
    slots_[size_t(index)] = std::move(list);
}

void KeySettings::clearSlots() {
    slots_.assign(kSlotCount, CommandList());
}

void KeySettings::SetDefaults() {
    clearSlots();
    for (DefaultBinding& binding : defaultBindings())
        slots_[size_t(SlotIndex(binding.code, binding.shift, binding.ctrl))] =
            std::move(binding.list);
}

void KeySettings::RemoveNops() {
    for (CommandList& list : slots_)
        std::erase_if(list, [](const Command& command) { return command.id == kNop; });
}

void KeySettings::UpgradeLegacyToggles() {
    for (CommandList& list : slots_) {
        for (Command& command : list) {
            for (const auto& [old, replacement] : kLegacyToggles) {
                if (command.id != old) continue;
                command = makeCommand(replacement, 2);
                break;
            }
        }
    }
}

}  // namespace tesuvo::commands
