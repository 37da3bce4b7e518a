// The document's ring of image slots as pages move: showing a page from a list position,
// switching to a list the folder search found, pre-loading the next page, and the caption.
#include "filelist/Document.h"

#include "decode/DocumentPages.h"
#include "platform/Trace.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace tesuvo::filelist {

namespace {

// Turns a list position into a page of one or two images held in a ring of slots, and keeps the
// ring, the list and the histories in step as pages move. ShowFrom is the centre: it picks the
// slots, has fillSlot decode or reuse them, then shrinks the page to what was filled. SwitchToList
// and OpenHistoryEntry prepare a list and end in ShowFrom. PreloadAhead fills the slots from next_
// on, which the next forward ShowFrom finds again by position. A page runs from current_ up to,
// but not including, next_.
bool isWide(const decode::ImageSlot& slot) {
    return slot.info().shownWidth() > slot.info().shownHeight();
}

bool holdsMovie(const decode::ImageSlot& slot) {
    return slot.state() == decode::SlotState::Movie ||
           slot.state() == decode::SlotState::MovieAhead;
}

}  // namespace

// Walks the list from `position` until an entry is decoded or already held, and leaves `position`
// on that entry for the caller. The walk may wrap around the list and gives up on coming back to
// its start. On failure the slot is left empty with position -1.
bool Document::fillSlot(int ring, int& position, bool forward) {
    decode::ImageSlot& slot = *slots_[static_cast<size_t>(ring)];
    const int start = position;
    int documentFailures = 0;
    do {
        const FileListEntry& entry = list_->at(position);
        if (ringHolds(ring, position, entry)) return true;
        if (FileListSettings::process().decodable(entry) && decodeIntoSlot(ring, entry, position))
            return true;
        // Failed document pages are counted over the whole walk, so a long document that does not
        // render is given up on after a fixed number of tries instead of being attempted page by
        // page.
        if (decode::isDocumentPage(entry) && ++documentFailures >= decode::kDocumentPagesTried)
            break;
        position = list_->Step(forward ? 1 : -1, position);
    } while (position != start);
    slot.Reset();
    slotPositions_[static_cast<size_t>(ring)] = -1;
    return false;
}

