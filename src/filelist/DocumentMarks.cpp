// The document's side of the marks: toggling them, and moving the marked files to the trash.
#include "filelist/Document.h"

#include <mutex>

namespace tesuvo::filelist {

// Toggles marks and moves files to the trash while keeping the list, the ring of slots and the
// cursor in step. Both trash methods take the load lock before the list lock, turn their request
// into a plan, and pass it to carryOutTrash, which moves the files and rewrites the list. Without
// a list they return a default result, whose haveList is false.
bool Document::ToggleMarks(const std::vector<int>& positions) {
    const std::lock_guard listGuard(listLock_);
    if (!list_) return false;
    toggleMarks(*list_, positions);
    return true;
}

std::vector<int> Document::shownPositions() {
    const std::lock_guard load(loadLock_);
    std::vector<int> positions;
    for (int ring : displayedSlots())
        if (slotPosition(ring) >= 0) positions.push_back(slotPosition(ring));
    return positions;
}

Document::TrashResult Document::TrashMarked(int cursor, const TrashFunction& trash) {
    const std::lock_guard load(loadLock_);
    const std::lock_guard listGuard(listLock_);
    if (!list_) return {};
    return carryOutTrash(planTrash(*list_, cursor), trash);
}

Document::TrashResult Document::TrashFiles(const QStringList& paths, int cursor,
                                           const TrashFunction& trash) {
    const std::lock_guard load(loadLock_);
    const std::lock_guard listGuard(listLock_);
    if (!list_) return {};
    return carryOutTrash(planTrashOf(*list_, paths, cursor), trash);
}

Document::TrashResult Document::carryOutTrash(const TrashPlan& plan, const TrashFunction& trash) {
    TrashResult result;
    result.haveList = true;
    result.refusedInArchive = plan.refused;
    // The entry is copied before anything is removed: its position shifts when earlier entries
    // leave the list, but the entry itself can still be found afterwards.
    std::optional<FileListEntry> stay;
    if (plan.stayPosition >= 0) stay = list_->at(plan.stayPosition);
    result.cursor = plan.stayPosition;
    if (plan.paths.isEmpty()) return result;

    // Idle workers keep away from the list while it is rewritten.
    list_->setBuilding(true);
    {
        const std::lock_guard global(GlobalListLock());
        result.notTrashed = moveToTrash(plan.paths, trash);
        QStringList trashed = plan.paths;
        // Refused files stay in the list, so they come off the removal set. With five paths and
        // two refused, three are removed and counted.
        for (const QString& refused : result.notTrashed) trashed.removeOne(refused);
        result.trashed = int(trashed.size());
        result.cursor = removeTrashed(*list_, trashed, stay);
        // The new generation tells steps that let go of the locks that the positions they remember
        // may now name other entries.
        ++listGeneration_;
        refindSlotPositions();
    }
    list_->setBuilding(false);
    return result;
}

}  // namespace tesuvo::filelist
