#pragma once

#include <string_view>

namespace tesuvo::archive {

// Whether the first bytes of a file (the host's zero-filled 2000-byte header) start an archive
// this plug-in reads. RAR, 7z, tar and LHA are known by their own signatures; a compressed tar
// only shows the compressor's signature, so gzip, bzip2, xz and zstd data count only when the
// name (UTF-8) ends like a tar: ".tar.gz", ".tgz", ".cbt" and so on.
bool isSupportedArchive(std::string_view name, const void* header2k);

// Just the 7z signature, for the rule that needs to know before reading.
bool hasSevenZipSignature(const void* bytes, size_t size);

}  // namespace tesuvo::archive
