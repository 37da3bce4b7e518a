#pragma once

#include "decode/ImageSlot.h"
#include "filelist/DocumentPrefetch.h"
#include "filelist/EarlyDecode.h"
#include "filelist/FileList.h"
#include "filelist/FullDecode.h"
#include "filelist/History.h"
#include "filelist/LibraryToEdit.h"
#include "filelist/MarkedFiles.h"
#include "filelist/ThumbnailPanelState.h"
#include "platform/FileListEntry.h"
#include "platform/SettingsStore.h"

#include <QFileInfo>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tesuvo::filelist {

// The document: what is open (a folder, an archive, a library or a single image), its file list,
// and the ring of six image slots with the list positions of their entries.
//
// Threads: the GUI thread opens, sorts and reloads; the list worker builds the list of a single
// image's folder; a path given before the display exists is decoded early on a thread of its
// own; a picture decoded smaller for the view is decoded in full on the full-decode worker; with
// documents rendered ahead, Ghostscript lists documents and renders their pages on the prefetch
// thread, never on the GUI thread.
// Locks, always in this order: loadLock (guards the ring of slots), then listLock (guards the
// pointer to the current list); list rebuilds also take GlobalListLock. boundLock guards the view
// bound and is taken alone.
class Document {
public:
    static constexpr int kSlotCount = 6;

    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Opens a path: a folder is always listed anew; an archive that is the current list is kept;
    // a library is read; any other file is decoded into the first slot (one image per page) or
    // listed with its folder at once (two images per page). With `show` clear only the list is
    // made. Before the display is ready the path is remembered and opened by SetDisplayReady.
    // A failure (a missing path, an error raised while listing) is reported once, through onError,
    // as the path followed by string 146; callers only look at the result.
    // With documents rendered ahead, a document that is not the current list is listed (and its
    // first page rendered) on the prefetch thread: OpenPath then answers true at once and opens
    // it when that is done, unless another open or move came first.
    bool OpenPath(const QString& path, bool show = true);
    // GUI thread. Documents are listed and their pages rendered on the prefetch thread before
    // the GUI thread opens or shows them (the viewer); without it (tools, tests) everything
    // happens in the call.
    void setRendersDocumentsAhead(bool on) { rendersAhead_ = on; }
    // When the page from `position` of `list` (the current list or one about to become it) needs
    // document pages that neither a slot nor the document cache holds: renders them on the
    // prefetch thread, runs `then` on the GUI thread afterwards, and answers true. Takes the
    // load and list locks.
    bool renderPagesFirst(const FileList& list, bool forward, int position,
                          std::function<void()> then);
    // Continuations asked for so far will not run (their page is no longer wanted).
    void dropDeferredWork() { prefetch_.drop(); }
    // The prefetch thread has work waiting or running.
    bool prefetchBusy() const { return prefetch_.busy(); }
    void SetDisplayReady();
    bool isDisplayReady() const { return displayReady_; }

    // A new list for a folder or an archive; on success it replaces the current one.
    bool CreateFolderList(const QString& folder);
    bool CreateArchiveList(const QString& path);
    // The list worker's job: the folder list of the image in the current slot. The caller holds
    // loadLock and listLock.
    void BuildListOfCurrentImage();

    // Opens the container again; `cursor` (a list position or -1) follows its entry.
    void ReloadList(int& cursor);
    // Orders the list again; the cursor and the slots stay on their entries. With makeDefault the
    // ordering is stored as SortAlgorithm at once.
    void SortList(int ordering, bool makeDefault, int& cursor);

    // Fills the page that starts (forward) or ends (backward) at a list position (-1: the
    // current image's), reusing slots that already hold its entries and skipping entries that do
    // not decode; a twin page shrinks to one image at the end of the list, around a movie, and
    // with one-image-when-wide for a landscape image. False (the old page stays) when nothing
    // could be shown. Raises FileListError when the folder of a single image cannot be listed.
    bool ShowFrom(bool forward, int position, bool stopAtStart);
    // Makes a list found by the folder search current and shows from a position in it.
    bool SwitchToList(bool forward, std::unique_ptr<FileList> list, int position);
    // The pre-load worker's job: decodes the page after the one on screen into the following
    // slots (no wrap past the end of the list). The caller holds loadLock.
    void PreloadAhead();
    // The window caption: the images of the page with their place and size, or the container.
    QString DocumentTitle(bool fullPath);

    // The list positions of the first and last image on screen; with nothing on screen, the
    // place of the file that was opened and could not be shown (its moves start there); -1 when
    // neither.
    int firstShownPosition() const;
    int lastShownPosition() const;
    int pageSize() const { return pageSize_; }
    // Why the last open shows nothing ("zero.jpg cannot be shown: the file is empty"); empty
    // once a page is on screen. Load lock.
    const QString& notice() const { return notice_; }
    bool lastMoveForward() const { return lastForward_; }
    // Twin pages hold a single landscape image (ShowOneImageWhenWgtH).
    void setOneImageWhenWide(bool on) { oneImageWhenWide_ = on; }
    bool oneImageWhenWide() const { return oneImageWhenWide_; }

