#pragma once

#include "plugin_archive/ArchiveReader.h"
#include "plugin_archive/ArchiveSource.h"

#include <vector>

namespace tesuvo::archive {

// The file members of an archive in archive order, and how to mark them.
struct Listing {
    std::vector<Member> files;  // folders, links and devices left out
    ContainerFormat format = ContainerFormat::Unknown;
    bool solid = false;
    const char* method() const;
};

// Reads every header. SPI_OK, or the code to answer with; a damaged archive fails whole, with no
// partial listing.
int listArchive(const ArchiveSource& source, Listing& listing);

}  // namespace tesuvo::archive
