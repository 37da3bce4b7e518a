// Documents without Ghostscript on the GUI thread: opening a document lists it and renders its
// first page on the prefetch thread, and a page of a document that no slot holds is rendered
// there before it is shown. The GUI thread then installs what the thread made, taking the
// rendered pages from the document cache.
#include "filelist/Document.h"

#include "decode/DecodeSourcePrep.h"
#include "decode/DocumentPages.h"
#include "platform/Trace.h"

namespace tesuvo::filelist {

namespace {

// A page for the view rendered into the document cache (on the prefetch thread).
std::optional<bool> renderForView(const FileListEntry& page) {
    decode::DecodeSource source;
    return decode::PrepareDecodeSource(page, source);
}

// The entries a page from a position may need, in the order the page fills them, with whether
// a slot holds each one.
struct PageWindow {
    std::vector<FileListEntry> entries;
    std::vector<bool> held;
    int needed = 0;
};

PageWindow pageWindow(const FileList& list, bool forward, int position, int needed,
                      const std::function<bool(int)>& held) {
    PageWindow window;
    window.needed = needed;
    const int count = list.count();
    if (needed <= 0 || position < 0 || position >= count) return window;
    int at = position;
    for (int i = 0; i < std::min(count, needed + decode::kDocumentPagesTried); ++i) {
        window.entries.push_back(list.at(at));
        window.held.push_back(held && held(at));
        at = list.Step(forward ? 1 : -1, at);
        if (at == position) break;
    }
    return window;
}

// Walks the window as the page fills (fillSlot's walk: pages that do not decode are passed over,
// and after a few in a row that fail the page gives up): true once the page is settled, false as
// soon as `probe` cannot tell without Ghostscript.
bool settlePage(const PageWindow& window,
                const std::function<std::optional<bool>(const FileListEntry&)>& probe) {
    int ready = 0, failed = 0;
    for (size_t i = 0; i < window.entries.size() && ready < window.needed; ++i) {
        const FileListEntry& entry = window.entries[i];
        if (!decode::isDocumentPage(entry) || !FileListSettings::process().decodable(entry))
            continue;
        const std::optional<bool> rendered = window.held[i] ? true : probe(entry);
        if (!rendered) return false;
        if (*rendered)
            ++ready;
        else if (++failed >= decode::kDocumentPagesTried)
            break;
    }
    return true;
}

}  // namespace

bool Document::listsFile(const QString& path) {
    const std::lock_guard listGuard(listLock_);
    return list_ && !list_->container().isFolder() &&
           list_->container().folder + list_->container().name == path;
}

bool Document::openDocumentLater(const QString& path, bool show, std::function<void()> then) {
    if (!rendersAhead_ || !displayReady_) return false;
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    const decode::ExtensionSet archives = archiveExtensions();
    if (!decode::isDocumentExtension(FileListEntry::extensionOf(info.fileName())) ||
        !opensAsArchive(fileEntryOf(info), archives))
        return false;
    const QString longPath = info.absoluteFilePath();
    if (adopted_ && adopted_->path == longPath) return false;  // being installed now
    if (listsFile(longPath)) return false;                     // the current list is kept as it is
    auto listing = std::make_shared<DocumentListing>();
    listing->path = longPath;
    const int needed = show ? imagesPerPage_ : 0;
    platform::trace("document-listing", longPath);
    prefetch_.request(
        [listing, archives, needed] {
            try {
                auto list = std::make_unique<FileList>();
                list->CreateFromArchive(listing->path, {}, archives);
                listing->list = std::move(list);
            } catch (const std::exception& error) {
                listing->error = QString::fromUtf8(error.what());
                return;
            }
            settlePage(pageWindow(*listing->list, true, 0, needed, {}), renderForView);
        },
        [this, listing, show, then = std::move(then)] {
            adopted_ = listing;
            OpenPath(listing->path, show);
            adopted_.reset();
            if (then) then();
        });
    return true;
}

bool Document::renderPagesFirst(const FileList& list, bool forward, int position,
                                std::function<void()> then) {
    if (!rendersAhead_) return false;
    const std::lock_guard load(loadLock_);
    const std::lock_guard listGuard(listLock_);
    if (position < 0 || position >= list.count() || !decode::isDocumentPage(list.at(position)))
        return false;
    const bool current = &list == list_.get();
    const auto held = [this, current, &list](int at) {
        for (int ring = 0; current && ring < kSlotCount; ++ring)
            if (ringHolds(ring, at, list.at(at))) return true;
        return false;
    };
    PageWindow window = pageWindow(list, forward, position, imagesPerPage_, held);
    if (settlePage(window, decode::DocumentPageReady)) return false;
    platform::trace("pages-rendering", list.at(position).displayPath());
    prefetch_.request([window = std::move(window)] { settlePage(window, renderForView); },
                      std::move(then));
    return true;
}

}  // namespace tesuvo::filelist
