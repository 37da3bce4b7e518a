#pragma once

#include "plugin_archive/ArchiveReader.h"

#include <cstddef>
#include <span>

namespace tesuvo::archive {

// Whether a member can only be reached by decompressing the members before it. The host then
// extracts the whole archive in one pass (ExtractSolidArchive) instead of asking for members one
// by one, which would decompress the start of the archive again for every member.
//   RAR: the solid flag of the archive header (RAR 4 main header flag 0x0008, RAR 5 archive
//        flag 0x0004), read from the leading bytes.
//   7z:  libarchive does not say how members are grouped into blocks, and 7-Zip and libarchive
//        write solid blocks by default, so an archive with two or more files counts as solid.
//   tar: solid when the whole tar is compressed (gzip, bzip2, xz, zstd): the stream has no
//        entry points, like a solid block.
//   LHA: members are compressed one by one, never solid.
bool isSolid(ContainerFormat format, bool compressedStream, std::span<const unsigned char> leading,
             size_t fileMembers);

// The RAR solid flag of an archive starting with `leading`; false when it is not RAR.
bool rarSolidFlag(std::span<const unsigned char> leading);

// The method field of a member record: "7zip_s" for solid archives, else the format's name.
const char* memberMethod(ContainerFormat format, bool solid);

// How many leading bytes rarSolidFlag needs at most.
constexpr size_t kLeadingBytes = 64;

}  // namespace tesuvo::archive
