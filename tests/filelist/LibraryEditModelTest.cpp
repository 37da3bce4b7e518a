/*
 * Checks that edits to an in-memory library act on the selected rows, with the results read back
 * through entries(). The selection is the shared state: moves carry it along, option setters write
 * to its rows and option getters sum them up. Calls are chained within a test, so an expectation
 * depends on what the steps before it left.
 */
#include "filelist/LibraryEditModel.h"

#include <gtest/gtest.h>

using namespace tesuvo::filelist;
using Tri = LibraryEditModel::Tri;

namespace {

LibraryEditModel model(std::initializer_list<const char*> names) {
    std::vector<FileListEntry> entries;
    for (const char* name : names) {
        FileListEntry e;
        e.folder = "/p/";
        e.setName(QString::fromLatin1(name));
        entries.push_back(e);
    }
    return LibraryEditModel(std::move(entries));
}

QStringList names(const LibraryEditModel& m) {
    QStringList out;
    for (const FileListEntry& e : m.entries()) out << e.name;
    return out;
}

}  // namespace

TEST(LibraryEditModel, ButtonsMoveTheSelectionAndKnowWhenTheyCan) {
    LibraryEditModel m = model({"a", "b", "c", "d", "e"});
    EXPECT_FALSE(m.canMoveUp());
    m.setSelected(1, true);
    m.setSelected(3, true);
    m.moveUp();
    EXPECT_EQ(names(m), (QStringList{"b", "a", "d", "c", "e"}));
    EXPECT_EQ(m.selectedRows(), (std::vector<int>{0, 2}));  // they stay selected
    EXPECT_FALSE(m.canMoveUp());                            // the first selected is the first line
    m.moveUp();
    EXPECT_EQ(names(m), (QStringList{"b", "a", "d", "c", "e"}));
    m.moveDown();
    // From rows 0 and 2 the order goes back to a b c d e and then to a c b e d, with rows 2 and 4
    // selected. Row 4 is the last, so nothing can move further.
    m.moveDown();
    EXPECT_EQ(names(m), (QStringList{"a", "c", "b", "e", "d"}));
    EXPECT_FALSE(m.canMoveDown());
    EXPECT_TRUE(m.canSwap());
    // Trades b at row 2 with d at row 4. Both rows stay selected, which is why the delete below
    // takes d and b.
    m.swap();
    EXPECT_EQ(names(m), (QStringList{"a", "c", "d", "e", "b"}));
    m.deleteSelected();
    EXPECT_EQ(names(m), (QStringList{"a", "c", "e"}));
    EXPECT_TRUE(m.selectedRows().empty());
    FileListEntry again = m.entries()[0];
    EXPECT_FALSE(m.add(again));  // already in the list
}

TEST(LibraryEditModel, OptionControlsOverTheSelectionChangeOnlyThemselves) {
    LibraryEditModel m = model({"a", "b"});
    m.setSelected(0, true);
    m.setUseEffect(true);
    m.setEffect(6);
    m.setSelected(0, false);
    m.setSelected(1, true);
    m.setUseSound(true);
    m.setSound("/s/b.wav");
    m.setSelected(0, true);  // both selected now
    // Row 0 has only its effect switched on and row 1 only its sound, so both switches are mixed
    // and the differing values have no common answer.
    EXPECT_EQ(m.useSound(), Tri::Mixed);
    EXPECT_EQ(m.useEffect(), Tri::Mixed);
    EXPECT_EQ(m.sound(), std::nullopt);
    EXPECT_EQ(m.effect(), std::nullopt);
    // Editing the sound path of both leaves their effect settings alone.
    m.setSound("/s/both.wav");
    EXPECT_EQ(m.entries()[0].useEffect, 1);
    EXPECT_EQ(m.entries()[0].effect, 6);
    EXPECT_EQ(m.entries()[1].useEffect, 0);
    EXPECT_EQ(m.entries()[1].effect, -1);
    EXPECT_EQ(m.sound(), QStringLiteral("/s/both.wav"));
    m.setEffect(42);  // outside -1 to 11: none
    EXPECT_EQ(m.effect(), 0);
}
