#pragma once

#include "decode/SPIHandler.h"

namespace tesuvo::decode {

// Fills `source` for an entry: a file on disk as it is; a movie inside an archive extracted once
// to the temporary folder; any other member read into memory in one piece (ZIP and CBZ with
// minizip, document pages through Ghostscript, the rest through the archive plug-ins).
// False when a member cannot be read or extracted. `lowResolution` renders a document page small,
// for a thumbnail.
bool PrepareDecodeSource(const filelist::FileListEntry& entry, DecodeSource& source,
                         bool lowResolution = false);

}  // namespace tesuvo::decode
