#pragma once

#include "plugin_archive/ArchiveSource.h"
#include "spi/spi.h"

namespace tesuvo::archive {

// Reads the archive once from start to end and hands every file member's data to `callback` in
// pieces of at most ArchiveReader::kPieceBytes, in order, each with its offset in the member and
// the member's wide record (the one GetArchiveInfoW lists; members left out there are left out
// here). A member of no bytes gets one call of size 0. Stops as soon as the callback sets its
// cancel flag. SPI_OK when all was read, SPI_CANCELLED, or the error that ended the pass; a
// member whose data is unreadable (encrypted, unsupported method) is passed over and the pass
// goes on, ending with SPI_BROKEN_DATA.
int extractSolid(const ArchiveSource& source, SpiSolidCallback callback);

}  // namespace tesuvo::archive
