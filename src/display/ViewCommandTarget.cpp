#include "display/ViewCommandTarget.h"

#include "commands/CommandExecutor.h"
#include "commands/MenuCommands.h"
#include "display/CTesuvoView.h"

#include <QCursor>

#include <algorithm>

namespace tesuvo::display {

using platform::NumberSetting;
namespace menu = commands::menu;

bool ViewCommandTarget::effectFlag() const {
    return view_.settings().number(NumberSetting::EnableEffect) != 0;
}

void ViewCommandTarget::fit(int mode, bool preserve) {
    view_.ApplyFit(mode, preserve, effectFlag());
}

bool ViewCommandTarget::condition(int id, const commands::ExecutionContext&) {
    filelist::CTesuvoDoc& document = view_.document();
    switch (id) {
        case 15003: {
            const std::lock_guard list(document.listLock());
            return document.list() && document.list()->anyMarked();
        }
        case 15005:
            return view_.window()->isFullScreen();
        case 15006:
            return document.imagesPerPage() == 2;
        case 15007:
            return effectFlag();
        case 15014:
        case 15016: {
            const std::lock_guard list(document.listLock());
            const filelist::FileListUtil* current = document.list();
            const int cursor = view_.fileListCursor();
            if (!current || cursor < 0 || cursor >= current->count()) return false;
            const filelist::FileListEntry& entry = current->at(cursor);
            return id == 15014 ? entry.isFolder() : entry.isArchiveMember();
        }
        default:
            return false;  // panels, slideshow and movies are not there yet
    }
}

void ViewCommandTarget::perform(int id, const commands::Operands& operands,
                                const commands::ExecutionContext& context) {
    // A command after one that started an animation runs when the animation has ended.
    if (view_.deferWhileBusy([this, id, operands, context] { perform(id, operands, context); }))
        return;
    using Step = CTesuvoView::StepKind;
    const int value = operands.first;
    switch (id) {
        case 21:
            return view_.requestFrameCommand(menu::kFileOpen, 0);
        case 53:
            return view_.requestFrameCommand(menu::kOpenFolder, 0);
        case 20:
            return view_.requestFrameCommand(menu::kExit, 0);
        case 55:
            return view_.requestFrameCommand(menu::kMinimize, 0);
        case 10016:
            if (commands::modeToggles(value, view_.window()->isFullScreen()))
                view_.requestFrameCommand(menu::kFullScreen, 0);
            return;
        case 10012:
            return view_.requestFrameCommand(menu::kAutoHideMenu, value);
        case 1:
        case 2:
            view_.MovePage(id == 1, Step::Image, context.mouseTrigger);
            return;
        case 3:
        case 4:
            view_.MoveOneImage(id == 3);
            return;
        case 5:
        case 6:
            view_.MovePage(id == 5, Step::Folder, context.mouseTrigger);
            return;
        case 7:
            return view_.GotoParent();
        case 10008:
            return view_.OpenAtCursor(false, value != 0);
        case 10003:
            return view_.MoveFileListCursor(value);
        case 20006:
            return view_.SortFileList(commands::mapSortMethod(value), operands.second != 0);
        case 56:
            return view_.ReloadFileList();
        case 10:
            return view_.TogglePerspective();
        case 17:
            return view_.SwapLeftRight(effectFlag());
        case 10014:
            if (commands::modeToggles(value, view_.document().imagesPerPage() == 2))
                view_.SetTwinMode(view_.document().imagesPerPage() != 2);
            return;
        case 10020:
            if (commands::modeToggles(value, effectFlag()))
                view_.settings().setNumber(NumberSetting::EnableEffect, !effectFlag());
            return;
        case 23:
            return fit(kFit, true);
        case 24:
            return fit(kFit, false);
        case 10011:
            return fit(value != 0 ? kFitRotatingRight : kFitRotatingLeft, false);
        case 44:
            return fit(kFitOriginalSize, false);
        case 50:
            return fit(kFitWidth, false);
        case 51:
            return fit(kFitHeight, false);
        case 10026:
            if (commands::modeToggles(value, view_.loupeOn())) view_.ToggleLoupe();
            return;
        case 20004:
            return view_.Zoom(1 + value / 100.0,
                              commands::effectAnimates(operands.second, effectFlag()));
        case 20005:
            return view_.Zoom(1 / (1 + value / 100.0),
                              commands::effectAnimates(operands.second, effectFlag()));
        case 10001:
            return view_.Pan(float(value) / 10000, 0);
        case 10002:
            return view_.Pan(0, float(value) / 10000);
        case 20001:
        case 20002:
        case 20003: {
            const Axis axis = id == 20001 ? Axis::X : id == 20002 ? Axis::Y : Axis::Z;
            return view_.Rotate(axis, value / 100.0,
                                commands::effectAnimates(operands.second, effectFlag()));
        }
        case 20012:
            return view_.SetAspectRatio(value, operands.second);
        case 10010:
            return view_.SetLeftDragMode(value);
        case 20007:
            view_.settings().setNumber(NumberSetting::FitAlways, std::clamp(value, 0, 7));
            view_.settings().setNumber(NumberSetting::PreserveDirWithFitAlways,
                                       operands.second != 0);
            return;
        case 45:
            return view_.HideCursorUntilMoved();
        default:
            return;  // wired by the features that own them
    }
}

}  // namespace tesuvo::display
