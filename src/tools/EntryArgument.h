#pragma once

#include "platform/FileListEntry.h"

#include <QString>

#include <optional>

namespace tesuvo::tools {

// A file named on the command line as a list entry: a path, or an archive member in its display
// form "folder/archive.zip[member]". A member is looked up in the list the viewer builds for the
// archive (ZIP, archives of the archive plug-ins, document pages), so every member the viewer
// shows can be named. nullopt (with a message printed) when there is no such file or member.
std::optional<filelist::FileListEntry> entryFromArgument(const QString& argument);

}  // namespace tesuvo::tools
