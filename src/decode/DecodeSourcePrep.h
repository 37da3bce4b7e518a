#pragma once

#include "decode/SPIHandler.h"

namespace tesuvo::decode {

// Fills `source` for an entry: a file on disk as it is; a ZIP or CBZ member read into memory in
// one piece. False when a member cannot be read.
bool PrepareDecodeSource(const filelist::FileListEntry& entry, DecodeSource& source);

}  // namespace tesuvo::decode
