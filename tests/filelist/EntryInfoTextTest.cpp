/*
 * Pins the exact info text of a list entry and the rule that picks its kind. The first test passes
 * the kind in by hand, so formatting is checked apart from classification, which the second test
 * runs alone.
 */
#include "filelist/EntryInfoText.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace tesuvo::filelist;

namespace {

FileListEntry entry(const QString& name, FileListEntry::Kind kind, int64_t size) {
    FileListEntry e;
    e.kind = kind;
    e.setName(name);
    e.folder = QStringLiteral("/pictures/");
    e.size = size;
    // The single-digit month, hour, minute and second must come out padded, as in 02 and 07:05:09.
    e.time = QDateTime(QDate(2024, 2, 29), QTime(7, 5, 9)).toSecsSinceEpoch();  // local time
    return e;
}

}  // namespace

TEST(EntryInfoText, KindAndSizeAfterTheLocalTime) {
    // A folder prints no byte count, while an empty file still prints 0bytes; Other and Library
    // share one tag.
    struct Case {
        FileListEntry entry;
        PanelEntryKind kind;
        const char* expected;
    } cases[] = {
        {entry("trips", FileListEntry::Folder, 0), PanelEntryKind::Folder,
         "2024/02/29 07:05:09 <DIR>"},
        {entry("a.zip", FileListEntry::File, 123), PanelEntryKind::Archive,
         "2024/02/29 07:05:09 <ARC> 123bytes"},
        {entry("a.jpg", FileListEntry::File, 4567890), PanelEntryKind::Image,
         "2024/02/29 07:05:09 <IMG> 4567890bytes"},
        {entry("notes.txt", FileListEntry::File, 0), PanelEntryKind::Other,
         "2024/02/29 07:05:09 <---> 0bytes"},
        {entry("set.tfl", FileListEntry::File, 42), PanelEntryKind::Library,
         "2024/02/29 07:05:09 <---> 42bytes"},
    };
    for (const Case& c : cases) EXPECT_EQ(EntryInfoText(c.entry, c.kind), QString(c.expected));
    // The placeholder has the same width as a real date, time and tag.
    EXPECT_EQ(EmptyListInfoText(), QStringLiteral("----/--/-- --:--:-- <--->"));
}

TEST(EntryInfoText, KindsInThePanelsOrder) {
    tesuvo::decode::ExtensionSet archives;
    for (const char* ext : {"zip", "cbz", "tar.gz"}) archives.insert(QString::fromLatin1(ext));
    EXPECT_EQ(panelEntryKind(entry("x.zip", FileListEntry::Folder, 0), archives),
              PanelEntryKind::Folder);  // a folder named like an archive is a folder
    // The set lacks "tfl", so Library does not depend on it.
    EXPECT_EQ(panelEntryKind(entry("x.tfl", FileListEntry::File, 0), archives),
              PanelEntryKind::Library);
    // The set holds "cbz", so letter case must not count.
    EXPECT_EQ(panelEntryKind(entry("x.CBZ", FileListEntry::File, 0), archives),
              PanelEntryKind::Archive);
    // "gz" alone is not in the set; the two-part extension has to match.
    EXPECT_EQ(panelEntryKind(entry("x.tar.gz", FileListEntry::File, 0), archives),
              PanelEntryKind::Archive);
    EXPECT_EQ(panelEntryKind(entry("x.txt", FileListEntry::File, 0), archives),
              PanelEntryKind::Other);
}