bool Document::ShowFrom(bool forward, int position, bool /*stopAtStart*/) {
    preloadDone_ = false;
    // A page asked for earlier is no longer wanted.
    prefetch_.drop();
    const std::lock_guard load(loadLock_);
    const std::lock_guard listGuard(listLock_);
    if (!list_) {
        BuildListOfCurrentImage();
        if (!list_) throw FileListError("cannot create file list");
    }
    lastForward_ = forward;
    const int count = list_->count();
    if (count == 0) return false;
    // This lookup needs the current slot's entry, so it comes before current_ moves. An entry that
    // is not in the list gives a negative index and ends the call with the ring unchanged.
    if (position < 0) position = list_->IndexOf(slots_[static_cast<size_t>(current_)]->entry());
    if (position < 0 || position >= count) return false;

    const int oldCurrent = current_, oldNext = next_, oldPageSize = pageSize_;
    // Moves by the size of the old page, around the ring: from slot 4 with two images, forward
    // gives slot 0; from slot 0, backward gives slot 4.
    current_ = ringAt(current_ + (forward ? pageSize_ : -pageSize_));
    // A slot that already holds the target (pre-loaded, or of the last page) is used again.
    for (int ring = 0; ring < kSlotCount; ++ring)
        if (slotPositions_[static_cast<size_t>(ring)] == position &&
            slots_[static_cast<size_t>(ring)]->loaded()) {
            // Going backward, the target is the last image of the page, so the page must end on
            // the slot found. With two images per page and the target in slot 3, current_ becomes
            // 2 and next_ becomes 4.
            current_ = forward ? ring : ringAt(ring - (imagesPerPage_ - 1));
            break;
        }
    pageSize_ = imagesPerPage_;
    next_ = ringAt(current_ + pageSize_);

    // Forward the page fills from its first slot, backward from its last.
    int filled = 0;
    int first = -1;
    for (int k = 0; k < pageSize_; ++k) {
        const int ring = forward ? ringAt(current_ + k) : ringAt(next_ - 1 - k);
        int at = position;
        if (k > 0) {
            at = list_->Step(forward ? 1 : -1, first);
            // Step can wrap, so a position that did not advance in the direction of travel means
            // the end was passed. Going forward from the last of five entries, position 4, a step
            // to 0 stops here.
            if (forward ? at <= first : at >= first) break;  // the list ends after one image
        }
        if (!fillSlot(ring, at, forward)) break;
        decode::ImageSlot& slot = *slots_[static_cast<size_t>(ring)];
        if (k > 0) {
            // Tested again because fillSlot may have skipped entries and wrapped while looking for
            // one that decodes.
            const bool wrapped = forward ? at <= first : at >= first;
            if (wrapped || holdsMovie(slot) || (oneImageWhenWide_ && isWide(slot))) {
                // The second image is left for a page of its own; emptying the slot and its
                // position keeps it from counting as part of this one.
                slotPositions_[static_cast<size_t>(ring)] = -1;
                slot.Reset();
                break;
            }
        }
        ++filled;
        if (k == 0) {
            first = at;
            if (holdsMovie(slot) || (oneImageWhenWide_ && isWide(slot))) break;
        }
    }
    // Reached when even the first slot could not be filled. The indexes go back so that the page
    // bounds are those from before the call.
    if (filled == 0) {
        current_ = oldCurrent;
        next_ = oldNext;
        pageSize_ = oldPageSize;
        return false;
    }
    // The page filled from one end, so the unfilled slots are cut from the other. Going backward
    // with current_ 2 and next_ 4, one filled image sits in slot 3, and current_ moves to 3.
    if (filled < pageSize_) {
        pageSize_ = filled;
        if (forward)
            next_ = ringAt(current_ + pageSize_);
        else
            current_ = ringAt(next_ - pageSize_);
    }

    // Textures of slots off the page go back to the pool; their images decode again if shown.
    for (int ring = 0; ring < kSlotCount; ++ring) {
        // The distance ahead of current_ around the ring: with current_ 5, slot 1 is at offset 2,
        // which is off a page of two.
        const int offset = ringAt(ring - current_);
        if (offset >= pageSize_) slots_[static_cast<size_t>(ring)]->setTextures(nullptr);
    }
    notice_.clear();
    unshownEntry_ = {};
    recordShownInHistory();
    platform::trace("shown", slots_[static_cast<size_t>(current_)]->entry().displayPath());
    return true;
}

// Position and entry must both match, because after the list changes the same position can name a
// different entry.
bool Document::ringHolds(int ring, int position, const FileListEntry& entry) const {
    const decode::ImageSlot& slot = *slots_[static_cast<size_t>(ring)];
    return slotPositions_[static_cast<size_t>(ring)] == position && slot.loaded() &&
           slot.entry().sameEntry(entry);
}

void Document::recordShownInHistory() {
    for (int offset = 0; offset < pageSize_; ++offset) {
        const decode::ImageSlot& slot = *slots_[static_cast<size_t>(ringAt(current_ + offset))];
        if (slot.loaded()) history_.Record(slot.entry(), historyImages_, historyFolders_);
    }
}

