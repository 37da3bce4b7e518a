/*
 * Proves rules of the command catalogue at compile time and turns a Feature into readable words.
 * Three constexpr predicates walk kCatalogue inside static_asserts, so a row that breaks a rule
 * stops the build. Only featureName is left for the running program.
 */
#include "commands/CommandTable.h"

#include "commands/Command.h"

namespace tesuvo::commands {

namespace {

// The operand count the table gives each entry is the one the identifier's number implies, which
// the key file and the executor use.
constexpr bool operandCountsFollowTheNumbers() {
    for (const CatalogueEntry& entry : kCatalogue) {
        if (entry.operandCount != OperandCount(number(entry.id))) return false;
        const bool textSecond = entry.operandCount == 2 && entry.operands[1].text;
        if (textSecond != takesText(number(entry.id))) return false;
    }
    return true;
}
static_assert(operandCountsFollowTheNumbers());

// Each entry also meets itself in the inner loop, so a count of 1 means unique and 2 a duplicate.
// catalogueEntry returns its first match and could not reach a second row.
constexpr bool identifiersUnique() {
    for (const CatalogueEntry& a : kCatalogue) {
        int seen = 0;
        for (const CatalogueEntry& b : kCatalogue) seen += a.id == b.id ? 1 : 0;
        if (seen != 1) return false;
    }
    return true;
}
static_assert(identifiersUnique());

// Every named entry has its name text, every operand its caption and help text.
constexpr bool textsResolve() {
    for (const CatalogueEntry& entry : kCatalogue) {
        // Comparing the two bools demands an exact match: a control entry must have no name text,
        // and the other kinds must have one.
        if ((entry.kind == EntryKind::Control) != (entry.name == TextId::None)) return false;
        for (int i = 0; i < entry.operandCount; ++i)
            if (entry.operands[size_t(i)].caption == TextId::None ||
                entry.operands[size_t(i)].help == TextId::None)
                return false;
    }
    return true;
}
static_assert(textsResolve());

}  // namespace

const char* featureName(Feature feature) {
    switch (feature) {
        case Feature::Ready:
            return "ready";
        case Feature::Panels:
            return "panels";
        case Feature::Thumbnails:
            return "thumbnails";
        case Feature::Library:
            return "library";
        case Feature::FileOperations:
            return "file operations";
        case Feature::Search:
            return "search";
        case Feature::Filters:
            return "filters";
        case Feature::BaseTextures:
            return "base textures";
        case Feature::Movies:
            return "movies";
        case Feature::Slideshow:
            return "slideshow";
        case Feature::Dialogs:
            return "dialogs";
        case Feature::Menus:
            return "menus";
    }
    // Reached only by a value outside the enumerators; the caller gets an empty string, not null.
    return "";
}

}  // namespace tesuvo::commands
