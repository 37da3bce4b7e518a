/*
 * Turns a path into a container, a file list and a ring of decoded image slots, and keeps list and
 * ring in step. Opening sorts the path into folder, archive, library or single image; a single
 * image is decoded first and its folder listed later. What cannot be shown leaves a notice instead
 * of a picture. Slots change under loadLock_, which is taken before listLock_ wherever both are
 * needed. A change of list raises listGeneration_, and slots find their places again by entry,
 * since positions do not survive a new order.
 */
#include "filelist/Document.h"

#include "decode/DecodeAttempt.h"
#include "decode/DecodeSourcePrep.h"
#include "decode/DecoderTables.h"
#include "decode/SusieHost.h"
#include "platform/LockLifetime.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/Trace.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tesuvo::filelist {

Document::Document() {
    for (auto& slot : slots_) slot = std::make_unique<decode::ImageSlot>();
    // -1 stands for a slot without a place in the list. The slots themselves exist from here until
    // the destructor, so the other methods dereference them unchecked.
    slotPositions_.fill(-1);
    readLibrary = [](const QString& path, FileList& list) { return list.Load(path, false); };
}

Document::~Document() {
    // The full decode's worker uses this object, its slots and loadLock_, so it has to end before
    // any of them goes.
    fullDecode_.join();
    early_.reset();
    list_.reset();
    for (auto& slot : slots_) slot.reset();
    platform::endLock(loadLock_);
    platform::endLock(listLock_);
}

decode::ExtensionSet Document::archiveExtensions() {
    decode::ExtensionSet set;
    decode::CollectArchiveExtensions(set);
    return set;
}

// Empty until something is opened. Folder "/pics/" with name "cats" gives "/pics/cats/" for a
// folder and "/pics/cats" for an archive or library.
QString Document::containerPath() const {
    if (container_.name.isEmpty() && container_.folder.isEmpty()) return {};
    if (container_.isFolder())
        return platform::Paths::withTrailingSlash(container_.folder + container_.name);
    return container_.folder + container_.name;
}

void Document::SetDisplayReady() {
    // Set before the open, which would otherwise only store the path again. The exchange empties
    // pendingPath_ first, so the path is opened once.
    displayReady_ = true;
    if (pendingPath_.isEmpty()) return;
    const QString path = std::exchange(pendingPath_, QString());
    OpenPath(path, pendingShow_);
}

