#pragma once

#include "plugin_archive/ArchiveSource.h"
#include "spi/spi.h"

#include <cstdint>
#include <string>

namespace tesuvo::archive {

// The host's progress callback; reports (done, total) scaled into int, nonzero cancels.
class Progress {
public:
    Progress(SpiProgress callback, intptr_t data) : callback_(callback), data_(data) {}
    // False when the callback asks to cancel.
    bool report(uint64_t done, uint64_t total) const;

private:
    SpiProgress callback_;
    intptr_t data_;
};

// The member whose header is the `position`th (0-based, every header counted, as in the
// records' position) into a memory handle of exactly its bytes. SPI_OK, SPI_CANCELLED, or the
// error; *handle is set only on success.
int extractToMemory(const ArchiveSource& source, uint32_t position, const Progress& progress,
                    SpiHandle* handle);

// The same member into the folder `folder` (UTF-8) under the last part of its name; nothing is
// ever written outside that folder. An existing file of that name is replaced, and a symbolic
// link of that name is replaced rather than followed; on failure or cancel no file is left.
int extractToFolder(const ArchiveSource& source, uint32_t position, const Progress& progress,
                    const std::string& folder);

// A file could not be written; the interface's code for it, which spi.h does not name.
constexpr int kFileWriteError = 9;

}  // namespace tesuvo::archive