    // What is open: kind, folder, name (an archive's or library's file name; a folder's own
    // name). For a single image this is its folder.
    const FileListEntry& container() const { return container_; }
    // The path of the container: a folder with "/", or the archive or library file.
    QString containerPath() const;
    // The path given to the last open.
    const QString& openedPath() const { return openedPath_; }

    std::recursive_mutex& loadLock() { return loadLock_; }
    std::recursive_mutex& listLock() { return listLock_; }
    FileList* list() { return list_.get(); }
    // What the thumbnail panel asks of the thumbnail worker.
    ThumbnailPanelState& thumbnailPanel() { return thumbnailPanel_; }
    // Changes whenever the current list is replaced or ordered again, so that a step that let go
    // of the locks can tell whether the list it looked at is still the one shown.
    uint64_t listGeneration() const { return listGeneration_; }

    decode::ImageSlot& slot(int ringIndex) { return *slots_[static_cast<size_t>(ringIndex)]; }
    int slotPosition(int ringIndex) const { return slotPositions_[static_cast<size_t>(ringIndex)]; }
    int currentSlot() const { return current_; }
    int nextSlot() const { return next_; }
    bool currentSlotHasImage() const { return slots_[static_cast<size_t>(current_)]->loaded(); }
    bool preloadDone() const { return preloadDone_; }
    // The ring indexes of the page shown now, in page order: from the current slot up to the next
    // one, those that hold an image.
    std::vector<int> displayedSlots();
    // Decodes a slot's entry again (its pixels were given to textures that are gone).
    bool RedecodeSlot(int ringIndex);
    int imagesPerPage() const { return imagesPerPage_; }
    void setImagesPerPage(int count) {
        using namespace platform::choice::DisplayImageCount;
        imagesPerPage_ = count == Twin ? Twin : Single;
    }

    // The library to edit (separate from a library browsed as the current list).
    LibraryToEdit& libraryToEdit() { return libraryToEdit_; }
    bool isLibraryModified() const { return libraryToEdit_.modified(); }
    QString libraryPath() const { return libraryToEdit_.path(); }
    bool saveLibrary() { return libraryToEdit_.SaveLibrary(); }

    // The image and folder histories: every image that lands on the page is recorded, under the
    // load lock. Lengths from HistoryCount and History2Count.
    History& history() { return history_; }
    void setHistoryLengths(int images, int folders) {
        historyImages_ = images;
        historyFolders_ = folders;
    }
    void LoadHistories(const QString& folder) {
        const std::lock_guard load(loadLock_);
        history_.Load(folder);
    }
    bool SaveHistories(const QString& folder) {
        const std::lock_guard load(loadLock_);
        return history_.Save(folder);
    }
    // Opens history position n: the folder or archive of its entry is listed and the page shown
    // from the entry. An entry that cannot be shown any more leaves the history. False when
    // nothing was shown.
    bool OpenHistoryEntry(History::Which which, int position);

    // Marks (list lock taken here): the entries at these list positions change their mark. False
    // without a list.
    bool ToggleMarks(const std::vector<int>& positions);
    // The list positions of the images on screen, in display order.
    std::vector<int> shownPositions();
    // Moves the marked files of the list to the trash and takes them out of the list; the
    // cursor goes to the first entry from it on that stays (-1 when none).
    struct TrashResult {
        bool haveList = false;
        int refusedInArchive = 0;  // marked folders and archive members, left alone
        QStringList notTrashed;    // files the trash refused: they stay listed and marked
        int trashed = 0;
        int cursor = -1;
    };
    TrashResult TrashMarked(int cursor, const TrashFunction& trash);
    // Moves these files (chosen in the file menu) to the trash the same way; the cursor goes to
    // the first entry from `cursor` on that is not among them.
    TrashResult TrashFiles(const QStringList& paths, int cursor, const TrashFunction& trash);

    // Where SortAlgorithm is written; none in tests that do not care.
    void setSettingsStore(platform::SettingsStore* store) { store_ = store; }

    // Reads a library file into a list; false when it cannot. `FileList::Load` unless set.
    std::function<bool(const QString& path, FileList& list)> readLibrary;
    // Called after every successful open with the path; after every change of what is shown; and
    // with a message for the user when opening failed.
    std::function<void(const QString&)> onOpened;
    std::function<void()> onShown;
    std::function<void(const QString&)> onError;
    // Called on the pre-load worker's thread when it has decoded slots ahead of the page.
    std::function<void()> onPreloaded;
    // Called when the folder of a single opened image has been listed (on the list worker's
    // thread, or on the GUI thread when a move needed the list at once): the caption's place in
    // the list can be shown now.
    std::function<void()> onListed;

