#include "decode/DecodeSourcePrep.h"

#include "decode/ZipArchive.h"

namespace tesuvo::decode {

bool PrepareDecodeSource(const filelist::FileListEntry& entry, DecodeSource& source) {
    source = DecodeSource();
    source.entry = entry;
    if (!entry.isArchiveMember()) return true;

    const QString archiveExt = filelist::FileListEntry::extensionOf(entry.archive);
    if (archiveExt != u"zip" && archiveExt != u"cbz") return false;
    ZipArchive zip(entry.archivePath());
    std::optional<QByteArray> bytes = zip.read(entry.name);
    if (!bytes) return false;
    source.data = *std::move(bytes);
    source.inMemory = true;
    return true;
}

}  // namespace tesuvo::decode
