/*
 * Builds the main menu as a tree of MenuNode values and answers, for a given id, whether the item
 * is present, checked or enabled and what it reads. The tree is built once and then stays
 * constant; whatever changes comes through a MenuState, and SettingsMenuState takes its answers
 * from a settings snapshot and the MenuRuntime values. History items are ordinary nodes whose id
 * encodes history and position, so the methods that treat them specially decode the id with
 * historyItemOf. menuItems flattens the tree, while menuListing walks it with a state and writes
 * it as text.
 */
#include "commands/MainMenu.h"

#include <algorithm>

#include "commands/MenuCommands.h"

#include <optional>

namespace tesuvo::commands::menu {

namespace {

// The kind is left at its default, which has to be Item for collect and list to treat the node as
// one. A key hint after the tab is only text and binds nothing: "Ctrl+O" on the open entry has to
// be kept in step by hand with the default binding in KeySettings.
MenuNode item(int id, const char* text, bool checkable = false, Feature waits = Feature::Ready) {
    MenuNode node;
    node.id = id;
    node.text = QString::fromUtf8(text);
    node.checkable = checkable;
    node.waits = waits;
    return node;
}

// This only makes the item checkable. The mark itself comes from MenuState::checked, so a new
// entry also needs an answer there or it stays unchecked.
MenuNode check(int id, const char* text, Feature waits = Feature::Ready) {
    return item(id, text, true, waits);
}

MenuNode separator() {
    MenuNode node;
    node.kind = MenuNode::Kind::Separator;
    return node;
}

// A submenu gets no id, so its enabled field in the listing depends on waits alone, and its
// presence on its children.
MenuNode submenu(const char* text, std::vector<MenuNode> children, Feature waits = Feature::Ready) {
    MenuNode node;
    node.kind = MenuNode::Kind::Submenu;
    node.text = QString::fromUtf8(text);
    node.children = std::move(children);
    node.waits = waits;
    return node;
}

// One history's submenu: the first 20 items, then four nested submenus of 20.
std::vector<MenuNode> historyMenu(int first) {
    // The id is first + position, which historyItemOf later undoes. The label has no path yet, as
    // the tree is constant; SettingsMenuState::text adds the path when asked.
    const auto historyItem = [first](int position) {
        MenuNode node = item(first + position, "");
        node.text = historyLabel(position, std::nullopt);
        return node;
    };
    std::vector<MenuNode> nodes;
    for (int n = 0; n < 20; ++n) nodes.push_back(historyItem(n));
    // kHistoryItems should stay a multiple of 20: the division drops a remainder, and those last
    // positions would get no node although historyItemOf accepts their ids.
    for (int group = 1; group < kHistoryItems / 20; ++group) {
        std::vector<MenuNode> children;
        for (int n = group * 20; n < group * 20 + 20; ++n) children.push_back(historyItem(n));
        MenuNode sub = submenu("", std::move(children));
        // Group 1 reads "&W: [21-40]" and group 4 "&Z: [81-100]". These letters do not clash with
        // the keys of the 20 items above them, which use 0 to 9 and A to J, but a fifth group
        // would run past Z.
        sub.text = QStringLiteral("&%1: [%2-%3]")
                       .arg(QChar(u'W' + (group - 1)))
                       .arg(group * 20 + 1)
                       .arg(group * 20 + 20);
        nodes.push_back(std::move(sub));
    }
    return nodes;
}

// The two history submenus differ only in their first id, so their id ranges must not overlap;
// historyItemOf tests the image range first and would claim a shared id for it.
std::vector<MenuNode> fileMenu() {
    return {item(kFileOpen, "&Open image/arc...\tCtrl+O"), item(kOpenFolder, "Open &Folder..."),
            separator(), item(kIncrementalSearch, "Incremental &Search\tCtrl+F"), separator(),
            item(kNextImage, "&Next image\tSpace"),
            item(kPreviousImage, "&Previous image\tBackspace"),
            item(kNextFolder, "&Go to next folder\tCtrl+Space"),
            item(kPreviousFolder, "Go &to previous folder\tCtrl+Backspace"), separator(),
            item(kParentFolder, "Go to &parent folder\tLeft"),
            item(kOpenAtCursor, "Open &file/folder under file list cursor\tRight"), separator(),
            submenu("&Recent images (by image)", historyMenu(kImageHistoryFirst)),
            submenu("Re&cent images (by folder)", historyMenu(kFolderHistoryFirst)), separator(),
            // The thumbnail tools, until the settings dialog offers them on its page.
            item(kThumbnailBatchCreation, "Thumbnail &batch creation..."),
            item(kThumbnailOptimisation, "Optimi&ze thumbnails..."), separator(),
            item(kExit, "&Exit\tEscape")};
}

std::vector<MenuNode> slideshowMenu() {
    return {submenu("&Image size",
                    {check(kSlideshowFit, "&Fit"),
                     check(kSlideshowPreserveDirection, "F&it (preserve direction)"),
                     check(kSlideshowFitRotatingLeft, "Fit (rotate &L for largest scale)"),
                     check(kSlideshowFitRotatingRight, "Fit (rotate &R for largest scale)"),
                     check(kSlideshowFitLargeOnly, "Fit only &large image"),
                     check(kSlideshowFitWidth, "Fit to window &width"),
                     check(kSlideshowFitHeight, "Fit to window &height"),
                     check(kSlideshowOriginalSize, "&Original size"),
                     check(kSlideshowPreserved, "&Preserved")}),
            separator(),
            check(kEnableEffect, "&Enable slide effect\tE"),
            separator(),
            check(kEffectRandom, "&Random effect"),
            separator(),
            check(kEffectSimpleBlend, "&Simple blend"),
            check(kEffectBlendAndZoom, "&Blend and zoom"),
            check(kEffectBlendZoomRotate, "B&lend and zoom and rotate"),
            check(kEffectTurn, "&Turn"),
            check(kEffectScroll, "S&croll"),
            check(kEffectBook, "B&ook"),
            check(kEffectBlendAndZoomX, "Blend and zoom &X"),
            check(kEffectTurnXY, "Turn X&Y"),
            check(kEffectBreak, "Brea&k"),
            check(kEffectExplode, "Ex&plode"),
            check(kEffectRegenerate, "Re&generate")};
}

std::vector<MenuNode> filterMenu() {
    // Every filter entry below takes this one value, so they can all be held back together by
    // changing it. The tone curve submenu itself does not take it and would stay enabled.
    const Feature f = Feature::Ready;
    return {
        submenu(
            "&Tone curve",
            {check(kToneCurveRgb, "Enable tone curve(&RGB)", f),
             check(kToneCurveYiq, "Enable tone curve(&YIQ)", f), separator(),
             item(kAutoLevels, "&Auto levels", false, f),
             item(kPosterization4, "Posterization(&4 gradations)", false, f),
             item(kPosterization8, "Posterization(&8 gradations)", false, f),
             item(kToneNega, "&Negative", false, f), item(kSolarization, "&Solarization", false, f),
             item(kHighContrast, "&High contrast", false, f),
             item(kLowContrast, "&Low contrast", false, f), item(kBrighten, "&Brighten", false, f),
             item(kDarken, "&Darken", false, f), item(kToneDefault, "D&efault", false, f)}),
        check(kGrayscale, "&Grayscale", f),
        check(kSepia, "&Sepia", f),
        check(kNega, "&Negative", f),
        check(kEdgeEmphasis, "&Edge emphasis", f),
        check(kUnsharpness, "&Unsharpness", f)};
}

std::vector<MenuNode> fileListMenu() {
    return {check(kShowFileList, "&Show\tF"),
            submenu("S&ort",
                    {check(kSortByName, "&By name"), check(kSortByNameReversed, "B&y name reverse"),
                     check(kSortByTime, "By &time"), check(kSortByTimeReversed, "By t&ime reverse"),
                     check(kSortBySize, "By &size"), check(kSortBySizeReversed, "By si&ze reverse"),
                     check(kSortShuffle, "S&huffle"), check(kSortRotateRandom, "&Rotate random"),
                     separator(), check(kLibraryDontSort, "Don't sort when library is opened")}),
            check(kShowUnknownFile, "Show &unknown file")};
}

// Entries that act once are plain items, while those that show a lasting state are checks and rely
// on a matching answer in SettingsMenuState::checked.
std::vector<MenuNode> viewMenu() {
    return {
        check(kToolBar, "Tool&bar"),
        separator(),
        item(kFit, "&Fit\tCtrl+H"),
        item(kFitPreservingDirection, "Fit (preserve &direction)\tCtrl+Shift+H"),
        item(kFitRotatingLeft, "Fit (rotate &L for largest scale)"),
        item(kFitRotatingRight, "Fit (rotate &R for largest scale)"),
        item(kFitWidth, "Fit to window &width"),
        item(kFitHeight, "Fit to window &height"),
        item(kOriginalSize, "Ori&ginal size"),
        item(kZoomIn, "&Zoom in\t+"),
        item(kZoomOut, "Zoo&m out\t-"),
        item(kRotateRight, "Rotate &right\tR"),
        item(kRotateLeft, "Rotate &left\tL"),
        item(kHorizontalReverse, "&Horizontal reverse\tH"),
        item(kVerticalReverse, "&Vertical reverse\tV"),
        separator(),
        check(kFullScreen, "Full s&creen\tEnter"),
        check(kAlwaysOnTop, "&Always on top"),
        separator(),
        submenu(
            "&Twin image",
            {check(kTwinEnable, "&Enable\t2"), separator(), item(kSwapLeftRight, "&Swap L-R\tS"),
             check(kOneImageWhenWide, "Enable &auto cancel when image width is larger than height"),
             separator(), item(kNextOneImage, "&Next one image\tShift+Space"),
             item(kPreviousOneImage, "&Previous one image\tShift+Backspace")}),
        check(kLoupe, "Lou&pe"),
        separator(),
        check(kAutoSlideshow, "A&uto slideshow\tShift+S"),
        submenu("&Slideshow", slideshowMenu()),
        submenu("Filt&er (by PixelShader)", filterMenu()),
        submenu("Base texture(&B)", {check(kBaseTextureNone, "&None")}),
        separator(),
        submenu("F&ile list", fileListMenu()),
        check(kShowFileInformation, "Sh&ow file information\tI"),
        check(kShowThumbnails, "Show thumb&nails\tT")};
}

// Of these entries, saving has its own rule in SettingsMenuState::enabled: it is available only
// while the library is modified.
std::vector<MenuNode> libraryMenu() {
    return {item(kLibraryOpenToEdit, "&Open library to edit\tW"),
            item(kLibrarySave, "&Save library\tCtrl+S"),
            item(kLibraryEditDetail, "&Edit detail"),
            separator(),
            item(kLibraryAddDisplayed, "&Add current image to library\tA"),
            item(kLibraryAddAll, "A&dd all images in file list to library\tShift+A"),
            item(kLibraryRemoveDisplayed, "&Remove current image from library\tD"),
            separator(),
            item(kLibraryBrowse, "&Browse library\tO")};
}

std::vector<MenuNode> etcMenu() {
    return {item(kSettings, "&Settings..."), separator(),
            submenu("&Left drag mode",
                    {check(kLeftDragPan, "&Pan"), check(kLeftDragZoom, "&Zoom in/out"),
                     check(kLeftDragRotate, "3D &Rotate")})};
}

std::vector<MenuNode> helpMenu() {
    return {item(kAbout, "&About Tesuvo..."), separator(), item(kManual, "&Manual"),
            item(kWebPage, "Tesuvo &web page"), item(kBoard, "&Support")};
}

// Walks depth first, so items come out in the order in which the menu shows them. The pointers
// lead into the given vectors, which must neither move nor change while the result is in use.
void collect(const std::vector<MenuNode>& nodes, std::vector<const MenuNode*>& out) {
    for (const MenuNode& node : nodes) {
        if (node.kind == MenuNode::Kind::Item) out.push_back(&node);
        if (node.kind == MenuNode::Kind::Submenu) collect(node.children, out);
    }
}

// Writes one line per shown node, indented two spaces per level, with fields divided by tabs: id,
// text, check mark and enabling for an item; a dash, text and enabling for a submenu.
void list(const std::vector<MenuNode>& nodes, const MenuState& state, int depth, QStringList& out) {
    const QString indent(depth * 2, u' ');
    for (const MenuNode& node : nodes) {
        // Absent items are dropped before their text is asked for, so unused history positions
        // leave no line.
        if (node.kind == MenuNode::Kind::Item && !state.present(node.id)) continue;
        QString text = node.kind == MenuNode::Kind::Item ? state.text(node) : node.text;
        // A raw tab before the key hint would look like a field divider, so it is written as a
        // backslash and a t.
        text.replace(u'\t', QStringLiteral("\\t"));
        switch (node.kind) {
            case MenuNode::Kind::Separator:
                out << indent + QStringLiteral("----");
                break;
            case MenuNode::Kind::Submenu:
                // A submenu whose children are all absent disappears with everything below it. One
                // without any children is still listed, which needs the separate test because
                // submenuPresent is false for it too.
                if (!node.children.empty() && !submenuPresent(node, state)) break;
                out << indent + QStringLiteral("-\t") + text + u'\t' +
                           (node.waits == Feature::Ready ? QStringLiteral("enabled")
                                                         : QStringLiteral("disabled"));
                list(node.children, state, depth + 1, out);
                break;
            case MenuNode::Kind::Item:
                out << indent + QString::number(node.id) + u'\t' + text + u'\t' +
                           (node.checkable && state.checked(node.id)
                                ? QStringLiteral("checked")
                                : QStringLiteral("unchecked")) +
                           u'\t' +
                           (itemEnabled(node, state) ? QStringLiteral("enabled")
                                                     : QStringLiteral("disabled"));
                break;
        }
    }
}

}  // namespace

const std::vector<MenuNode>& mainMenu() {
    // Built on the first call and not changed afterwards, so references and node pointers into it
    // stay valid until the program's static data is destroyed.
    static const std::vector<MenuNode> menus = {
        submenu("&File", fileMenu()),       submenu("&View", viewMenu()),
        submenu("&Library", libraryMenu()), submenu("&Etc", etcMenu()),
        submenu("&Help", helpMenu()),
    };
    return menus;
}

// No state is consulted, so items that are currently absent or disabled are included as well.
std::vector<const MenuNode*> menuItems() {
    std::vector<const MenuNode*> out;
    collect(mainMenu(), out);
    return out;
}

// Copies the values once, so later setting changes do not reach the result. Fields without an
// assignment here, such as toolBar, loupe, activeFilter and the callbacks, keep their MenuRuntime
// defaults until the caller sets them.
MenuRuntime runtimeFromSettings(const platform::SettingsSnapshot& settings) {
    using platform::NumberSetting;
    MenuRuntime runtime;
    runtime.fullScreen = settings.flag(NumberSetting::IsFullscreen);
    runtime.topMost = settings.flag(NumberSetting::IsTopMostWindow);
    // The setting is a number of images, not a flag: 2 means twin, while 1 or any other value
    // gives false.
    runtime.twin = settings.number(NumberSetting::DisplayImageCount) == 2;
    runtime.oneImageWhenWide = settings.flag(NumberSetting::ShowOneImageWhenWgtH);
    runtime.fileList = settings.flag(NumberSetting::ShowFileList);
    runtime.imageInfo = settings.flag(NumberSetting::ShowImageInfo);
    runtime.thumbnails = settings.flag(NumberSetting::ShowThumb);
    runtime.sortAlgorithm = settings.number(NumberSetting::SortAlgorithm);
    runtime.sortWhenOpenTfl = settings.flag(NumberSetting::SortWhenOpenTFL);
    runtime.showUnknownFile = settings.flag(NumberSetting::ShowUnknownFile);
    return runtime;
}

bool SettingsMenuState::checked(int id) const {
    using platform::NumberSetting;
    // The condition tests whether the id has a mode at all, so a mode of 0 is still compared
    // properly. An effect id is fully answered here, and a mismatch returns false without reaching
    // the switch.
    if (const std::optional<int> mode = effectModeOfMenu(id))
        return settings_.number(NumberSetting::EffectMode) == *mode;
    // The sort order is read from the runtime values, not the settings, so a caller that updates
    // runtime_ decides which order is ticked.
    if (const std::optional<int> ordering = sortOrderingOfMenu(id))
        return runtime_.sortAlgorithm == *ordering;
    if (const std::optional<int> fit = slideshowFitOfMenu(id))
        return settings_.number(NumberSetting::FitAlways) == *fit;
    // activeFilter holds a menu id, so at most one filter can be ticked at a time.
    if (isFilterItem(id)) return runtime_.activeFilter == id;
    switch (id) {
        case kBaseTextureNone:
            return runtime_.baseTextureNone;
        case kFullScreen:
            return runtime_.fullScreen;
        case kAlwaysOnTop:
            return runtime_.topMost;
        case kToolBar:
            return runtime_.toolBar;
        case kTwinEnable:
            return runtime_.twin;
        case kOneImageWhenWide:
            return runtime_.oneImageWhenWide;
        case kLoupe:
            return runtime_.loupe;
        case kAutoSlideshow:
            return runtime_.slideshow;
        case kEnableEffect:
            return settings_.flag(NumberSetting::EnableEffect);
        // This is a flag of its own and not a value of FitAlways, so it can be ticked beside a fit
        // mode.
        case kSlideshowPreserveDirection:
            return settings_.flag(NumberSetting::PreserveDirWithFitAlways);
        case kLibraryDontSort:
            // Inverted because the entry says "Don't sort" while the stored flag says that sorting
            // happens.
            return !runtime_.sortWhenOpenTfl;
        case kShowUnknownFile:
            return runtime_.showUnknownFile;
        case kShowFileList:
            return runtime_.fileList;
        case kShowFileInformation:
            return runtime_.imageInfo;
        case kShowThumbnails:
            return runtime_.thumbnails;
        case kLeftDragPan:
        case kLeftDragZoom:
        case kLeftDragRotate: {
            // Pan is 1, zoom is 2 and rotate is 3; with any other number none of the three is
            // ticked.
            const int mode = settings_.number(NumberSetting::MouseLDragMode);
            return (id == kLeftDragPan && mode == 1) || (id == kLeftDragZoom && mode == 2) ||
                   (id == kLeftDragRotate && mode == 3);
        }
        default:
            // Plain items and unknown ids end here and count as unchecked.
            return false;
    }
}

// Both checked and enabled depend on this test, so a new built-in filter has to be added to the
// list to get its mark and its usability check. User filters are recognised by range, with both
// ends included.
bool isFilterItem(int id) {
    for (int item :
         {kGrayscale, kSepia, kNega, kToneCurveRgb, kToneCurveYiq, kEdgeEmphasis, kUnsharpness})
        if (item == id) return true;
    return id >= kFirstUserFilter && id <= kLastUserFilter;
}

// Reverses the numbering of historyMenu: kImageHistoryFirst + 25 gives history 0, position 25. The
// ranges are half open, so first + kHistoryItems no longer belongs to them.
std::optional<HistoryItem> historyItemOf(int id) {
    if (id >= kImageHistoryFirst && id < kImageHistoryFirst + kHistoryItems)
        return HistoryItem{0, id - kImageHistoryFirst};
    if (id >= kFolderHistoryFirst && id < kFolderHistoryFirst + kHistoryItems)
        return HistoryItem{1, id - kFolderHistoryFirst};
    return std::nullopt;
}

QString historyLabel(int position, const std::optional<QString>& displayPath) {
    // The access keys start again in each group of 20: position 7 gives "&7: ", position 12 gives
    // "&C: " and position 25 gives "&5: ".
    const int k = position % 20;
    QString label = k < 10 ? QStringLiteral("&%1: ").arg(k)
                           : QStringLiteral("&%1: ").arg(QChar(u'A' + (k - 10)));
    if (!displayPath) return label;
    QString path = *displayPath;
    // A path of 80 characters stays whole, while a longer one becomes 40 + 3 + 40 = 83 characters,
    // keeping its start and its end. The cut comes before the ampersands are doubled, so it cannot
    // split a pair.
    if (path.size() > 80) path = path.left(40) + QStringLiteral("...") + path.right(40);
    // A single ampersand would mark the next letter as an access key instead of being shown.
    path.replace(u'&', QStringLiteral("&&"));
    // Appended rather than filled in with arg, so a path containing something like "%1" stays as
    // it is.
    return label + path;
}

// An unset callback counts as a history without entries, so callers need no test of their own
// before asking.
static std::optional<QString> historyPathOf(const MenuRuntime& runtime, const HistoryItem& item) {
    return runtime.historyPath ? runtime.historyPath(item.history, item.position) : std::nullopt;
}

QString SettingsMenuState::text(const MenuNode& node) const {
    const std::optional<HistoryItem> history = historyItemOf(node.id);
    if (!history) return node.text;
    const std::optional<QString> path = historyPathOf(runtime_, *history);
    // Only the first position says that the history is empty. A later one without a path would
    // give a bare label such as "&5: ", but present hides it.
    if (!path && history->position == 0) return QStringLiteral("(empty)");
    return historyLabel(history->position, path);
}

bool SettingsMenuState::present(int id) const {
    using platform::NumberSetting;
    const std::optional<HistoryItem> history = historyItemOf(id);
    if (!history) return true;
    // Each history has its own configured length. With 30, positions 0 to 29 may appear, so the
    // group labelled 41-60 has nothing to show and is dropped from the listing. With 0 even the
    // first item is absent, and the entire history submenu goes with it.
    const int length = settings_.number(history->history == 0 ? NumberSetting::HistoryCount
                                                              : NumberSetting::History2Count);
    if (history->position >= length) return false;
    // What the history holds; its first item stays to say that it holds nothing.
    return history->position == 0 || historyPathOf(runtime_, *history).has_value();
}

// Looks through nested submenus at any depth. Separators do not count, so a submenu left with
// nothing else is treated as absent.
bool submenuPresent(const MenuNode& submenu, const MenuState& state) {
    return std::any_of(
        submenu.children.begin(), submenu.children.end(), [&state](const MenuNode& node) {
            if (node.kind == MenuNode::Kind::Item) return state.present(node.id);
            return node.kind == MenuNode::Kind::Submenu && submenuPresent(node, state);
        });
}

bool SettingsMenuState::enabled(int id) const {
    // The first item of an empty history is present but disabled, so "(empty)" can be read and not
    // chosen.
    if (const std::optional<HistoryItem> history = historyItemOf(id))
        return historyPathOf(runtime_, *history).has_value();
    // Without a filterUsable callback every filter counts as usable.
    if (isFilterItem(id)) return !runtime_.filterUsable || runtime_.filterUsable(id);
    switch (id) {
        case kLibrarySave:
            return runtime_.libraryModified;
        // Both entries concern a pair of images, so they are enabled only in twin display.
        case kSwapLeftRight:
        case kOneImageWhenWide:
            return runtime_.twin;
        default:
            return true;
    }
}

// A node that waits for a feature is disabled without asking the state, whatever the state would
// say.
bool itemEnabled(const MenuNode& node, const MenuState& state) {
    return node.waits == Feature::Ready && state.enabled(node.id);
}

// The result depends on the state at the time of the call, so it has to be made anew after a
// change.
QStringList menuListing(const MenuState& state) {
    QStringList out;
    list(mainMenu(), state, 0, out);
    return out;
}

}  // namespace tesuvo::commands::menu
