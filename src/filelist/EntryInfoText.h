#pragma once

#include "decode/DecoderTables.h"
#include "platform/FileListEntry.h"

#include <QString>

namespace tesuvo::filelist {

// What the panels show an entry as; it picks the label, the colour and the information line.
enum class PanelEntryKind { Folder, Library, Archive, Image, Other };

// The entry's kind: folder, library file ("tfl"), archive (a name `archiveExtensions` matches,
// "x.tar.gz" too), image (an extension some decoder handles), other.
PanelEntryKind panelEntryKind(const FileListEntry& entry,
                              const decode::ExtensionSet& archiveExtensions);

// The information line of the entry under the cursor (`EntryInfoText`): its modification time in
// local time, then "<DIR>" for a folder, else "<ARC> ", "<IMG> " or "<---> " and the size in
// bytes directly followed by "bytes".
QString EntryInfoText(const FileListEntry& entry, PanelEntryKind kind);
// The information line when the list is empty.
QString EmptyListInfoText();

}  // namespace tesuvo::filelist
