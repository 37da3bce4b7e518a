#include "decode/DecodeSourcePrep.h"

#include "decode/DecodeSettings.h"
#include "decode/DecoderTables.h"
#include "decode/MemberExtraction.h"
#include "decode/ZipArchive.h"

namespace tesuvo::decode {

bool PrepareDecodeSource(const filelist::FileListEntry& entry, DecodeSource& source,
                         bool lowResolution) {
    source = DecodeSource();
    source.entry = entry;
    if (!entry.isArchiveMember()) return true;

    if (IsMovieEntry(entry, false)) {
        if (!ExtractMemberOnce(entry, source.extractedEntry)) return false;
        source.useExtracted = true;
        return true;
    }

    const QString archiveExt = filelist::FileListEntry::extensionOf(entry.archive);
    const DecoderHooks& hooks = DecoderHooks::process();
    bool ok = false;
    if (archiveExt == u"zip" || archiveExt == u"cbz") {
        ZipArchive zip(entry.archivePath());
        if (std::optional<QByteArray> bytes = zip.read(entry.name)) {
            source.data = *std::move(bytes);
            ok = true;
        }
    } else if (isDocumentExtension(archiveExt) && DecodeSettings::process().respectGhostscript) {
        ok =
            hooks.renderDocumentPage && hooks.renderDocumentPage(entry, source.data, lowResolution);
    } else {
        ok = hooks.extractWithPlugins && hooks.extractWithPlugins(entry, source.data);
    }
    if (!ok) return false;
    source.inMemory = true;
    return true;
}

}  // namespace tesuvo::decode
