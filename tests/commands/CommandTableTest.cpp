// The command table: stable numbers for every text, translations by number, and the old toggles.
#include "commands/CommandTable.h"
#include "commands/KeySettings.h"
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <set>

namespace tesuvo::commands {
namespace {

int textNumber(TextId id) {
    return static_cast<int>(id);
}

TEST(CommandTable, TextNumbersAreUniqueAndOwnTheirRange) {
    std::set<int> numbers;
    std::set<QString> english;
    // A set's insert reports second as false when the value is already there, so a repeated number
    // or repeated English text fails at the entry that repeats it, and the streamed value names
    // it.
    for (const CatalogueText& text : kCatalogueTexts) {
        const int n = textNumber(text.id);
        EXPECT_TRUE(numbers.insert(n).second) << n;
        EXPECT_TRUE(english.insert(QString::fromUtf8(text.english)).second) << text.english;
        EXPECT_GE(n, 205);
        EXPECT_LE(n, 491);
        // The numbered texts of the rest of the program never take a catalogue number.
        EXPECT_TRUE(platform::loadString(n).isEmpty()) << n;
    }
    // The loop would still pass if two texts swapped numbers within the range, so one text is
    // pinned to its exact number.
    EXPECT_EQ(englishText(TextId::TextPerspectiveOrtho), std::string_view("Perspective/Ortho"));
    EXPECT_EQ(textNumber(TextId::TextPerspectiveOrtho), 216);
}

TEST(CommandTable, CategoryNamesHaveTheirNumbers) {
    const std::pair<CommandId, int> headings[] = {
        {CommandId::HeadingFile, 407},        {CommandId::HeadingFileList, 408},
        {CommandId::HeadingViewing, 409},     {CommandId::HeadingEtc, 410},
        {CommandId::HeadingLibrary, 411},     {CommandId::HeadingCondition, 412},
        {CommandId::HeadingPixelShader, 413}, {CommandId::HeadingWindow, 414},
        {CommandId::HeadingMovie, 452},
    };
    for (const auto& [id, expected] : headings) {
        // A missing entry comes back as null; ASSERT ends the test there because the next checks
        // dereference it.
        const CatalogueEntry* entry = catalogueEntry(number(id));
        ASSERT_NE(entry, nullptr) << number(id);
        EXPECT_EQ(entry->kind, EntryKind::Heading);
        EXPECT_EQ(textNumber(entry->name), expected) << number(id);
    }
}

TEST(CommandTable, NamesMatchTheStoredNumbers) {
    // Key files store commands by these numbers, so changing one would make saved bindings run a
    // different command.
    const std::pair<CommandId, int> cases[] = {
        {CommandId::Nop, 0},
        {CommandId::NextImage, 1},
        {CommandId::OpenFile, 21},
        {CommandId::ContextMenu, 59},
        {CommandId::PanX, 10001},
        {CommandId::Unsharpness, 10028},
        {CommandId::IsFileListShown, 15001},
        {CommandId::ArchiveOpened, 15016},
        {CommandId::RotateX, 20001},
        {CommandId::AspectRatio, 20012},
        {CommandId::ExecApplication, 29001},
        {CommandId::ChangeShader, 29003},
        {CommandId::BlockEnd, 9001},
        {CommandId::BlockElse, 9002},
        {CommandId::LegacyOpenAtCursor, 8},
        {CommandId::LegacyUnsharpness, 43},
    };
    for (const auto& [id, expected] : cases) EXPECT_EQ(number(id), expected);
    // Adding or removing a definition means updating this count along with the catalogue.
    EXPECT_EQ(std::size(kCatalogue), 114u);  // every definition, "(nop)" and the headings included
    EXPECT_EQ(std::size(kLegacyToggles), 15u);
    // An old toggle must have no catalogue entry of its own, while its replacement takes exactly
    // one operand. Loading a key file depends on that operand: the old id 18, for example, becomes
    // 10014 with mode 2.
    for (const LegacyToggle& legacy : kLegacyToggles) {
        EXPECT_EQ(catalogueEntry(number(legacy.id)), nullptr) << number(legacy.id);
        ASSERT_NE(catalogueEntry(number(legacy.replacement)), nullptr);
        EXPECT_EQ(catalogueEntry(number(legacy.replacement))->operandCount, 1);
    }
}

// Answers one text of the catalogue by its number, as a loaded language catalogue would.
class OneTextTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int) const override {
        // The catalogue number arrives as decimal text in the disambiguation. Comparing the source
        // too proves that the English text is passed along with the number.
        if (QByteArrayView(context) == "StringTable" && QByteArrayView(disambiguation) == "207" &&
            QByteArrayView(source) == "Next image")
            return QStringLiteral("Nächstes Bild");
        if (QByteArrayView(context) == "StringTable" && QByteArrayView(disambiguation) == "412")
            return QStringLiteral("Bedingung");
        // A null string means that this translator has no answer, so the lookup falls back to the
        // English source, as PreviousImage checks below.
        return {};
    }
    // The base class reports a translator without loaded data as empty, and installTranslator
    // returns false for an empty one.
    bool isEmpty() const override { return false; }
};

TEST(CommandTable, TheLanguageCatalogueTranslatesByNumber) {
    // QCoreApplication keeps a reference to argc and uses argv throughout its life, so both are
    // declared before it.
    int argc = 1;
    char name[] = "commands_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    OneTextTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    // Built after the translator is installed, so the names are translated whether they are looked
    // up at construction or on request.
    const KeySettings settings;
    EXPECT_EQ(settings.Definition(number(CommandId::NextImage))->name, "Nächstes Bild");
    EXPECT_EQ(settings.Definition(number(CommandId::HeadingCondition))->name, "Bedingung");
    EXPECT_EQ(settings.Definition(number(CommandId::PreviousImage))->name, "Previous image");
    QCoreApplication::removeTranslator(&translator);
}

}  // namespace
}  // namespace tesuvo::commands
