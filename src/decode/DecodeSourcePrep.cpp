/*
 * Turns a file-list entry into something a decoder can read, and tells a caller beforehand whether
 * a document page would need a render. A plain file passes through as it is, while an archive
 * member becomes either an extracted file or bytes in memory. Both entry points build their cache
 * key with keptPageOf, so DocumentPageReady looks up the same page that PrepareDecodeSource would
 * take or store.
 */
#include "decode/DecodeSourcePrep.h"

#include "decode/DecodeSettings.h"
#include "decode/DecoderTables.h"
#include "decode/DocumentCache.h"
#include "decode/DocumentPages.h"
#include "decode/MemberExtraction.h"
#include "decode/ZipArchive.h"

namespace tesuvo::decode {

namespace {

// Where a page for the view is kept in the document cache.
struct KeptPage {
    QString document;
    int number;
    int dpi;
};

KeptPage keptPageOf(const filelist::FileListEntry& page) {
    return {page.archivePath(), documentPageNumber(page), DecodeSettings::process().ghostscriptDpi};
}

// A document page: thumbnails are rendered each time; pages for the view are kept, so that the
// GUI thread takes them from the cache once the prefetch thread rendered them, and a page shown
// again needs no second run.
bool documentPage(const filelist::FileListEntry& entry, QByteArray& data, bool lowResolution) {
    const DecoderHooks& hooks = DecoderHooks::process();
    if (!hooks.renderDocumentPage) return false;
    // Thumbnails return before the cache is touched, so a small bitmap can never be stored under
    // the key of a page for the view.
    if (lowResolution) return hooks.renderDocumentPage(entry, data, true);
    DocumentCache& cache = DocumentCache::process();
    const KeptPage kept = keptPageOf(entry);
    if (std::optional<QByteArray> bitmap = cache.page(kept.document, kept.number, kept.dpi)) {
        data = *std::move(bitmap);
        return !data.isEmpty();
    }
    // A failed render is stored as an empty array. The next request then finds it and returns
    // false at once instead of running the renderer again.
    if (!hooks.renderDocumentPage(entry, data, false)) data.clear();
    cache.storePage(kept.document, kept.number, kept.dpi, data);
    return !data.isEmpty();
}

}  // namespace

std::optional<bool> DocumentPageReady(const filelist::FileListEntry& page) {
    // Tested before the cache, so a page kept from the time Ghostscript was on is not reported as
    // ready.
    if (!DecodeSettings::process().respectGhostscript) return false;
    const KeptPage kept = keptPageOf(page);
    const std::optional<QByteArray> bitmap =
        DocumentCache::process().page(kept.document, kept.number, kept.dpi);
    if (!bitmap) return std::nullopt;
    return !bitmap->isEmpty();
}

bool PrepareDecodeSource(const filelist::FileListEntry& entry, DecodeSource& source,
                         bool lowResolution) {
    // Starts from a fresh source, so flags and data from an earlier use of the same object cannot
    // leak into this one.
    source = DecodeSource();
    source.entry = entry;
    if (!entry.isArchiveMember()) return true;

    // The animation test is left out here, so even a still GIF is extracted when the movie row
    // lists "gif"; IsMovieSource asks for that test later.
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
        ok = documentPage(entry, source.data, lowResolution);
    } else {
        ok = hooks.extractWithPlugins && hooks.extractWithPlugins(entry, source.data);
    }
    if (!ok) return false;
    // Set only after success, because IsMovieSource takes this flag to mean that the source is no
    // movie.
    source.inMemory = true;
    return true;
}

}  // namespace tesuvo::decode
