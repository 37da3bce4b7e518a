// The view's moves through the file list: pages, folders, one image, the parent folder and the
// entry under the file-list cursor, with the end-of-list rule and the "Goto next folder?" dialog.
#include "display/CTesuvoView.h"

#include "display/FileListBoundDialog.h"
#include "platform/IdleSuspension.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <climits>

namespace tesuvo::display {

using platform::NumberSetting;

namespace {

// The wait cursor for a scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Marks a list as being rebuilt for the length of a move, so idle workers leave it alone.
class BuildingMark {
public:
    BuildingMark(filelist::CTesuvoDoc& document)
        : document_(document), list_(document.list()), was_(list_ && list_->isBuilding()) {
        if (list_) list_->setBuilding(true);
    }
    ~BuildingMark() {
        // A move that switched lists has destroyed the old one.
        if (list_ && document_.list() == list_) list_->setBuilding(was_);
    }
    BuildingMark(const BuildingMark&) = delete;
    BuildingMark& operator=(const BuildingMark&) = delete;

private:
    filelist::CTesuvoDoc& document_;
    filelist::FileListUtil* list_;
    bool was_;
};

bool isContainerEntry(const filelist::FileListEntry& entry) {
    if (entry.isFolder()) return true;
    if (entry.isArchiveMember()) return false;
    decode::ExtensionSet archives;
    decode::CollectArchiveExtensions(archives);
    return filelist::isLibraryExtension(entry.ext) || filelist::opensAsArchive(entry, archives);
}

}  // namespace

// Every move holds the document's load lock: the list workers replace the list only while they
// hold it, so the list read here stays in place (re-entrant: the document takes it again).

bool CTesuvoView::MovePage(bool forward, StepKind kind, bool /*mouseTrigger*/) {
    const std::lock_guard load(document_.loadLock());
    {
        const std::lock_guard list(document_.listLock());
        if (!document_.list() && document_.currentSlotHasImage())
            document_.BuildListOfCurrentImage();
    }
    filelist::FileListUtil* list = document_.list();
    if (!list) return false;
    const int remembered = cursor_;
    const int first = document_.firstShownPosition(), last = document_.lastShownPosition();
    if (first >= 0 && last >= 0 && list->count() > 0)
        cursor_ = forward ? list->Step(1, last) : list->Step(-1, first);
    else if (kind == StepKind::Image)
        return false;
    const bool moved = MoveImage(forward, cursor_, false, kind);
    if (!moved) cursor_ = remembered;
    if (cursor_ == -1) cursor_ = 0;
    return moved;
}

bool CTesuvoView::MoveOneImage(bool forward) {
    const std::lock_guard load(document_.loadLock());
    filelist::FileListUtil* list = document_.list();
    const int first = document_.firstShownPosition(), last = document_.lastShownPosition();
    if (!list || first < 0 || last < 0) return false;
    const bool single = document_.pageSize() == 1;
    cursor_ =
        forward ? (single ? list->Step(1, last) : last) : (single ? list->Step(-1, first) : first);
    return MoveImage(forward, cursor_, false, StepKind::Image);
}

CTesuvoView::FolderChoice CTesuvoView::askForNextFolder(bool forward, bool confirmAtOnce,
                                                        filelist::FolderSearchResult& found) {
    filelist::FolderSearchServices services;
    decode::CollectArchiveExtensions(services.archives);
    services.readLibrary = document_.readLibrary;
    const platform::SleepThreadUtil holdIdleWork;
    FileListBoundDialog dialog(*document_.list(), forward, confirmAtOnce, std::move(services),
                               window());
    switch (dialog.run()) {
        case FileListBoundDialog::Result::Go:
            found = dialog.takeFound();
            return FolderChoice::Go;
        case FileListBoundDialog::Result::Repeat:
            return FolderChoice::Repeat;
        default:
            return FolderChoice::Cancel;
    }
}

bool CTesuvoView::switchToFound(bool forward, bool folderCommand,
                                filelist::FolderSearchResult found) {
    int position = found.position;
    if (!forward && folderCommand) {
        // The previous folder by command starts at its first image.
        const std::vector<int>& viewable = found.list->viewableIndexes();
        if (!viewable.empty()) position = viewable.front();
        forward = true;
    }
    const QString path = found.list->at(position).displayPath();
    if (!document_.SwitchToList(forward, std::move(found.list), position)) {
        QMessageBox::warning(window(), QStringLiteral("Tesuvo"), path + platform::loadString(146));
        return false;
    }
    ShowDocumentImages(false);
    cursor_ = document_.firstShownPosition();
    return true;
}

bool CTesuvoView::MoveImage(bool forward, int cursor, bool ignoreEnd, StepKind kind) {
    const std::lock_guard load(document_.loadLock());
    filelist::FileListUtil* list = document_.list();
    if (!list) return false;
    const BuildingMark building(document_);
    const int reference = forward ? document_.firstShownPosition() : document_.lastShownPosition();

    if (!ignoreEnd) {
        int policy = settings_.number(NumberSetting::DefaultReachListEndPolicy);
        if (settings_.number(NumberSetting::NoMoveDirWhenMark) && list->anyMarked()) policy = 2;
        if (kind == StepKind::Slideshow) policy = 1;
        bool wrapped = kind == StepKind::Folder;
        if (kind == StepKind::Folder) policy = 0;
        if (!wrapped && reference >= 0) {
            const int steps = kind == StepKind::Image ? std::max(1, document_.pageSize()) : INT_MAX;
            int at = reference;
            for (int i = 0; i < steps; ++i) {
                const int stepped = list->StepViewable(forward, at);
                if (stepped < 0 || (forward ? stepped <= at : stepped >= at)) {
                    wrapped = true;
                    break;
                }
                at = stepped;
            }
        }
        if (wrapped) {
            if (policy == 2) return false;
            if (policy == 0 || policy == 3) {
                filelist::FolderSearchResult found;
                switch (askForNextFolder(forward, policy == 0, found)) {
                    case FolderChoice::Go:
                        if (!switchToFound(forward, kind == StepKind::Folder, std::move(found)))
                            return false;
                        emit pageChanged();
                        return true;
                    case FolderChoice::Cancel:
                        return true;
                    case FolderChoice::Repeat:
                        break;
                }
            }
        }
    }
    if (cursor < 0) return false;

    bool shown = false;
    {
        const WaitCursor wait;
        try {
            shown = document_.ShowFrom(forward, cursor, ignoreEnd);
        } catch (const std::exception&) {
            QMessageBox::warning(window(), QStringLiteral("Tesuvo"),
                                 document_.containerPath() + platform::loadString(146));
            return false;
        }
    }
    if (!shown) return false;  // the old page stays
    cursor_ = document_.firstShownPosition();
    ShowDocumentImages(false);
    return true;
}

void CTesuvoView::GotoParent() {
    const std::lock_guard load(document_.loadLock());
    const filelist::FileListUtil* list = document_.list();
    const filelist::FileListEntry left = list ? list->container() : document_.container();
    QString path = left.fullPath();
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    if (path.isEmpty() || path == u"/") return;
    const QString parent = QFileInfo(path).absolutePath();
    if (parent == path) return;
    {
        const WaitCursor wait;
        if (!document_.OpenPath(parent)) return;
    }
    if (const filelist::FileListUtil* opened = document_.list()) cursor_ = opened->IndexOf(left);
    update();
}

void CTesuvoView::OpenAtCursor(bool /*mouseTrigger*/, bool filesOnly) {
    const std::lock_guard load(document_.loadLock());
    filelist::FileListUtil* list = document_.list();
    if (!list || cursor_ < 0 || cursor_ >= list->count()) return;
    const filelist::FileListEntry entry = list->at(cursor_);
    if (isContainerEntry(entry)) {
        if (filesOnly) return;
        const WaitCursor wait;
        document_.OpenPath(entry.fullPath());
        update();
        return;
    }
    // Shown without a slide transition, whatever the transition settings.
    MoveImage(true, cursor_, true, StepKind::Image);
    update();
}

}  // namespace tesuvo::display