// Works in stages: copy the entry, check that its files exist, have document pages prepared if
// needed, open the container without showing it, then show from the entry. When the work is put
// off the answer is true at once, and the whole method runs again later, repeating every check.
bool Document::OpenHistoryEntry(History::Which which, int position) {
    if (!displayReady_) return false;
    std::optional<FileListEntry> entry;
    {
        const std::lock_guard load(loadLock_);
        entry = history_.at(which, position);
    }
    if (!entry) return false;
    // The entry leaves the history only when it is still the one chosen.
    const auto forget = [&] {
        const std::lock_guard load(loadLock_);
        const std::optional<FileListEntry> now = history_.at(which, position);
        if (now && now->sameEntry(*entry)) history_.removeAt(which, position);
        return false;
    };
    // A file that is gone is told before anything else changes: the page on screen stays.
    const QString container = History::containerPathOf(*entry);
    // An archive member has no file of its own, so only its archive is checked. For the folder
    // history the container alone decides.
    const bool gone =
        !QFileInfo::exists(container) || (which == History::Images && !entry->isArchiveMember() &&
                                          !QFileInfo::exists(entry->fullPath()));
    if (gone) {
        forget();
        if (onError)
            onError(entry->displayPath() +
                    QCoreApplication::translate("Document", " does not exist."));
        return false;
    }
    // A document is listed, and the page rendered, on the prefetch thread first; this runs again
    // once they are ready.
    const auto again = [this, which, position] { OpenHistoryEntry(which, position); };
    if (openDocumentLater(container, false, again)) return true;
    {
        // Asked before OpenPath, which empties the page on screen.
        const std::lock_guard load(loadLock_);
        if (listsFile(QFileInfo(container).absoluteFilePath()) &&
            renderPagesFirst(*list_, true, list_->IndexOf(*entry), again))
            return true;
    }
    if (!OpenPath(container, false)) return forget();
    bool shown = false;
    {
        const std::lock_guard load(loadLock_);
        // Looked up only now, since OpenPath may have listed the container anew and positions from
        // before would not hold.
        const int index = list_ ? list_->IndexOf(*entry) : -1;
        try {
            shown = index >= 0 && ShowFrom(true, index, false);
            // The member is no longer in its archive (or cannot be shown): the container's
            // first picture rather than an empty window, with the reason.
            if (!shown && !ShowFrom(true, 0, false)) showEmptyContainer();
            // Written after ShowFrom, which clears the notice whenever it succeeds, including for
            // the fallback page.
            if (!shown && which == History::Images)
                notice_ = QCoreApplication::translate("Document", "%1 cannot be shown any more.")
                              .arg(entry->displayPath());
        } catch (const std::exception&) {
            shown = false;
        }
    }
    // `shown` stays false when the container's first picture stands in for the entry, so the entry
    // leaves the history even though a page is on screen.
    if (!shown) forget();
    if (onShown) onShown();
    return shown;
}

// Installs the new list and tries to show it; if that fails or throws, the list, container, slots
// and indexes kept aside are put back. The new list is consumed either way.
bool Document::SwitchToList(bool forward, std::unique_ptr<FileList> list, int position) {
    const std::lock_guard load(loadLock_);
    const std::lock_guard listGuard(listLock_);
    if (!list) return false;
    // The old page stays when nothing of the new list can be shown: keep it aside until then.
    std::unique_ptr<FileList> oldList = std::move(list_);
    const FileListEntry oldContainer = container_;
    std::array<std::unique_ptr<decode::ImageSlot>, kSlotCount> oldSlots;
    slots_.swap(oldSlots);
    // The swap left null pointers in the ring, and ShowFrom dereferences its slots.
    for (auto& slot : slots_) slot = std::make_unique<decode::ImageSlot>();
    const auto oldPositions = slotPositions_;
    const int oldCurrent = current_, oldNext = next_, oldPageSize = pageSize_;
    slotPositions_.fill(-1);
    // With a page size of 0, ShowFrom's move by the old page leaves current_ at slot 0.
    current_ = next_ = pageSize_ = 0;

    bool shown = false;
    try {
        list_ = std::move(list);
        ++listGeneration_;
        container_ = list_->container();
        shown = ShowFrom(forward, position, false);
    } catch (const std::exception&) {
        shown = false;
    }
    if (shown) {
        if (oldList) {
            oldList->setBuilding(true);
            // Waits until whoever holds the global lock lets go, so that the old list is not
            // destroyed while they work under it. The lock is released before the list goes, at
            // the return.
            const std::lock_guard waitOnce(GlobalListLock());
        }
        return true;
    }
    list_ = std::move(oldList);
    // Counted up again instead of restored, so that a step that saw the generation of the failed
    // list also notices the change.
    ++listGeneration_;
    container_ = oldContainer;
    slots_.swap(oldSlots);
    slotPositions_ = oldPositions;
    current_ = oldCurrent;
    next_ = oldNext;
    pageSize_ = oldPageSize;
    return false;
}

// Looks at as many slots after the page as the page itself has, the same range that PreloadAhead
// fills.
std::vector<int> Document::slotsAhead() {
    const std::lock_guard load(loadLock_);
    std::vector<int> ahead;
    for (int k = 0; k < pageSize_; ++k) {
        const int ring = ringAt(next_ + k);
        const decode::ImageSlot& slot = *slots_[static_cast<size_t>(ring)];
        if (slotPositions_[static_cast<size_t>(ring)] >= 0 && decode::awaitsTextures(slot.state()))
            ahead.push_back(ring);
    }
    return ahead;
}