// True means the request was accepted, not that a picture is up: a path put off until the display
// is ready counts as well.
bool Document::OpenPath(const QString& path, bool show) {
    if (openDocumentLater(path, show, {})) return true;
    // Every failure is told here, once; callers only look at the result.
    try {
        if (openPathUnguarded(path, show)) return true;
    } catch (const std::exception& error) {
        platform::trace("open-error",
                        path + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
    // Without a handler the failure is only traced. A link whose target is gone fails exists() but
    // is still a link, so it gets the general message.
    if (!onError) return false;
    // A path that is not there is said so, rather than "not loaded correctly".
    if (const QFileInfo info(path); !info.exists() && !info.isSymLink())
        onError(path + QCoreApplication::translate("Document", " does not exist."));
    else
        onError(path + platform::loadString(146));
    return false;
}

// A pageSize_ of 0 makes displayedSlots return nothing until an open has filled the ring. The
// caller must hold loadLock_.
void Document::resetRing() {
    for (auto& slot : slots_) slot->Reset();
    slotPositions_.fill(-1);
    current_ = 0;
    next_ = 0;
    pageSize_ = 0;
}

bool Document::openPathUnguarded(const QString& path, bool show) {
    preloadDone_ = false;
    // A document or page asked for earlier is no longer wanted.
    prefetch_.drop();
    // A solid archive being unpacked for the old list is no longer wanted.
    decode::AbortSolidExtraction();
    // Both locks stay held until the return, so onOpened and onShown run under them. A listener
    // must not wait for another thread that needs either one.
    const std::lock_guard load(loadLock_);
    resetRing();
    notice_.clear();
    unshownEntry_ = {};
    // CreateFolderList and CreateArchiveList lock this again on the same thread, so it has to be a
    // recursive mutex.
    const std::lock_guard listGuard(listLock_);
    if (list_) {
        // Let a worker that is busy with the old list finish before it goes.
        list_->setBuilding(true);
        // Acquiring the lock is the whole wait; it is released at the end of this block. Returns
        // and branches below that keep the old list must switch setBuilding off again.
        const std::lock_guard waitOnce(GlobalListLock());
    }

    const QFileInfo info(path);
    // The ring and the notice are already cleared here, so a missing path keeps the old list and
    // container_ but not the old pictures.
    if (path.isEmpty() || !info.exists()) {
        if (list_) list_->setBuilding(false);  // the list stays in use
        platform::trace("open-failed", path);
        return false;
    }
    const QString longPath = info.absoluteFilePath();
    // Only the latest path is kept while the display is being made; SetDisplayReady opens it.
    if (!displayReady_) {
        if (list_) list_->setBuilding(false);
        pendingPath_ = longPath;
        pendingShow_ = show;
        startEarlyDecode(info);
        return true;
    }
    // The path opened first may have been decoded while the display was being made; any other
    // open lets that decode go.
    const std::unique_ptr<EarlyDecode> early = std::move(early_);

    // The old list now lives only in this local. If a branch throws before it sets list_, the
    // document is left without a list.
    std::unique_ptr<FileList> old = std::move(list_);
    ++listGeneration_;
    const QString ext = FileListEntry::extensionOf(info.fileName());
    const decode::ExtensionSet archives = archiveExtensions();

    if (info.isDir()) {
        const QString folder = platform::Paths::withTrailingSlash(longPath);
        CreateFolderList(folder);
        container_ = containerEntry(folder, FileListEntry::Folder);
        // With show false the list is made but no picture is decoded and no notice written.
        if (show && !ShowFrom(true, 0, false)) showEmptyContainer();
    } else if (opensAsArchive(fileEntryOf(info), archives)) {
        container_ = fileEntryOf(info);
        container_.size = 0;
        container_.time = 0;
        // Opening the archive that is already listed takes its list back instead of reading the
        // archive again.
        if (old && !old->container().isFolder() &&
            old->container().folder + old->container().name == longPath) {
            list_ = std::move(old);
            list_->setBuilding(false);
        } else if (adopted_ && adopted_->path == longPath) {
            // Listed on the prefetch thread.
            if (!adopted_->list) throw FileListError(adopted_->error.toStdString());
            list_ = std::move(adopted_->list);
            ++listGeneration_;
        } else {
            CreateArchiveList(longPath);
        }
        // An archive that lists nothing (damaged, or holding no pictures) is shown as an entry
        // of its folder, with the reason.
        if (!list_ || list_->count() == 0)
            showNothingFor(fileEntryOf(info), list_ && !list_->listingProblem().isEmpty()
                                                  ? list_->listingProblem()
                                                  : whyArchiveShowsNothing(ext));
        else if (show && !ShowFrom(true, 0, false))
            showEmptyContainer();
    } else if (isLibraryExtension(ext)) {
        container_ = fileEntryOf(info);
        // Read into a local first, so a library that fails to load never becomes the list. Sorting
        // comes before ShowFrom, which starts at index 0 of the final order.
        auto library = std::make_unique<FileList>();
        library->setContainer(container_);
        if (readLibrary && readLibrary(longPath, *library)) {
            library->FinishChanges();
            if (FileListSettings::process().sortWhenOpenTfl)
                library->Resort(FileListSettings::process().sortAlgorithm);
            list_ = std::move(library);
            ++listGeneration_;
            if (list_->count() == 0 || !ShowFrom(true, 0, false)) showEmptyContainer();
        } else {
            showNothingFor(fileEntryOf(info),
                           QCoreApplication::translate("Document", "the library cannot be read"));
        }
    } else {
        const FileListEntry entry = fileEntryOf(info);
        container_ = containerEntry(entry.folder, FileListEntry::Folder);
        if (imagesPerPage_ == 1) {
            // Shown before its folder is listed; the list worker lists it at idle time.
            decode::ImageSlot& slot = *slots_[static_cast<size_t>(current_)];
            // The early decode is tried first and a fresh one only if it has nothing to hand over.
            // Position -1 is passed because no list exists yet; BuildListOfCurrentImage fills in
            // the real one.
            if ((early && early->handOver(entry, slot)) || decodeIntoSlot(current_, entry, -1)) {
                next_ = (current_ + 1) % kSlotCount;
                pageSize_ = 1;
                recordShownInHistory();
            } else {
                showNothingFor(entry, whyNotShown(entry, slot));
            }
        } else {
            CreateFolderList(entry.folder);
            // A page needs the file's neighbours, so here the list comes first. A file missing
            // from it gives -1, which is raised to 0: the page then starts at the first entry.
            if (!ShowFrom(true, list_ ? std::max(0, list_->IndexOf(entry)) : 0, false))
                showEmptyContainer();
        }
    }
    // Gone before the listeners run; already null if the archive branch took the list back.
    old.reset();

    openedPath_ = longPath;
    platform::trace("open", longPath);
    if (onOpened) onOpened(longPath);
    if (onShown) onShown();
    return true;
}

void Document::showNothingFor(const FileListEntry& entry, const QString& reason) {
    resetRing();
    unshownEntry_ = entry;
    notice_ = QCoreApplication::translate("Document", "%1 cannot be shown: %2")
                  .arg(entry.leafName(), reason);
    container_ = containerEntry(entry.folder, FileListEntry::Folder);
    platform::trace("unshown", entry.displayPath() + QStringLiteral(": ") + reason);
    try {
        // If this throws, the notice still stands and list_ stays what it was, possibly null,
        // hence the return before list_ is used.
        CreateFolderList(entry.folder);
    } catch (const std::exception& error) {
        platform::trace("list-error", QString::fromUtf8(error.what()));
        return;
    }
    // A file hidden by its kind (a movie extension that is off, say) is listed after all: it is
    // the one the user asked for, and the moves start from its place.
    if (list_->IndexOf(entry) < 0 && list_->Reveal(entry)) ++listGeneration_;
}

void Document::showEmptyContainer() {
    unshownEntry_ = {};
    const QString name = containerPath();
    // Viewable entries in the list mean that showing them failed; without any, there was nothing
    // to try.
    notice_ = list_ && !list_->viewableIndexes().empty()
                  ? QCoreApplication::translate("Document", "Nothing in %1 can be shown.").arg(name)
                  : QCoreApplication::translate("Document", "%1 holds no pictures.").arg(name);
    platform::trace("unshown", notice_);
}

QString Document::whyNotShown(const FileListEntry& entry, const decode::ImageSlot& slot) {
    // The order matters: a missing file is also unreadable and of size 0, so the later tests would
    // name the wrong reason. An entry inside an archive has no file of its own and goes straight
    // to the decoders' reasons.
    if (entry.archive.isEmpty()) {
        const QFileInfo file(entry.fullPath());
        if (!file.exists())
            return QCoreApplication::translate("Document", "the file does not exist");
        if (!file.isReadable())
            return QCoreApplication::translate("Document",
                                               "the file may not be read (permissions)");
        if (file.size() == 0) return QCoreApplication::translate("Document", "the file is empty");
    }
    return decode::failureReason(slot.attempts());
}

QString Document::whyArchiveShowsNothing(const QString& ext) {
    if (decode::isDocumentExtension(ext))
        return QCoreApplication::translate("Document", "no page of the document can be read");
    return QCoreApplication::translate("Document",
                                       "the archive is damaged or holds nothing to list");
}

// The list is built before it replaces the old one, so an exception leaves list_ untouched.
// Failure is told only by the exception; the result is always true.
bool Document::CreateFolderList(const QString& folder) {
    auto list = std::make_unique<FileList>();
    list->CreateFromFolder(folder, {}, archiveExtensions());  // throws FileListError
    const std::lock_guard listGuard(listLock_);
    list_ = std::move(list);
    ++listGeneration_;
    return true;
}

bool Document::CreateArchiveList(const QString& path) {
    auto list = std::make_unique<FileList>();
    list->CreateFromArchive(path, {}, archiveExtensions());
    const std::lock_guard listGuard(listLock_);
    list_ = std::move(list);
    ++listGeneration_;
    return true;
}

// Follows up a single image opened without a list. If listing fails, list_ stays null and onListed
// is not called.
void Document::BuildListOfCurrentImage() {
    const FileListEntry entry = slots_[static_cast<size_t>(current_)]->entry();
    list_.reset();
    ++listGeneration_;
    if (entry.folder.isEmpty()) return;
    try {
        CreateFolderList(entry.folder);
    } catch (const std::exception& error) {
        platform::trace("list-error", QString::fromUtf8(error.what()));
        return;
    }
    refindSlotPositions();
    platform::trace("listed", entry.folder);
    if (onListed) onListed();
}

void Document::refindSlotPositions() {
    for (int i = 0; i < kSlotCount; ++i) {
        const decode::ImageSlot& slot = *slots_[static_cast<size_t>(i)];
        // A slot in state MovieAhead is not loaded yet but already belongs to an entry, so it
        // keeps a position too.
        const bool held = slot.loaded() || slot.state() == decode::SlotState::MovieAhead;
        slotPositions_[static_cast<size_t>(i)] = held && list_ ? list_->IndexOf(slot.entry()) : -1;
    }
}

// The caller must hold loadLock_. The position is stored before decoding and stays even if the
// decode fails.
bool Document::decodeIntoSlot(int ringIndex, const FileListEntry& entry, int position) {
    decode::ImageSlot& slot = *slots_[static_cast<size_t>(ringIndex)];
    slotPositions_[static_cast<size_t>(ringIndex)] = position;
    decode::DecodeSource source;
    if (!decode::PrepareDecodeSource(entry, source)) {
        slot.Reset();
        return false;
    }
    source.view = viewBound();
    return slot.Load(source);
}

void Document::startEarlyDecode(const QFileInfo& info) {
    // Only a single image shown alone opens by decoding it straight away.
    if (imagesPerPage_ != 1 || !info.isFile()) return;
    const FileListEntry entry = fileEntryOf(info);
    if (opensAsArchive(entry, archiveExtensions()) ||
        isLibraryExtension(FileListEntry::extensionOf(info.fileName())))
        return;
    // Replaces the decode of a path asked for earlier, if there was one.
    early_ = std::make_unique<EarlyDecode>(entry, viewBound());
}

// Has a lock of its own, so that setting the bound never waits for a decode running under
// loadLock_.
void Document::setViewBound(const decode::ViewBound& bound) {
    const std::lock_guard guard(boundLock_);
    viewBound_ = bound;
}

decode::ViewBound Document::viewBound() const {
    const std::lock_guard guard(boundLock_);
    return viewBound_;
}

// False means only that loadLock_ was busy and the request can be repeated. True covers a started
// decode, no need for one, a bad index and a worker still at work.
bool Document::RequestFullDecode(int ringIndex, double magnification) {
    if (ringIndex < 0 || ringIndex >= kSlotCount || fullDecode_.busy()) return true;
    FileListEntry entry;
    double vectorScale = 0;
    {
        // Asked from a frame: never wait for the pre-loader's decode.
        const std::unique_lock load(loadLock_, std::try_to_lock);
        if (!load.owns_lock()) return false;
        const decode::ImageSlot& slot = *slots_[static_cast<size_t>(ringIndex)];
        if (!slot.loaded()) return true;
        const decode::ImageInfo& info = slot.info();
        if (decode::isVectorExtension(slot.entry().ext) && !slot.movie()) {
            // A vector picture is drawn again at the scale it is shown at, within bounds.
            const double rendered =
                info.renderedLarger ? double(info.width) / std::max(1, info.fullWidth) : 1.0;
            vectorScale =
                decode::vectorScaleFor(info.shownWidth(), info.shownHeight(), magnification);
            // With fullWidth 400 drawn at width 800, rendered is 2.0 and only a scale above 2.1
            // starts a new drawing. The margin keeps tiny zoom steps from decoding again.
            if (vectorScale <= rendered * 1.05) return true;
        } else if (!info.decodedForView() || info.renderedLarger) {
            return true;
        }
        // A movie draws its frames larger itself (on this, the GUI thread).
        if (decode::SlotMovie* movie = slot.movie()) {
            movie->ShowAtFullSize();
            // Called on the requesting thread with loadLock_ still held, whereas decodeSlotInFull
            // calls it from the worker after releasing the lock.
            if (onFullDecoded) onFullDecoded(ringIndex);
            return true;
        }
        entry = slot.entry();
    }
    // The entry is captured by value because the slot may change once the lock is gone.
    fullDecode_.start(
        [this, ringIndex, entry, vectorScale] { decodeSlotInFull(ringIndex, entry, vectorScale); });
    return true;
}

// Decodes into a slot of its own without loadLock_, so the ring stays usable meanwhile, and locks
// only to move the result over. No view bound is set on the source, unlike in decodeIntoSlot.
void Document::decodeSlotInFull(int ringIndex, const FileListEntry& entry, double vectorScale) {
    decode::ImageSlot full;
    decode::DecodeSource source;
    if (!decode::PrepareDecodeSource(entry, source)) return;
    source.vectorScale = vectorScale;
    if (!full.Load(source)) return;
    {
        const std::lock_guard load(loadLock_);
        decode::ImageSlot& slot = *slots_[static_cast<size_t>(ringIndex)];
        // The slot may have moved on to another picture meanwhile.
        if (!slot.loaded() || !slot.entry().sameEntry(entry)) return;
        // A vectorScale of 0 means a bitmap; if the slot no longer holds a view-sized one, there
        // is nothing to replace.
        if (vectorScale <= 0 && !slot.info().decodedForView()) return;
        slot.TakeDecodedImage(full);
    }
    platform::trace("full-decoded", entry.displayPath());
    if (onFullDecoded) onFullDecoded(ringIndex);
}

std::vector<int> Document::displayedSlots() {
    const std::lock_guard loadGuard(loadLock_);
    std::vector<int> shown;
    for (int k = 0; k < pageSize_; ++k) {
        // The page may wrap round the ring: with 8 slots, current_ 6 and pageSize_ 3 it covers
        // slots 6, 7 and 0.
        const int ring = (current_ + k) % kSlotCount;
        if (slots_[static_cast<size_t>(ring)]->loaded()) shown.push_back(ring);
    }
    return shown;
}

bool Document::RedecodeSlot(int ringIndex) {
    const std::lock_guard loadGuard(loadLock_);
    decode::ImageSlot& slot = *slots_[static_cast<size_t>(ringIndex)];
    if (!slot.loaded()) return false;
    // A copy, because decoding resets or reloads the slot that owns the original.
    const FileListEntry entry = slot.entry();
    return decodeIntoSlot(ringIndex, entry, slotPositions_[static_cast<size_t>(ringIndex)]);
}

// The cursor follows its entry, not its number, and becomes -1 if the entry is gone. The entry is
// copied, as the open may destroy the list.
void Document::ReloadList(int& cursor) {
    FileListEntry remembered;
    bool haveEntry = false;
    {
        // Released before OpenPath, which takes loadLock_ first; holding listLock_ across that
        // call would reverse the lock order and could deadlock.
        const std::lock_guard listGuard(listLock_);
        if (list_ && cursor >= 0 && cursor < list_->count()) {
            remembered = list_->at(cursor);
            haveEntry = true;
        }
    }
    const QString path = containerPath();
    if (path.isEmpty()) return;
    OpenPath(path, true);
    const std::lock_guard listGuard(listLock_);
    cursor = haveEntry && list_ ? list_->IndexOf(remembered) : -1;
}

// The decoded pictures stay in their slots; only the cursor and the slot positions are looked up
// again. An entry at 2 that sorts to the front moves the cursor to 0.
void Document::SortList(int ordering, bool makeDefault, int& cursor) {
    const std::lock_guard load(loadLock_);
    const std::lock_guard listGuard(listLock_);
    if (list_) {
        FileListEntry remembered;
        const bool haveEntry = cursor >= 0 && cursor < list_->count();
        if (haveEntry) remembered = list_->at(cursor);
        list_->Resort(ordering);
        ++listGeneration_;
        cursor = haveEntry ? list_->IndexOf(remembered) : -1;
        refindSlotPositions();
    }
    // The default is changed even when no list is open, and written to the settings only if a
    // store is set.
    if (!makeDefault) return;
    FileListSettings::process().sortAlgorithm = ordering;
    if (store_) store_->write(platform::NumberSetting::SortAlgorithm, ordering);
}

}  // namespace tesuvo::filelist