namespace tesuvo::display {

void CTesuvoView::SetTwinMode(bool on) {
    settings_.setNumber(NumberSetting::DisplayImageCount, on ? 2 : 1);
    document_.setImagesPerPage(on ? 2 : 1);
    showPageAgain();
    PrepareFrame();
    ApplyFit(kFit, settings_.number(NumberSetting::PreserveDirWithFitAlways));
    update();
}

void CTesuvoView::MoveFileListCursor(int delta) {
    const std::lock_guard list(document_.listLock());
    const filelist::FileListUtil* current = document_.list();
    if (!current || current->count() == 0) return;
    const int from = cursor_ < 0 ? 0 : cursor_;
    cursor_ = std::clamp(from + delta, 0, current->count() - 1);
    update();
}

void CTesuvoView::SortFileList(int ordering, bool makeDefault) {
    document_.SortList(ordering, makeDefault, cursor_);
    emit pageChanged();
    update();
}

void CTesuvoView::ReloadFileList() {
    document_.ReloadList(cursor_);
    update();
}

void CTesuvoView::SetOneImageWhenWide(bool on) {
    store_.write(NumberSetting::ShowOneImageWhenWgtH, on);
    document_.setOneImageWhenWide(on);
    if (document_.imagesPerPage() == 2) showPageAgain();
}

void CTesuvoView::showPageAgain() {
    const int first = document_.firstShownPosition();
    if (first < 0) return;
    try {
        if (document_.ShowFrom(true, first, true)) ShowDocumentImages(false);
    } catch (const std::exception&) {
        // the list cannot be made: the page stays as it is
    }
}

}  // namespace tesuvo::display