void Document::PreloadAhead() {
    bool decoded = false;
    // Every way out passes through here, so preloadDone_ is set even when there was nothing to do;
    // onPreloaded is called only if a picture was really decoded.
    const auto finish = [this, &decoded] {
        preloadDone_ = true;
        if (decoded && onPreloaded) onPreloaded();
    };
    if (!list_ || list_->count() == 0 || pageSize_ == 0) return finish();
    // The last slot of the page, around the ring: next_ 0 gives slot 5.
    int position = slotPositions_[static_cast<size_t>(ringAt(next_ - 1))];
    if (position < 0 || position >= list_->count()) return finish();
    for (int k = 0; k < pageSize_; ++k) {
        const int ring = ringAt(next_ + k);
        // The following decodable entry, without wrapping past the end of the list.
        int at = position;
        do {
            ++at;
        } while (at < list_->count() && !FileListSettings::process().decodable(list_->at(at)));
        if (at >= list_->count()) break;
        // The next slot continues from here. With 4 shown last and 5 not decodable, the first slot
        // ahead gets 6 and the second starts looking at 7.
        position = at;
        decode::ImageSlot& slot = *slots_[static_cast<size_t>(ring)];
        const FileListEntry& entry = list_->at(at);
        if (ringHolds(ring, at, entry)) continue;
        if (decode::IsMovieEntry(entry, false)) {
            // Movies are opened when shown, not ahead of time.
            slot.MarkMovieAhead(entry);
            slotPositions_[static_cast<size_t>(ring)] = at;
            continue;
        }
        if (decodeIntoSlot(ring, entry, at))
            decoded = true;
        else
            slotPositions_[static_cast<size_t>(ring)] = -1;
    }
    platform::trace("preloaded");
    finish();
}

int Document::firstShownPosition() const {
    return pageSize_ > 0 ? slotPositions_[static_cast<size_t>(current_)] : unshownPosition();
}

int Document::lastShownPosition() const {
    return pageSize_ > 0 ? slotPositions_[static_cast<size_t>(ringAt(next_ - 1))]
                         : unshownPosition();
}

int Document::unshownPosition() const {
    // An empty name means that no opened file is waiting to be shown.
    if (!list_ || unshownEntry_.name.isEmpty()) return -1;
    return list_->IndexOf(unshownEntry_);
}

QString Document::DocumentTitle(bool fullPath) {
    const std::lock_guard load(loadLock_);
    const std::lock_guard listGuard(listLock_);
    QStringList parts;
    for (int k = 0; k < pageSize_; ++k) {
        const int ring = ringAt(current_ + k);
        const decode::ImageSlot& slot = *slots_[static_cast<size_t>(ring)];
        if (!slot.loaded()) continue;
        const FileListEntry& entry = slot.entry();
        // A page of a document counts among the pages of its own list.
        const bool page = decode::isDocumentPage(entry);
        // The page count is known only when the current list is that of the same document;
        // otherwise 0 is passed.
        const int pages = page && list_ && list_->container().fullPath() == entry.archivePath()
                              ? list_->count()
                              : 0;
        QString part = fullPath ? decode::shownPath(entry, pages) : decode::shownName(entry, pages);
        if (parts.isEmpty() && list_ && !page) {
            const std::vector<int>& viewable = list_->viewableIndexes();
            const int position = slotPositions_[static_cast<size_t>(ring)];
            // The place counts viewable entries only, and the binary search relies on their
            // indexes being in ascending order. With viewable indexes 0, 2 and 5, position 5 reads
            // (3/3). A position not among them gets no place.
            const auto it = std::lower_bound(viewable.begin(), viewable.end(), position);
            if (it != viewable.end() && *it == position)
                part += QStringLiteral(" (%1/%2)")
                            .arg(int(it - viewable.begin()) + 1)
                            .arg(viewable.size());
        }
        const decode::ImageInfo& info = slot.info();
        // A color depth of 0 falls back to the bits per pixel of the decoded pixels.
        const int bits = info.colorDepth ? info.colorDepth : int(slot.pixels().bitsPerPixel);
        part +=
            QStringLiteral(" [%1x%2x%3]").arg(info.shownWidth()).arg(info.shownHeight()).arg(bits);
        parts << part;
    }
    if (!parts.isEmpty()) return parts.join(QStringLiteral("  |  "));
    return list_ ? list_->container().displayPath() : container_.displayPath();
}

}  // namespace tesuvo::filelist
