#include "filelist/Navigator.h"

#include "filelist/FileListPaging.h"

#include "platform/StringTable.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <mutex>
#include <optional>

namespace tesuvo::filelist {

using platform::NumberSetting;
namespace EndPolicy = platform::choice::DefaultReachListEndPolicy;
namespace SlideshowEnd = platform::choice::AutoSlideShowEndListPolicy;

namespace {

// Marks the current list as being rebuilt for the length of a move, so idle workers leave it
// alone. Made and destroyed with the load lock held.
class BuildingMark {
public:
    explicit BuildingMark(Document& document)
        : document_(document),
          list_(document.list()),
          generation_(document.listGeneration()),
          was_(list_ && list_->isBuilding()) {
        if (list_) list_->setBuilding(true);
    }
    ~BuildingMark() {
        // A move that switched lists has destroyed the old one.
        if (list_ && document_.listGeneration() == generation_) list_->setBuilding(was_);
    }
    BuildingMark(const BuildingMark&) = delete;
    BuildingMark& operator=(const BuildingMark&) = delete;

private:
    Document& document_;
    FileList* list_;
    uint64_t generation_;
    bool was_;
};

// Lets go of a held lock for a scope and takes it again at its end.
class Unlocked {
public:
    explicit Unlocked(std::unique_lock<std::recursive_mutex>& lock) : lock_(lock) {
        lock_.unlock();
    }
    ~Unlocked() { lock_.lock(); }
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;

private:
    std::unique_lock<std::recursive_mutex>& lock_;
};

class Busy {
public:
    explicit Busy(NavigatorUi& ui) : ui_(ui) { ui_.setBusy(true); }
    ~Busy() { ui_.setBusy(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    NavigatorUi& ui_;
};

// What the page and list looked like when the user was asked; the answer applies only to them.
struct PageStamp {
    uint64_t generation;
    int first, last;
    bool operator==(const PageStamp&) const = default;
};

PageStamp stampOf(const Document& document) {
    return {document.listGeneration(), document.firstShownPosition(), document.lastShownPosition()};
}

bool isContainerEntry(const FileListEntry& entry) {
    if (entry.isFolder()) return true;
    if (entry.isArchiveMember()) return false;
    decode::ExtensionSet archives;
    decode::CollectArchiveExtensions(archives);
    return isLibraryExtension(entry.ext) || opensAsArchive(entry, archives);
}

}  // namespace

// The result of the locked part of a move, acted on once the locks are gone.
struct Navigator::Outcome {
    bool moved = false;
    bool newPage = false;
    QString message;
    PageChange change;
};

Navigator::Navigator(Document& document, const platform::SettingsSnapshot& settings,
                     NavigatorUi& ui)
    : document_(document), settings_(settings), ui_(ui) {}

bool Navigator::finish(const Outcome& outcome) {
    if (!outcome.message.isEmpty()) ui_.showMessage(outcome.message);
    if (outcome.newPage) ui_.pageChanged(outcome.change);
    return outcome.moved;
}

bool Navigator::MovePage(bool forward, StepKind kind, bool mouseTrigger) {
    const int remembered = cursor_;
    ui_.raisePanels(true);
    {
        const std::lock_guard load(document_.loadLock());
        {
            const std::lock_guard list(document_.listLock());
            if (!document_.list() && document_.currentSlotHasImage())
                document_.BuildListOfCurrentImage();
        }
        const FileList* list = document_.list();
        if (!list) return false;
        const int first = document_.firstShownPosition(), last = document_.lastShownPosition();
        if (first >= 0 && last >= 0 && list->count() > 0)
            cursor_ = forward ? list->Step(1, last) : list->Step(-1, first);
        else if (kind == StepKind::Image)
            return false;
    }
    ui_.hidePanelsForStep(mouseTrigger);
    const bool moved = MoveImage(forward, cursor_, false, kind);
    if (!moved) cursor_ = remembered;
    if (cursor_ == -1) cursor_ = 0;
    return moved;
}

bool Navigator::MoveOneImage(bool forward) {
    {
        const std::lock_guard load(document_.loadLock());
        const FileList* list = document_.list();
        const int first = document_.firstShownPosition(), last = document_.lastShownPosition();
        if (!list || first < 0 || last < 0) return false;
        const bool single = document_.pageSize() == 1;
        cursor_ = forward ? (single ? list->Step(1, last) : last)
                          : (single ? list->Step(-1, first) : first);
    }
    return MoveImage(forward, cursor_, false, StepKind::Image);
}

bool Navigator::SlideshowStep() {
    int next = -1;
    {
        const std::lock_guard load(document_.loadLock());
        const FileList* list = document_.list();
        const int last = document_.lastShownPosition();
        if (!list || list->count() == 0 || last < 0 || last >= list->count()) return true;
        next = list->Step(1, last);
        while (next != 0 && !FileListSettings::process().decodable(list->at(next)))
            next = list->Step(1, next);
    }
    if (next == 0 &&
        settings_.number(NumberSetting::AutoSlideShowEndListPolicy) == SlideshowEnd::EndSlideshow)
        return false;
    MoveImage(true, next, false, StepKind::Slideshow);
    return true;
}

Navigator::EndRule Navigator::endRule(const FileList& list, bool forward, int reference,
                                      StepKind kind) const {
    if (kind == StepKind::Folder) return EndRule::ConfirmFolder;
    int policy = settings_.number(NumberSetting::DefaultReachListEndPolicy);
    if (settings_.flag(NumberSetting::NoMoveDirWhenMark) && list.anyMarked())
        policy = EndPolicy::Stay;
    if (kind == StepKind::Slideshow) policy = EndPolicy::Repeat;
    if (reference < 0) return EndRule::GoOn;
    // The move wraps when the walk from the reference image comes back to a position not beyond
    // it: within a page for a page step, anywhere for the slideshow.
    const int steps = kind == StepKind::Image ? std::max(1, document_.pageSize()) : INT_MAX;
    bool wrapped = false;
    for (int i = 0, at = reference; i < steps; ++i) {
        const int stepped = list.StepViewable(forward, at);
        if (stepped < 0 || (forward ? stepped <= at : stepped >= at)) {
            wrapped = true;
            break;
        }
        at = stepped;
    }
    if (!wrapped) return EndRule::GoOn;
    switch (policy) {
        case EndPolicy::Stay:
            return EndRule::Stop;
        case EndPolicy::NextFolder:
            return EndRule::ConfirmFolder;
        case EndPolicy::Ask:
            return EndRule::AskFolder;
        default:
            return EndRule::GoOn;  // repeat: the caller's cursor has wrapped already
    }
}

bool Navigator::MoveImage(bool forward, int cursor, bool ignoreEnd, StepKind kind) {
    return finish(moveLocked(forward, cursor, ignoreEnd, kind));
}

Navigator::Outcome Navigator::moveLocked(bool forward, int cursor, bool ignoreEnd, StepKind kind) {
    std::unique_lock load(document_.loadLock());
    const FileList* list = document_.list();
    if (!list) return {};
    const BuildingMark building(document_);
    const int reference = forward ? document_.firstShownPosition() : document_.lastShownPosition();
    // The library options of the image left: its sound and its transition.
    PageChange change;
    change.forward = forward;
    std::optional<FileListEntry> left;
    if (reference >= 0 && reference < list->count()) left = list->at(reference);
    if (left && left->useEffect) {
        change.entryHasEffect = true;
        change.entryEffect = left->effect;
    }
    if (!ignoreEnd) {
        const EndRule rule = endRule(*list, forward, reference, kind);
        if (rule == EndRule::Stop) return {};
        if (rule == EndRule::AskFolder || rule == EndRule::ConfirmFolder) {
            // No dialog runs with a document lock held: its event loop draws, and a frame takes
            // the load lock. The search reads a copy of the list.
            const PageStamp asked = stampOf(document_);
            const std::unique_ptr<FileList> copy = list->CopyEntries();
            FolderAnswer answer;
            {
                const Unlocked unlocked(load);
                answer = ui_.askNextFolder(*copy, forward, rule == EndRule::ConfirmFolder);
            }
            // Another list or page came meanwhile (a path handed over by a second start, say):
            // the answer was about a page no longer shown.
            if (!(stampOf(document_) == asked)) return {};
            switch (answer.choice) {
                case FolderAnswer::Choice::Go:
                    return switchToFound(forward, kind == StepKind::Folder,
                                         std::move(answer.found));
                case FolderAnswer::Choice::Cancel:
                    return {true, false, {}, {}};
                case FolderAnswer::Choice::Repeat:
                    break;
            }
        }
    }
    if (cursor < 0) return {};
    playSlideSound(left ? &*left : nullptr);
    change.transition = !transitionsOff_;
    return showFrom(forward, cursor, ignoreEnd, change);
}

void Navigator::playSlideSound(const FileListEntry* reference) {
    const QString path = reference && reference->useSound
                             ? reference->sound
                             : settings_.string(platform::StringSetting::SlideSEWaveFilePath);
    if (!path.isEmpty()) ui_.playSound(path);
}

Navigator::Outcome Navigator::switchToFound(bool forward, bool folderCommand,
                                            FolderSearchResult found) {
    if (!found.list || found.position < 0 || found.position >= found.list->count()) return {};
    int position = found.position;
    if (!forward && folderCommand) {
        // The previous folder by command starts at its first image.
        const std::vector<int>& viewable = found.list->viewableIndexes();
        if (!viewable.empty()) position = viewable.front();
        forward = true;
    }
    // A document's pages are rendered on the prefetch thread first; the switch follows then.
    auto list = std::make_shared<std::unique_ptr<FileList>>(std::move(found.list));
    const auto later = [this, forward, list, position] {
        Outcome outcome;
        {
            const std::lock_guard load(document_.loadLock());
            outcome = switchNow(forward, std::move(*list), position);
        }
        finish(outcome);
    };
    if (document_.renderPagesFirst(**list, forward, position, later)) return {true, false, {}, {}};
    return switchNow(forward, std::move(*list), position);
}

Navigator::Outcome Navigator::switchNow(bool forward, std::unique_ptr<FileList> list,
                                        int position) {
    if (!list) return {};
    const QString path = list->at(position).displayPath();
    if (!document_.SwitchToList(forward, std::move(list), position))
        return {false, false, path + platform::loadString(146), {}};
    cursor_ = document_.firstShownPosition();
    return {true, true, {}, {}};
}

Navigator::Outcome Navigator::showFrom(bool forward, int cursor, bool ignoreEnd,
                                       const PageChange& change) {
    // Pages of a document that need Ghostscript are rendered on the prefetch thread first: the
    // move counts as made, and the page changes once they are ready (unless another move or open
    // came first).
    const auto later = [this, forward, cursor, ignoreEnd, change] {
        Outcome outcome;
        {
            const std::lock_guard load(document_.loadLock());
            const BuildingMark building(document_);
            outcome = showFrom(forward, cursor, ignoreEnd, change);
        }
        finish(outcome);
    };
    if (const FileList* list = document_.list();
        list && document_.renderPagesFirst(*list, forward, cursor, later))
        return {true, false, {}, change};
    bool shown = false;
    try {
        const Busy busy(ui_);
        shown = document_.ShowFrom(forward, cursor, ignoreEnd);
    } catch (const std::exception&) {
        return {false, false, document_.containerPath() + platform::loadString(146), {}};
    }
    if (!shown) return {};  // the old page stays
    cursor_ = document_.firstShownPosition();
    return {true, true, {}, change};
}

void Navigator::GotoParent() {
    ui_.raisePanels(false);
    FileListEntry left;
    {
        const std::lock_guard load(document_.loadLock());
        const FileList* list = document_.list();
        left = list ? list->container() : document_.container();
    }
    QString path = left.fullPath();
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    if (path.isEmpty() || path == u"/") return;
    const QString parent = QFileInfo(path).absolutePath();
    if (parent == path) return;
    {
        const Busy busy(ui_);
        if (!document_.OpenPath(parent)) return;
    }
    {
        const std::lock_guard load(document_.loadLock());
        if (const FileList* opened = document_.list()) cursor_ = opened->IndexOf(left);
    }
    ui_.redraw();
}

void Navigator::OpenAtCursor(bool mouseTrigger, bool filesOnly) {
    ui_.raisePanels(false);
    FileListEntry entry;
    {
        const std::lock_guard load(document_.loadLock());
        const FileList* list = document_.list();
        if (!list || cursor_ < 0 || cursor_ >= list->count()) return;
        entry = list->at(cursor_);
    }
    if (isContainerEntry(entry)) {
        if (filesOnly) return;
        {
            const Busy busy(ui_);
            document_.OpenPath(entry.fullPath());
        }
        ui_.redraw();
        return;
    }
    // Shown without a slide transition, whatever the transition settings.
    const int level = ui_.hidePanelsForStep(mouseTrigger);
    transitionsOff_ = true;
    const bool moved = MoveImage(true, cursor_, true, StepKind::Image);
    transitionsOff_ = false;
    if (!moved) ui_.restorePanels(level);
    ui_.redraw();
}

void Navigator::MoveCursor(int delta) {
    {
        const std::lock_guard list(document_.listLock());
        const FileList* current = document_.list();
        if (!current || current->count() == 0) return;
        setCursor(cursorTarget(cursor_, delta, current->count()), true);
    }
    ui_.redraw();
}

void Navigator::setCursor(int position, bool keepRow) {
    const CursorPlace place = placeCursor({cursor_, cursorRow_}, position, keepRow, rowsPerPage());
    // -1 (no cursor) stays possible for the moves that set it without keeping the row.
    cursor_ = keepRow ? place.index : position;
    cursorRow_ = place.row;
}

bool Navigator::placeCursorOnShownPage() {
    if (cursor_ >= 0) return false;  // a step or a click placed it meanwhile
    int shown = -1;
    {
        const std::lock_guard load(document_.loadLock());
        shown = document_.firstShownPosition();
    }
    if (shown < 0) return false;
    setCursor(shown);
    return true;
}

int Navigator::rowsPerPage() const {
    return std::clamp(settings_.number(platform::NumberSetting::FileListColumn), 1, 200);
}

}  // namespace tesuvo::filelist
