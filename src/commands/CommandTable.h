#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tesuvo::commands {

// Every identifier of the catalogue and of old key files, by name (see CommandTable.def). The
// number is what Tesuvo.key stores; a list read from a file may hold numbers without a name.
enum class CommandId : int {
#define TESUVO_CONTROL(Id, Symbol, Literal) Symbol = Id,
#define TESUVO_HEADING(Id, Symbol, Text) Symbol = Id,
#define TESUVO_COMMAND(Id, Symbol, Text, Waits) Symbol = Id,
#define TESUVO_COMMAND_1(Id, Symbol, Text, Waits, Caption, Help, Default) Symbol = Id,
#define TESUVO_COMMAND_2(Id, Symbol, Text, Waits, C1, H1, D1, C2, H2, D2) Symbol = Id,
#define TESUVO_COMMAND_TEXT(Id, Symbol, Text, Waits, C1, H1, D1, C2, H2) Symbol = Id,
#define TESUVO_CONDITION(Id, Symbol, Text, Waits) Symbol = Id,
#define TESUVO_LEGACY(Id, Symbol) Symbol = Id,
#define TESUVO_LEGACY_TOGGLE(Id, Symbol, Replacement) Symbol = Id,
#include "commands/CommandTable.def"
};

constexpr int number(CommandId id) {
    return static_cast<int>(id);
}

// The catalogue texts by their string numbers.
enum class TextId : int {
    None = 0,
#define TESUVO_TEXT(Number, Symbol, English) Symbol = Number,
#include "commands/CommandTable.def"
};

struct CatalogueText {
    TextId id;
    const char* english;
};

inline constexpr CatalogueText kCatalogueTexts[] = {
#define TESUVO_TEXT(Number, Symbol, English) {TextId::Symbol, English},
#include "commands/CommandTable.def"
};

// The English text of a catalogue text; an empty text for TextId::None.
constexpr const char* englishText(TextId id) {
    for (const CatalogueText& text : kCatalogueTexts)
        if (text.id == id) return text.english;
    return "";
}

// What a command still waits for before the program runs it; Ready when it runs today.
enum class Feature {
    Ready,
    Panels,
    Thumbnails,
    Library,
    FileOperations,
    Search,
    Filters,
    BaseTextures,
    Movies,
    Slideshow,
    Dialogs,
    Menus,
};

const char* featureName(Feature feature);

enum class EntryKind { Control, Heading, Command, Condition };

struct OperandSpec {
    TextId caption = TextId::None;
    TextId help = TextId::None;
    int32_t defaultValue = 0;
    bool text = false;  // a text operand, empty by default
};

// One row of the catalogue.
struct CatalogueEntry {
    CommandId id;
    EntryKind kind;
    const char* literal;  // the name of a control entry, else nullptr
    TextId name;          // the name text (a condition's text inside "if (" ... ") {")
    Feature waits;
    int operandCount;
    std::array<OperandSpec, 2> operands;
};

namespace table_detail {
inline constexpr OperandSpec kReverseOperand{TextId::TextReverse, TextId::TextReverseHelp, 0};
}  // namespace table_detail

// The catalogue in the order the settings dialog lists it.
inline constexpr CatalogueEntry kCatalogue[] = {
// One row of the catalogue; the entry kinds below fill it in.
#define TESUVO_CATALOGUE_ROW(Kind, Symbol, Literal, Text, Waits, Count, First, Second) \
    {CommandId::Symbol, EntryKind::Kind, Literal,        TextId::Text,                 \
     Feature::Waits,    Count,           {First, Second}},
#define TESUVO_CONTROL(Id, Symbol, Literal) \
    TESUVO_CATALOGUE_ROW(Control, Symbol, Literal, None, Ready, 0, OperandSpec{}, OperandSpec{})
#define TESUVO_HEADING(Id, Symbol, Text) \
    TESUVO_CATALOGUE_ROW(Heading, Symbol, nullptr, Text, Ready, 0, OperandSpec{}, OperandSpec{})
#define TESUVO_COMMAND(Id, Symbol, Text, Waits) \
    TESUVO_CATALOGUE_ROW(Command, Symbol, nullptr, Text, Waits, 0, OperandSpec{}, OperandSpec{})
#define TESUVO_COMMAND_1(Id, Symbol, Text, Waits, Caption, Help, Default) \
    TESUVO_CATALOGUE_ROW(Command, Symbol, nullptr, Text, Waits, 1,        \
                         (OperandSpec{TextId::Caption, TextId::Help, Default}), OperandSpec{})
#define TESUVO_COMMAND_2(Id, Symbol, Text, Waits, C1, H1, D1, C2, H2, D2) \
    TESUVO_CATALOGUE_ROW(Command, Symbol, nullptr, Text, Waits, 2,        \
                         (OperandSpec{TextId::C1, TextId::H1, D1}),       \
                         (OperandSpec{TextId::C2, TextId::H2, D2}))
#define TESUVO_COMMAND_TEXT(Id, Symbol, Text, Waits, C1, H1, D1, C2, H2) \
    TESUVO_CATALOGUE_ROW(Command, Symbol, nullptr, Text, Waits, 2,       \
                         (OperandSpec{TextId::C1, TextId::H1, D1}),      \
                         (OperandSpec{TextId::C2, TextId::H2, 0, true}))
#define TESUVO_CONDITION(Id, Symbol, Text, Waits)                    \
    TESUVO_CATALOGUE_ROW(Condition, Symbol, nullptr, Text, Waits, 1, \
                         table_detail::kReverseOperand, OperandSpec{})
#include "commands/CommandTable.def"
#undef TESUVO_CATALOGUE_ROW
};

// The catalogue entry of an identifier, or nullptr.
constexpr const CatalogueEntry* catalogueEntry(int id) {
    for (const CatalogueEntry& entry : kCatalogue)
        if (number(entry.id) == id) return &entry;
    return nullptr;
}

constexpr bool isCondition(int id) {
    const CatalogueEntry* entry = catalogueEntry(id);
    return entry && entry->kind == EntryKind::Condition;
}

constexpr bool isHeading(int id) {
    const CatalogueEntry* entry = catalogueEntry(id);
    return entry && entry->kind == EntryKind::Heading;
}

// An old toggle command without operands and the mode command that replaces it on every load.
struct LegacyToggle {
    CommandId id;
    CommandId replacement;
};

inline constexpr LegacyToggle kLegacyToggles[] = {
#define TESUVO_LEGACY_TOGGLE(Id, Symbol, Replacement) {CommandId::Symbol, CommandId::Replacement},
#include "commands/CommandTable.def"
};

}  // namespace tesuvo::commands