    // A view has a new page to draw and has not yet put it on screen; the pre-loader waits for it.
    // Any thread.
    void setPageAwaitingScreen(bool awaiting) { pageAwaitingScreen_ = awaiting; }
    bool pageAwaitingScreen() const { return pageAwaitingScreen_; }

    // The ring indexes after the page that hold decoded pixels not yet made into textures.
    std::vector<int> slotsAhead();

    // What the view will make of the pictures it shows; decodes into the ring use it to decode
    // no more pixels than the screen shows (decode::ViewBound). Any thread.
    void setViewBound(const decode::ViewBound& bound);
    decode::ViewBound viewBound() const;
    // The view needs more of a slot's picture than was decoded for it: decodes its entry in full
    // on the full-decode worker and lets the slot take the result if it still holds that entry.
    // A request while a full decode runs is dropped (the view asks again at a later frame). False
    // when the document was busy and nothing was looked at: ask again shortly.
    // A vector picture is rendered again at `magnification` (screen pixels per picture pixel)
    // when that is more than it was rendered at.
    bool RequestFullDecode(int ringIndex, double magnification = 1);
    // Called on the full-decode worker's thread when a slot took a full picture.
    std::function<void(int ringIndex)> onFullDecoded;

private:
    // A document listed on the prefetch thread, waiting for the GUI thread to install it.
    struct DocumentListing {
        QString path;
        std::unique_ptr<FileList> list;
        QString error;  // what listing raised
    };
    // A ring slot holds this entry, at this list position, decoded.
    bool ringHolds(int ring, int position, const FileListEntry& entry) const;
    // A document opened on the GUI thread: listed on the prefetch thread first (see OpenPath),
    // then opened and `then` run. True when the open was put off.
    bool openDocumentLater(const QString& path, bool show, std::function<void()> then);
    // The current list is that of this archive, document or library file (an absolute path).
    bool listsFile(const QString& path);
    bool openPathUnguarded(const QString& path, bool show);
    void resetRing();
    void refindSlotPositions();
    // Trashes what the plan names and takes it out of the list. The caller holds both locks.
    TrashResult carryOutTrash(const TrashPlan& plan, const TrashFunction& trash);
    bool decodeIntoSlot(int ringIndex, const FileListEntry& entry, int position);
    // Starts decoding a path given before the display exists, when opening it will decode it.
    void startEarlyDecode(const QFileInfo& info);
    // The full-decode worker's job.
    void decodeSlotInFull(int ringIndex, const FileListEntry& entry, double vectorScale);
    bool fillSlot(int ring, int& position, bool forward);
    // An opened file (a picture, an archive, a library) that shows nothing: its folder is
    // listed with the file in its place, and the reason waits for the view. Both locks held.
    void showNothingFor(const FileListEntry& entry, const QString& reason);
    // An opened container that lists nothing that can be shown: the reason waits for the view.
    void showEmptyContainer();
    static QString whyNotShown(const FileListEntry& entry, const decode::ImageSlot& slot);
    static QString whyArchiveShowsNothing(const QString& ext);
    // The list position of the file that was opened and showed nothing; -1 when none.
    int unshownPosition() const;
    // The images of the page into the histories (load lock held).
    void recordShownInHistory();
    int ringAt(int offset) const { return ((offset % kSlotCount) + kSlotCount) % kSlotCount; }
    static decode::ExtensionSet archiveExtensions();

    std::recursive_mutex loadLock_;
    std::recursive_mutex listLock_;
    std::unique_ptr<FileList> list_;
    ThumbnailPanelState thumbnailPanel_;
    LibraryToEdit libraryToEdit_;
    History history_;  // load lock
    int historyImages_ = 20, historyFolders_ = 20;
    std::atomic<uint64_t> listGeneration_{0};
    FileListEntry container_;
    QString openedPath_;
    std::array<std::unique_ptr<decode::ImageSlot>, kSlotCount> slots_;
    std::array<int, kSlotCount> slotPositions_{};
    int current_ = 0;
    int next_ = 0;
    int pageSize_ = 0;
    FileListEntry unshownEntry_;  // the file opened that showed nothing (load lock)
    QString notice_;              // why nothing shows (load lock)
    int imagesPerPage_ = 1;
    bool lastForward_ = true;
    bool oneImageWhenWide_ = false;
    std::atomic<bool> preloadDone_{false};
    std::atomic<bool> pageAwaitingScreen_{false};
    bool displayReady_ = false;
    bool rendersAhead_ = false;
    std::shared_ptr<DocumentListing> adopted_;  // the listing being installed (GUI thread)
    QString pendingPath_;
    bool pendingShow_ = true;
    std::unique_ptr<EarlyDecode> early_;  // the pending path's picture, decoding (load lock)
    mutable std::mutex boundLock_;
    decode::ViewBound viewBound_;  // guarded by boundLock_
    FullDecode fullDecode_;
    platform::SettingsStore* store_ = nullptr;
    // Last among the members: destroyed first, so that no continuation outlives the rest.
    DocumentPrefetch prefetch_;
};

}  // namespace tesuvo::filelist
