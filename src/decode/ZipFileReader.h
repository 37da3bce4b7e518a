#pragma once

#include <minizip/ioapi.h>

namespace tesuvo::decode {

// File access for minizip through a read buffer of our own over pread(): minizip reads its
// directory a few bytes at a time, and through stdio every such read takes the stream lock.
// Read-only; one reader per open archive.
zlib_filefunc64_def bufferedZipFileFunctions();

}  // namespace tesuvo::decode
