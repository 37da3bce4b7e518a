#pragma once

#include "platform/FileListEntry.h"

#include <vector>

namespace tesuvo::filelist {

// The entries of a folder entry, or the members of an archive file, in list order, with no
// filter and the archive extensions of the decoder tables; empty when it cannot be listed.
// What a folder's or an archive's thumbnail is chosen from, and what the batch walk walks.
std::vector<FileListEntry> ListForThumbnail(const FileListEntry& container);

}  // namespace tesuvo::filelist
