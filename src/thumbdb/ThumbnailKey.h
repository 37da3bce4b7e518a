#pragma once

#include "platform/FileListEntry.h"

#include <QString>

namespace tesuvo::thumbdb {

// The key that names an entry's thumbnail record and the temporary copy of an archive member:
// 32 lower-case hexadecimal digits of MD5 over
//  - a file: the UTF-16 code units of `name` (low byte first), then `size` and `time` as signed
//    decimal ASCII, with nothing between them (the folder is not part of it);
//  - a folder: the UTF-16 code units of `folder` and then `name`, then `time` the same way.
// For an archive member `name` is its path inside the archive, so the key does not depend on
// where the archive lies.
QString thumbnailKey(const filelist::FileListEntry& entry);

// Where an archive member is written when it must exist as a file of its own: the temporary
// folder, the entry's thumbnail key, ".", its extension. The member's own name (which may hold
// "../", absolute paths or control characters) never becomes part of a path.
QString temporaryMemberPath(const QString& temporaryFolder, const filelist::FileListEntry& entry);

}  // namespace tesuvo::thumbdb
