/*
 * Runs the view's commands by table lookup: an id is matched against a row, and the row's small
 * function turns the operands into a call on the view. perform() first offers the command to the
 * view for waiting, then looks it up and hands the row a Call that bundles the view, the operands
 * and the context. Commands that belong to the surrounding frame are passed on through
 * requestFrameCommand() instead of being done here. condition() works the same way on its own
 * table but answers at once. The lists of supported ids are read from these two tables, so adding
 * a row is enough to announce a command.
 */
#include "display/ViewCommandTarget.h"

#include "commands/CommandExecutor.h"
#include "commands/MenuCommands.h"
#include "display/ImageView.h"

#include <QCursor>

#include <algorithm>
#include <iterator>

namespace tesuvo::display {

namespace {

using commands::CommandId;
using platform::NumberSetting;
using Step = ImageView::StepKind;
namespace menu = commands::menu;

// One command as the view runs it.
struct Call {
    // References only, so a Call is valid just while its row runs. A row must not keep it for
    // later; perform() copies the operands and context itself when a command has to wait.
    ImageView& view;
    const commands::Operands& operands;
    const commands::ExecutionContext& context;

    // The unit depends on the row. For ZoomIn, 25 gives the factor 1 + 0.25 = 1.25 and for ZoomOut
    // 1 / 1.25 = 0.8, so equal operands cancel out; the pan rows divide by 10000, so 2500 becomes
    // 0.25.
    int value() const { return operands.first; }
    // Read from the settings at each call, the same number that IsSlideEffectEnabled tests.
    bool effectFlag() const { return view.settings().number(NumberSetting::EnableEffect) != 0; }
    // The second operand and the setting decide together. Rows whose second operand means
    // something else, such as AspectRatio, must not use this.
    bool animates() const { return commands::effectAnimates(operands.second, effectFlag()); }
    // Passes the setting alone: the second operand has no say in whether a fit is animated, unlike
    // zoom and rotation.
    void fit(int mode, bool preserve) const { view.ApplyFit(mode, preserve, effectFlag()); }
    // The operand is in hundredths, so 4550 reaches Rotate() as 45.5; dividing by 100.0 rather
    // than 100 keeps the fraction.
    void rotate(Axis axis) const { view.Rotate(axis, value() / 100.0, animates()); }
};

// A plain function pointer keeps the table constexpr, which means a row's lambda cannot capture
// anything: whatever it needs has to come through Call.
struct PerformRow {
    CommandId id;
    void (*run)(const Call&);
};

using C = const Call&;

// Every command the view runs. A command missing here is skipped; the command table names the
// feature it waits for.
constexpr PerformRow kPerform[] = {
    {CommandId::OpenFile, [](C c) { c.view.requestFrameCommand(menu::kFileOpen, 0); }},
    {CommandId::OpenFolder, [](C c) { c.view.requestFrameCommand(menu::kOpenFolder, 0); }},
    // The library commands ask the user (file dialogs, questions): the frame runs them.
    {CommandId::LibraryAddAll, [](C c) { c.view.requestFrameCommand(menu::kLibraryAddAll, 0); }},
    {CommandId::LibraryAddDisplayed,
     [](C c) { c.view.requestFrameCommand(menu::kLibraryAddDisplayed, 0); }},
    {CommandId::LibraryDeleteDisplayed,
     [](C c) { c.view.requestFrameCommand(menu::kLibraryRemoveDisplayed, 0); }},
    {CommandId::LibraryAddAtCursor,
     [](C c) { c.view.requestFrameCommand(menu::kLibraryAddAtCursor, 0); }},
    {CommandId::LibraryDeleteAtCursor,
     [](C c) { c.view.requestFrameCommand(menu::kLibraryRemoveAtCursor, 0); }},
    {CommandId::LibrarySave, [](C c) { c.view.requestFrameCommand(menu::kLibrarySave, 0); }},
    {CommandId::LibraryOpenToEdit,
     [](C c) { c.view.requestFrameCommand(menu::kLibraryOpenToEdit, 0); }},
    {CommandId::LibraryOpenToPeruse,
     [](C c) { c.view.requestFrameCommand(menu::kLibraryBrowse, 0); }},
    {CommandId::LibraryEditDetail,
     [](C c) { c.view.requestFrameCommand(menu::kLibraryEditDetail, 0); }},
    {CommandId::Exit, [](C c) { c.view.requestFrameCommand(menu::kExit, 0); }},
    {CommandId::MinimizeWindow, [](C c) { c.view.requestFrameCommand(menu::kMinimize, 0); }},
    {CommandId::FullScreen,
     [](C c) {
         // The frame command carries no wanted state, just 0, so it is sent only when
         // modeToggles() finds that the requested mode differs from the present one.
         if (commands::modeToggles(c.value(), c.view.fullScreen()))
             c.view.requestFrameCommand(menu::kFullScreen, 0);
     }},
    {CommandId::AutoHideMenu,
     [](C c) { c.view.requestFrameCommand(menu::kAutoHideMenu, c.value()); }},
    {CommandId::NextImage, [](C c) { c.view.MovePage(true, Step::Image, c.context.mouseTrigger); }},
    {CommandId::PreviousImage,
     [](C c) { c.view.MovePage(false, Step::Image, c.context.mouseTrigger); }},
    {CommandId::NextOneImage, [](C c) { c.view.MoveOneImage(true); }},
    {CommandId::PreviousOneImage, [](C c) { c.view.MoveOneImage(false); }},
    {CommandId::NextFolder,
     [](C c) { c.view.MovePage(true, Step::Folder, c.context.mouseTrigger); }},
    {CommandId::PreviousFolder,
     [](C c) { c.view.MovePage(false, Step::Folder, c.context.mouseTrigger); }},
    {CommandId::ParentFolder, [](C c) { c.view.GotoParent(); }},
    {CommandId::OpenAtCursor, [](C c) { c.view.OpenAtCursor(false, c.value() != 0); }},
    {CommandId::MoveFileListCursor, [](C c) { c.view.MoveFileListCursor(c.value()); }},
    {CommandId::FileListPageUp, [](C c) { c.view.PageUpFileList(); }},
    {CommandId::FileListPageDown, [](C c) { c.view.PageDownFileList(); }},
    {CommandId::TextSizeUp, [](C c) { c.view.ChangeTextSize(1); }},
    {CommandId::TextSizeDown, [](C c) { c.view.ChangeTextSize(-1); }},
    {CommandId::ShowFileList, [](C c) { c.view.ShowFileList(c.value()); }},
    {CommandId::ShowImageInformation, [](C c) { c.view.ShowImageInfo(c.value()); }},
    {CommandId::ShowThumbnails, [](C c) { c.view.ShowThumbnails(c.value()); }},
    {CommandId::AutoSlideshow,
     [](C c) {
         // The setter takes the new state, which is the opposite of the present one once
         // modeToggles() has said that a change is due.
         if (commands::modeToggles(c.value(), c.view.autoSlideshow()))
             c.view.SetAutoSlideshow(!c.view.autoSlideshow());
     }},
    {CommandId::SortFileList,
     [](C c) { c.view.SortFileList(commands::mapSortMethod(c.value()), c.operands.second != 0); }},
    {CommandId::ReloadFileList, [](C c) { c.view.ReloadFileList(); }},
    {CommandId::ContextMenu, [](C c) { c.view.ShowFileContextMenu(c.context.mouseTrigger); }},
    {CommandId::MarkDisplayed, [](C c) { c.view.MarkDisplayed(); }},
    {CommandId::MarkAtCursor, [](C c) { c.view.MarkAtCursor(); }},
    {CommandId::RecycleMarked, [](C c) { c.view.DeleteMarked(c.value() != 0); }},
    {CommandId::ExecApplication,
     [](C c) { c.view.ExecApplication(c.value() != 0, c.operands.text); }},
    {CommandId::PerspectiveOrtho, [](C c) { c.view.TogglePerspective(); }},
    {CommandId::SwapLeftRight, [](C c) { c.view.SwapLeftRight(c.effectFlag()); }},
    {CommandId::TwinImage,
     [](C c) {
         // Twin mode has no flag of its own here: two images per page is the test, and
         // IsTwinImageMode uses the same one, so the two have to change together.
         const bool twin = c.view.document().imagesPerPage() == 2;
         if (commands::modeToggles(c.value(), twin)) c.view.SetTwinMode(!twin);
     }},
    {CommandId::Effect,
     [](C c) {
         // effectFlag() is read twice, first to decide and then to form the opposite value;
         // nothing changes it in between.
         if (commands::modeToggles(c.value(), c.effectFlag()))
             c.view.SetEffectsEnabled(!c.effectFlag());
     }},
    {CommandId::FitPreservingDirection, [](C c) { c.fit(kFit, true); }},
    {CommandId::Fit, [](C c) { c.fit(kFit, false); }},
    {CommandId::FitRotating,
     [](C c) { c.fit(c.value() != 0 ? kFitRotatingRight : kFitRotatingLeft, false); }},
    {CommandId::OriginalSize, [](C c) { c.fit(kFitOriginalSize, false); }},
    {CommandId::FitWidth, [](C c) { c.fit(kFitWidth, false); }},
    {CommandId::FitHeight, [](C c) { c.fit(kFitHeight, false); }},
    {CommandId::Loupe,
     [](C c) {
         // ToggleLoupe() takes no target state, so calling it without this check would switch the
         // loupe off when the command asked for on.
         if (commands::modeToggles(c.value(), c.view.loupeOn())) c.view.ToggleLoupe();
     }},
    {CommandId::ZoomIn, [](C c) { c.view.Zoom(1 + c.value() / 100.0, c.animates()); }},
    {CommandId::ZoomOut, [](C c) { c.view.Zoom(1 / (1 + c.value() / 100.0), c.animates()); }},
    {CommandId::PanX, [](C c) { c.view.Pan(float(c.value()) / 10000, 0); }},
    {CommandId::PanY, [](C c) { c.view.Pan(0, float(c.value()) / 10000); }},
    {CommandId::RotateX, [](C c) { c.rotate(Axis::X); }},
    {CommandId::RotateY, [](C c) { c.rotate(Axis::Y); }},
    {CommandId::RotateZ, [](C c) { c.rotate(Axis::Z); }},
    {CommandId::AspectRatio, [](C c) { c.view.SetAspectRatio(c.value(), c.operands.second); }},
    {CommandId::LeftDragMode, [](C c) { c.view.SetLeftDragMode(c.value()); }},
    {CommandId::SlideshowFitMode,
     [](C c) {
         namespace fit = platform::choice::FitAlways;
         // The operand comes from the command and may be any int, so it is limited before it is
         // stored: a value below KeepPrevious becomes KeepPrevious, one above FitRotatedRight
         // becomes FitRotatedRight. This row writes settings and does not fit the present picture
         // itself.
         c.view.settings().setNumber(
             NumberSetting::FitAlways,
             std::clamp(c.value(), fit::KeepPrevious, fit::FitRotatedRight));
         // The comparison reduces the operand to 0 or 1, so a second operand of 5 is stored as 1.
         c.view.settings().setNumber(NumberSetting::PreserveDirWithFitAlways,
                                     c.operands.second != 0);
     }},
    {CommandId::HideMouseCursor, [](C c) { c.view.HideCursorUntilMoved(); }},
    // Filters: the effect of the menu item, in the command's mode; tone operations.
    {CommandId::Grayscale, [](C c) { c.view.SetFilter(menu::kGrayscale, c.value()); }},
    {CommandId::Sepia, [](C c) { c.view.SetFilter(menu::kSepia, c.value()); }},
    {CommandId::Negative, [](C c) { c.view.SetFilter(menu::kNega, c.value()); }},
    {CommandId::EdgeEmphasis, [](C c) { c.view.SetFilter(menu::kEdgeEmphasis, c.value()); }},
    {CommandId::Unsharpness, [](C c) { c.view.SetFilter(menu::kUnsharpness, c.value()); }},
    {CommandId::ToneCurveRgb, [](C c) { c.view.SetFilter(menu::kToneCurveRgb, c.value()); }},
    {CommandId::ToneCurveYiq, [](C c) { c.view.SetFilter(menu::kToneCurveYiq, c.value()); }},
    {CommandId::ChangeShader, [](C c) { c.view.ChangeShader(c.operands.text, c.value()); }},
    {CommandId::Posterization, [](C c) { c.view.TonePosterize(c.value()); }},
    {CommandId::Solarization, [](C c) { c.view.ToneSolarize(); }},
    {CommandId::HighContrast, [](C c) { c.view.ToneHighContrast(c.value() / 100.0); }},
    {CommandId::LowContrast, [](C c) { c.view.ToneLowContrast(c.value() / 100.0); }},
    {CommandId::Brighten, [](C c) { c.view.ToneBrighten(c.value() / 100.0); }},
    {CommandId::DefaultTone, [](C c) { c.view.ToneDefault(); }},
    {CommandId::NegativeTone, [](C c) { c.view.ToneNega(); }},
    // Clipping in hundredths of a percent.
    {CommandId::AutoLevels,
     [](C c) { c.view.ToneAutoLevels(c.value() / 10000.0, c.operands.second / 10000.0); }},
    {CommandId::BaseTexture,
     [](C c) {
         // With 0 the text operand is ignored. Otherwise it names the description to load, and a
         // name that fails to load also ends with no base texture, because ChangeBaseTexture()
         // resets the old one first.
         if (c.value() == 0)
             c.view.ClearBaseTexture();
         else
             c.view.ChangeBaseTexture(c.operands.text);
     }},
    {CommandId::SettingDialog, [](C c) { c.view.requestFrameCommand(menu::kSettings, 0); }},
    {CommandId::IncrementalSearch,
     [](C c) { c.view.requestFrameCommand(menu::kIncrementalSearch, 0); }},
    {CommandId::MoviePause, [](C c) { c.view.ToggleMoviePause(); }},
    {CommandId::MovieMute, [](C c) { c.view.ToggleMovieMute(); }},
    {CommandId::MovieVolume, [](C c) { c.view.SetMovieVolume(c.value() / 100.0); }},
    {CommandId::MovieSeekSeconds,
     [](C c) { c.view.SeekMovieSeconds(c.value(), c.operands.second); }},
    {CommandId::MovieSeekPercent,
     [](C c) { c.view.SeekMoviePercent(c.value(), c.operands.second); }},
    {CommandId::MovieSpeed, [](C c) { c.view.SetMovieSpeed(c.value(), c.operands.second); }},
};

// A condition gets the view but no execution context, so its answer cannot depend on what
// triggered the command.
struct ConditionRow {
    CommandId id;
    bool (*holds)(ImageView&);
};

// Whether the entry under the file-list cursor passes a test; false without a list or an entry.
bool entryAtCursor(ImageView& view, bool (filelist::FileListEntry::*test)() const) {
    // The lock is taken before the list pointer is read and held until the test has returned, so
    // the pointer, the count and the entry belong to the same list. The test runs under the lock
    // and should stay short.
    filelist::Document& document = view.document();
    const std::lock_guard list(document.listLock());
    const filelist::FileList* current = document.list();
    const int cursor = view.fileListCursor();
    // The null check must come first because count() goes through the pointer. With three entries
    // the cursors 0 to 2 pass, while -1 and 3 give false without reaching at().
    if (!current || cursor < 0 || cursor >= current->count()) return false;
    // The outer parentheses are required: a call binds tighter than .* and the expression would
    // not compile without them.
    return (current->at(cursor).*test)();
}

// Every condition the view answers; the others hold false until their feature is there.
constexpr ConditionRow kConditions[] = {
    {CommandId::IsMarkExist,
     [](ImageView& view) {
         // One lock spans both list() calls, so the pointer tested for null is the one asked for
         // marks.
         filelist::Document& document = view.document();
         const std::lock_guard list(document.listLock());
         return document.list() && document.list()->anyMarked();
     }},
    {CommandId::IsFullScreen, [](ImageView& view) { return view.fullScreen(); }},
    {CommandId::MovieLoaded, [](ImageView& view) { return view.CurrentMovie() != nullptr; }},
    {CommandId::IsFileListShown, [](ImageView& view) { return view.panelsVisible(); }},
    {CommandId::IsAutoSlideshow, [](ImageView& view) { return view.autoSlideshow(); }},
    {CommandId::IsThumbnailShown, [](ImageView& view) { return view.thumbnailsVisible(); }},
    {CommandId::MouseInFileList, [](ImageView& view) { return view.pointerInFileList(); }},
    {CommandId::MouseInThumbnails, [](ImageView& view) { return view.pointerInThumbnails(); }},
    {CommandId::IsTwinImageMode,
     [](ImageView& view) { return view.document().imagesPerPage() == 2; }},
    {CommandId::IsSlideEffectEnabled,
     [](ImageView& view) { return view.settings().number(NumberSetting::EnableEffect) != 0; }},
    {CommandId::CursorOnFolder,
     [](ImageView& view) { return entryAtCursor(view, &filelist::FileListEntry::isFolder); }},
    {CommandId::ArchiveOpened,
     [](ImageView& view) {
         // Answered from the entry under the cursor, so it is false for an empty list or a cursor
         // outside it.
         return entryAtCursor(view, &filelist::FileListEntry::isArchiveMember);
     }},
};

// Searches from the top, so the first of two rows with the same id would win. The array is taken
// by reference to let N be deduced, and the pointer returned points into the table itself, which
// lives as long as the program.
template <typename Row, size_t N>
const Row* rowOf(const Row (&rows)[N], int id) {
    // Ids arrive as plain int, so the row's enum value is converted before comparing.
    const auto it = std::find_if(std::begin(rows), std::end(rows),
                                 [id](const Row& row) { return commands::number(row.id) == id; });
    // The end iterator must not be dereferenced; an unknown id becomes nullptr, which both callers
    // test.
    return it == std::end(rows) ? nullptr : &*it;
}

// Keeps the order of the table and does not remove duplicates.
template <typename Row, size_t N>
std::vector<CommandId> idsOf(const Row (&rows)[N]) {
    std::vector<CommandId> ids;
    for (const Row& row : rows) ids.push_back(row.id);
    return ids;
}

}  // namespace

// Never waits for a running animation, unlike perform(): the answer describes the view at the
// moment of the call. An unknown id gives false, with the null test guarding the call through the
// row.
bool ViewCommandTarget::condition(int id, const commands::ExecutionContext&) {
    const ConditionRow* row = rowOf(kConditions, id);
    return row && row->holds(view_);
}

// When the view takes the command for later, the lambda holds copies of the operands and context,
// since the caller's references may be gone by then. It also holds this, so the target must
// outlive waiting commands. The later run enters here again and can be put off once more if
// another animation has begun.
void ViewCommandTarget::perform(int id, const commands::Operands& operands,
                                const commands::ExecutionContext& context) {
    // A command after one that started an animation runs when the animation has ended.
    if (view_.deferWhileBusy([this, id, operands, context] { perform(id, operands, context); }))
        return;
    // The lookup follows the wait, so an unknown id may wait as well and is then dropped silently.
    // The temporary Call lives until the row's function returns.
    if (const PerformRow* row = rowOf(kPerform, id)) row->run(Call{view_, operands, context});
}

// Follows the dispatch table, so a command cannot be listed here without having a row to run.
std::vector<CommandId> ViewCommandTarget::performedCommands() {
    return idsOf(kPerform);
}

// Ids missing from this list are those for which condition() returns false without asking the
// view.
std::vector<CommandId> ViewCommandTarget::answeredConditions() {
    return idsOf(kConditions);
}

}  // namespace tesuvo::display
