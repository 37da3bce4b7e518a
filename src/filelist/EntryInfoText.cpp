/*
 * Sorts a list entry into a kind and formats the line of date, label and size for it.
 */
#include "filelist/EntryInfoText.h"

#include <QDateTime>

namespace tesuvo::filelist {

// The first match wins, so a name that is both an archive and decodable gives Archive, not Image.
PanelEntryKind panelEntryKind(const FileListEntry& entry,
                              const decode::ExtensionSet& archiveExtensions) {
    if (entry.isFolder()) return PanelEntryKind::Folder;
    if (isLibraryExtension(entry.ext)) return PanelEntryKind::Library;
    if (archiveExtensions.matchesName(entry.name)) return PanelEntryKind::Archive;
    if (decode::IsDecodable(entry)) return PanelEntryKind::Image;
    return PanelEntryKind::Other;
}

// Month, day and clock are zero-padded, so 5 January 2024 starts "2024/01/05". Libraries share the
// dashed label with other files.
QString EntryInfoText(const FileListEntry& entry, PanelEntryKind kind) {
    const QDateTime time = QDateTime::fromSecsSinceEpoch(entry.time).toLocalTime();
    const QDate date = time.date();
    const QTime clock = time.time();
    QString text = QString::asprintf("%04d/%02d/%02d %02d:%02d:%02d ", date.year(), date.month(),
                                     date.day(), clock.hour(), clock.minute(), clock.second());
    if (kind == PanelEntryKind::Folder) return text + QStringLiteral("<DIR>");
    if (kind == PanelEntryKind::Archive)
        text += QStringLiteral("<ARC> ");
    else if (kind == PanelEntryKind::Image)
        text += QStringLiteral("<IMG> ");
    else
        text += QStringLiteral("<---> ");
    return text + QString::number(entry.size) + QStringLiteral("bytes");
}

// Dashes stand in for the digits, so the line keeps the layout of a real one.
QString EmptyListInfoText() {
    return QStringLiteral("----/--/-- --:--:-- <--->");
}

}  // namespace tesuvo::filelist
