/*
 * Picks the FileList call by the entry's kind and turns both a false return and a thrown
 * FileListError into an empty vector, so to the caller a failed listing looks the same as an empty
 * container.
 */
#include "filelist/ThumbnailListing.h"

#include "decode/DecoderTables.h"
#include "filelist/FileList.h"

namespace tesuvo::filelist {

std::vector<FileListEntry> ListForThumbnail(const FileListEntry& container) {
    decode::ExtensionSet archives;
    decode::CollectArchiveExtensions(archives);
    const decode::ExtensionSet noFilter;
    FileList list;
    try {
        const bool listed =
            container.isFolder()
                ? list.CreateFromFolder(container.fullPath() + u'/', noFilter, archives)
                : list.CreateFromArchive(container.fullPath(), noFilter, archives);
        if (!listed) return {};
    } catch (const FileListError&) {
        return {};
    }
    return list.entries();
}

}  // namespace tesuvo::filelist
