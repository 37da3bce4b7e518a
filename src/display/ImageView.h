#pragma once

#include "commands/CommandTarget.h"
#include "commands/KeySettings.h"
#include "commands/WheelSteps.h"
#include "decode/ImageSlot.h"
#include "display/BaseTextureDescription.h"
#include "display/DisplayItem.h"
#include "display/PanelState.h"
#include "display/SceneRenderer.h"
#include "display/ShaderManager.h"
#include "display/TextObject.h"
#include "display/ToneTable.h"
#include "display/TransitionEffects.h"
#include "display/ViewGeometry.h"
#include "display/ViewInputQueue.h"
#include "display/ViewOverlay.h"
#include "display/gpu/Device.h"
#include "filelist/Document.h"
#include "filelist/FileListPaging.h"
#include "filelist/Navigator.h"
#include "filelist/SlideshowTimer.h"
#include "platform/SettingsStore.h"

#include <QColor>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tesuvo::display {

// The view: the GL surface the images are drawn into as quads of a small 3D scene. It owns the
// device (made at the first frame, made again when the context is replaced), the view geometry
// and the display items of the page shown, the loupe, the background, the text objects and the
// left-drag modes. It reads its settings at its first update and writes its exit keys when the
// main window is destroyed.
//
// Threads: GUI thread only; it takes no lock of its own (a frame takes the document's load lock
// while it reads the slots).
class ImageView : public QOpenGLWidget {
    Q_OBJECT
public:
    ImageView(filelist::Document& document, platform::SettingsStore& store,
              QWidget* parent = nullptr);
    ~ImageView() override;

    // Reads the view's settings (first update).
    void OnInitialUpdate();
    // Writes the keys the view owns at exit.
    void saveExitSettings();

    const platform::SettingsSnapshot& settings() const { return settings_; }
    platform::SettingsSnapshot& settings() { return settings_; }
    // Lengths the settings give in pixels of a standard-density screen, in device pixels: text
    // and panels keep their size on a high-density screen (QT_SCALE_FACTOR=2, a 4K panel) while
    // pictures stay one image pixel per device pixel.
    int deviceLength(int standardPixels) const;
    int textHeight() const;      // TextHeight
    int infoTextHeight() const;  // InfoTextHeight
    // The file list and thumbnail panel's cells, from the settings, in device pixels.
    filelist::PanelMetrics panelMetrics() const;
    QColor backgroundColor() const;
    uint32_t backgroundArgb() const;

    // TexSize as the tile edge: 2^(exponent clamped to 6..12).
    static int tileEdgeForTexSize(int exponent);

    // The document shows another page: new display items for its slots. A new path always refits;
    // otherwise the fit mode decides.
    void ShowDocumentImages(bool newPath);
    // GUI thread: the folder of a single opened image has been listed after it was shown. The
    // file-list cursor, which had no entry to stand on, goes to the image on screen.
    void CurrentImageListed();

    // Draws one frame (the paint handler calls it).
    void RenderFrame();
    // Makes textures and positions ready without drawing.
    void PrepareFrame();
    // Makes textures for the pre-loaded images after the page while the user looks at this one,
    // so the next page costs only a frame. Tries again later when the document is busy.
    void PrepareAhead();
    // GUI thread: a slot took the full picture of what was decoded smaller for the view; the
    // items showing it make new textures at the next frame.
    void OnFullDecoded(int ringIndex);
    // What the document calls, on its full-decode worker, when a slot took a full picture: it
    // reaches OnFullDecoded on the GUI thread through the application, and is dropped if this
    // view has gone meanwhile (the worker is not joined before the view goes).
    std::function<void(int ringIndex)> fullDecodedNotice();
    // A frame at the next paint, or now.
    void Invalidate() { update(); }
    void RedrawNow() { repaint(); }

    // ---- moving through the list (GUI thread): the navigator's moves ----
    using StepKind = filelist::StepKind;
    filelist::Navigator& navigator() { return *navigator_; }
    bool MovePage(bool forward, StepKind kind, bool mouseTrigger = false) {
        return navigator_->MovePage(forward, kind, mouseTrigger);
    }
    bool MoveImage(bool forward, int cursor, bool ignoreEnd, StepKind kind) {
        return navigator_->MoveImage(forward, cursor, ignoreEnd, kind);
    }
    bool MoveOneImage(bool forward) { return navigator_->MoveOneImage(forward); }
    void GotoParent() { navigator_->GotoParent(); }
    void OpenAtCursor(bool mouseTrigger, bool filesOnly) {
        navigator_->OpenAtCursor(mouseTrigger, filesOnly);
    }
    // Twin mode on or off (DisplayImageCount): the page is shown again from its first image and
    // fitted.
    void SetTwinMode(bool on);
    // ShowOneImageWhenWgtH, written at once.
    void SetOneImageWhenWide(bool on);
    // ---- slide transitions (GUI thread) ----
    // A move showed another page: the new display items come in with the slide transition the
    // move allows and the settings choose (EnableEffect, EffectMode, the library entry's own
    // effect), unless a movie is on the new page. The transition starts once the new pictures
    // have textures and runs on the view's tick for EffectTime; input waits meanwhile.
    void ShowPageWithTransition(const filelist::PageChange& change);
    // The effect running (or waiting for the new pictures), 0 when none.
    int transitionMode() const { return transitionActive_ ? transitionMode_ : 0; }
    // EnableEffect, written at once.
    void SetEffectsEnabled(bool on);
    // Ends a running transition at once on the new page.
    void finishTransition();
    // Plays a sound file without waiting for it (set by the frame; none: silent).
    std::function<void(const QString& path)> playSound;

    // ---- the automatic slideshow (GUI thread) ----
    // On: the view's tick shows the next page once AutoSlideShowIntervalTime has passed since the
    // last change; at the end of the list AutoSlideShowEndListPolicy repeats it or ends the
    // slideshow.
    void SetAutoSlideshow(bool on);
    bool autoSlideshow() const { return slideshow_.running(); }

    // ---- movies (ViewMovies.cpp) ----
    // The movie the commands and the controller act on: that of the first visible item whose
    // slot holds an open movie; null when none.
    decode::SlotMovie* CurrentMovie();
    // The slot of CurrentMovie, or null.
    decode::ImageSlot* CurrentMovieSlot();
    // Plays the movies of the page shown and pauses those of slots no longer shown.
    void RunShownMovies();
    void PauseMoviesLeftBehind();
    // Movies stay on their first frame instead of starting (a frame drawn for a script).
    void holdMoviesOnFirstFrame(bool hold) { holdMovies_ = hold; }
    // Any open movie of the document plays.
    bool anyMoviePlaying();
    // The movie volume (a fraction 0..1, kept as `MovieVolume`) and the mute flag (not kept).
    double movieVolume() const { return movieVolume_; }
    bool movieMuted() const { return movieMuted_; }
    // The movie operations of the commands and the controller; each does nothing without a
    // current movie.
    void ToggleMoviePause();
    void ToggleMovieMute();
    void SetMovieVolume(double fraction);
    void SeekMovieSeconds(int mode, int seconds);
    void SeekMoviePercent(int mode, int percent);
    void SetMovieSpeed(int mode, int value);
    // A rate button: back to 100 when the rate is already `percent`, else `percent`; then play.
    void StepMovieRate(int percent);
    // Seeks to an absolute position and plays.
    void SeekMovieTo(decode::MovieTime position);
    // A texture of the device for a movie's frames; the view's context is left current.
    gpu::TextureRef makeMovieTexture(int width, int height);

    // ---- filters and tone curves (ViewFilters.cpp; GUI thread) ----
    // The effects of the program folder, read on first use.
    ShaderManager& shaders();
    // The effects of another program folder instead (a test's own effect files).
    void useEffectsOf(const QString& programFolder);
    // The effect images are drawn through (-1: none).
    int activeEffect() const { return activeEffect_; }
    // Makes an effect (or none, -1) the active one and redraws.
    void SelectEffect(int index);
    // A filter command for the effect of a menu command: mode 0 off (when it is the active one),
    // 1 on, 2 toggled.
    void SetFilter(int menuCommand, int mode);
    // "Change shader": the effect named by its file name; mode 0 none, 2 toggled, else on.
    void ChangeShader(const QString& name, int mode);
    // Whether an effect can be used: it is loaded now when it was not tried yet.
    bool EffectUsable(int index);
    // The active effect reads the tone curve (the tone curve controller is shown then).
    bool toneCurveActive();
    // The tone table the tone-curve effects read; after a change, toneTableChanged().
    ToneTable& toneTable() { return toneTable_; }
    void toneTableChanged();
    // The tone operations: each but Default first makes a tone-curve effect active.
    void ToneDefault();
    void TonePosterize(int gradations);
    void ToneNega();
    void ToneSolarize();
    void ToneHighContrast(double rate);
    void ToneLowContrast(double rate);
    void ToneBrighten(double rate);
    // Black and white points from the pictures on screen (not with a movie among them).
    void ToneAutoLevels(double blackFraction, double whiteFraction);

    // ---- base textures (ViewBaseTexture.cpp; GUI thread) ----
    // The folder of the descriptions and their pictures, beside the program.
    static QString baseTextureFolder();
    const BaseTextureConfig& baseTexture() const { return baseTexture_; }
    // Uses the first configuration of the named description; a description that cannot be read
    // switches the base texture off (with a message on standard error).
    void ChangeBaseTexture(const QString& name);
    void ClearBaseTexture();

    // ---- the file-list panels (GUI thread) ----
    // The panels' state: switched on, fade, where they were drawn.
    PanelState& panels() { return panels_; }
    const PanelState& panels() const { return panels_; }
    // The overlay drawn over the picture, taking the mouse first (none: no panels).
    void setOverlay(ViewOverlay* overlay) { overlay_ = overlay; }
    ViewOverlay* overlay() const { return overlay_; }
    // Sets the file-list cursor; with keepRow its row on the page moves with it.
    void SetFileListCursor(int position, bool keepRow);
    // Moves the file-list cursor by a number of entries, within the list, after showing the
    // panels fully; draws at once.
    void MoveFileListCursor(int delta);
    // A page up or down; while the panels are not fully shown it only shows them.
    void PageUpFileList();
    void PageDownFileList();
    // Command 10017's modes: 0 hide, 1 show, 2 toggle (shows a faded-out list too).
    void ShowFileList(int mode);
    // The thumbnail panel and the image information window (mode rule: 0 off, 1 on, 2 toggle).
    void ShowThumbnails(int mode);
    void ShowImageInfo(int mode);
    // The file-list text one pixel larger or smaller (8 to 24); only shows the panels while they
    // are not fully shown.
    void ChangeTextSize(int delta);
    // The panels are visible: fade level above 0, a panel switched on, no loupe.
    bool panelsVisible() const;
    bool thumbnailsVisible() const;
    // The pointer lies in the file list or the thumbnail panel as last drawn.
    bool pointerInFileList() const;
    bool pointerInThumbnails() const;
    // Whether the overlays are drawn: the window is active, or NoShowControllersOnInactive is off.
    bool overlaysShown() const;
    // The pointer in client (device) pixels.
    QPoint clientPointer() const;
    // Before the incremental search runs: the list made when there is none, the file list shown
    // fully and drawn at once. False when there is still no list to search.
    bool PrepareIncrementalSearch();
    // Orders the list again (once, or as the default ordering); the page stays.
    void SortFileList(int ordering, bool makeDefault);
    // Lists the container again; the cursor follows its entry.
    void ReloadFileList();
    // A blank cursor until the mouse moves.
    void HideCursorUntilMoved();

    // ---- marked files (GUI thread) ----
    // Toggles the marks of the images on screen, or of the entry under the file-list cursor.
    void MarkDisplayed();
    void MarkAtCursor();
    // Moves the marked files to the trash (asking first when `confirm`), takes them out of the
    // list and shows the entry that comes under the cursor.
    void DeleteMarked(bool confirm);
    // Moves these files (the file menu's choice) to the trash the same way, and shows the entry
    // that followed the one under the cursor.
    void TrashFiles(const QStringList& paths);
    // Starts the program the parameter text names on the files ($F, $MF, $DF, $P), waiting for
    // it unless asynchronous. No shell is involved.
    void ExecApplication(bool asynchronous, const QString& parameters);

    // The file menu for the marked entries, else the entry under the file-list cursor; with a
    // mouse trigger a panel widget under the pointer is asked first. Archive members are offered
    // as their copies in the temporary folder.
    void ShowFileContextMenu(bool mouseTrigger);

    // ---- bound input ----
    // The bindings the triggers run (owned by the frame).
    void setKeySettings(const commands::KeySettings* settings) { keySettings_ = settings; }
    // Runs the list bound to a trigger code with the current Shift and Ctrl state.
    void ExecuteKeyCommands(int code);
    // The same with the Shift and Ctrl state of the input that fired it.
    void ExecuteKeyCommands(int code, Qt::KeyboardModifiers modifiers);
    // Runs one binding command with its operands, as a menu item does.
    void RunCommand(commands::CommandId id, int operand, int second = 0);
    // Asks the frame for one of its commands (open, exit, full screen...), with an operand.
    void requestFrameCommand(int id, int operand) { emit frameCommand(id, operand); }
    filelist::Document& document() { return document_; }
    // The settings file the view was made with (keys it does not hold are read from it).
    platform::SettingsStore& settingsStore() { return store_; }

    // The file-list cursor: a list position, or -1.
    int fileListCursor() const { return navigator_->cursor(); }
    void setFileListCursor(int position) { navigator_->setCursor(position); }

    // View operations of the commands and menus. `animate` runs the 500 ms view change.
    void ApplyFit(int mode, bool preserve, bool animate = false);
    void Zoom(double factor, bool animate = false);
    void Rotate(Axis axis, double degrees, bool animate = false);
    void Pan(float dx, float dy);
    void SetAspectRatio(double x, double y);
    void TogglePerspective();
    void ToggleLoupe();
    void SetLeftDragMode(int mode);
    void SwapLeftRight(bool animate = false);
    // The loupe shown at a client position (scripts and tests).
    void ShowLoupeAt(int x, int y);

    bool loupeOn() const { return loupeOn_; }
    const Loupe& loupe() const { return loupe_; }
    const ViewGeometry& geometry() const { return geometry_; }
    const std::vector<DisplayItem>& items() const { return items_; }
    uint64_t frameCounter() const { return frameCounter_; }
    gpu::Device* device() { return device_.get(); }
    bool animating() const { return animation_.active(); }
    // An animated view change or a transition runs; input waits until it ends.
    bool busy() const { return animation_.active() || transitionActive_; }
    // While the view is busy, or earlier input still waits, queues `action` to run when the view
    // is idle and returns true; otherwise returns false and the caller goes on at once. Every
    // input that changes the view passes here, so effects keep the order of the input.
    bool deferWhileBusy(ViewInputQueue::Action action);
    // Runs `action` now, or once the view is idle and the input before it has run.
    void runWhenIdle(ViewInputQueue::Action action);
    // Input waiting for the view to become idle.
    std::size_t pendingInput() const { return inputQueue_.size(); }
    // Asks both text objects to be made again at the next frame (font settings changed).
    void RebuildTextObjects() { rebuildMainText_ = rebuildInfoText_ = true; }
    // Whether the window is full screen, as the frame set it (a window manager may not report
    // the state).
    void setFullScreen(bool on) { fullScreen_ = on; }
    bool fullScreen() const { return fullScreen_; }
    // In screen-saver mode a mouse move of more than 16 pixels closes the window.
    void setScreenSaverMode(bool on) { screenSaver_ = on; }
    TextObject& mainText() { return mainText_; }
    TextObject& infoText() { return infoText_; }
    // The background picture is read again at the next frame.
    void ReloadBackgroundImage() { backgroundReload_ = true; }

signals:
    void firstFramePresented();
    // The page shown last has been drawn in full and swapped to the screen.
    void pagePresented();
    // Another page is on screen (the caption follows it).
    void pageChanged();
    // The automatic slideshow started or stopped (the screen saver is held off while it runs).
    void autoSlideshowChanged(bool running);
    // A movie started or stopped playing (the screen saver is held off while one plays).
    void moviePlayingChanged();
    // The device was made (again), or is about to go with its context.
    void deviceCreated();
    void deviceReleasing();
    // The file menu for these local files (`extracted`: copies of archive members among them),
    // at a global point.
    void fileMenuRequested(const QStringList& paths, const QStringList& extracted, QPoint at);
    // A command for the frame (a menu command number, or a negative number for frame actions
    // without a menu item).
    void frameCommand(int id, int operand);

protected:
    void initializeGL() override;
    void paintGL() override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    void resizeGL(int width, int height) override;

private:
    // Plays a movie at the view's volume (none while muted).
    void runMovie(decode::SlotMovie& movie);
    // The first frame's device creation; on failure the user is told and the program ends with
    // exit code 1.
    void initDevice();
    bool createDevice();
    // The fit the settings promise for the next picture, for decoding it no larger than shown.
    decode::ViewBound::Fit boundFit() const;
    // Tells the document the view's size and fit when they changed.
    void publishViewBound(int width, int height);
    // Asks the document for the full pictures of items drawn larger than their pixels.
    void askForFullPictures();
    // Lets the document open the path it was given before the device existed.
    void openPendingPath();
    // After a resize: the back buffer follows the client size (at least 1 x 1).
    void ResetDevice();
    void releaseDevice();
    // The driver and the framebuffer into "tesuvo_d3d.log"; `failure` says why no device was made.
    void writeDeviceLog(const QByteArray& failure);
    void initTextObjects();
    void prepareItems(std::vector<DisplayItem>& items);
    bool prepareItem(DisplayItem& item);
    void setFrameStates();
    void drawBackgroundImage();
    void drawLoupe(const SceneLooks& looks);
    // The effect or base texture the pictures of this frame are drawn with.
    SceneLooks prepareLooks();
    void prepareBaseTexture();
    void makeToneCurveActive();
    // The luminance histogram of the pictures on screen, read back from their textures; none
    // without a device or with a movie among them.
    std::optional<ToneTable::Histogram> pictureHistogram();
    void drawLoupeTexts(const PixelRect& rect);
    // Why the page shows nothing (the document's notice), in a box in the middle of the view.
    void drawNotice();
    ClientSize clientSize() const;
    void startAnimation(const ViewGeometry& target, const std::vector<DisplayItem>& targetItems);
    FitOptions fitOptions() const;
    // ApplyFit without waiting for the view to be idle (the frame's own pending fit).
    void fitNow(int mode, bool preserve, bool animate);
    void onTick();
    // The slideshow's step when it is due.
    void slideshowTick();
    // Runs the waiting input once the view is idle.
    void drainInput();
    // Runs a key's bound list with the keys and the cursor as they were when the input came.
    void runKeyCommands(int code, Qt::KeyboardModifiers modifiers,
                        const commands::ExecutionContext& context);
    // One step of a left drag in `mode` (see leftDragMode), positions in device pixels.
    void dragStep(int mode, ClientSize client, QPoint from, QPoint to);
    void updateCursorShape(Qt::KeyboardModifiers modifiers);
    // A point of a mouse event in client (device) pixels.
    QPoint toClient(QPointF position) const;
    // Shows the panels fully (and the list they show), for the file-list commands.
    void raisePanels();
    // The mode rule on a panel's switch whose setting is written at once; false when nothing
    // changed.
    bool toggleShown(bool& shown, platform::NumberSetting key, int mode);
    // A page of the file list up (-1) or down (1).
    void pageFileList(int direction);
    // A pointer move that is no view drag: the widgets, then the panels' auto-display and fade.
    void pointerMovedOverPanels(QPoint at);
    // What a left drag does with these keys held: a MouseLDragMode value (pan, zoom, rotate),
    // or kLoupeDrag for the loupe's size and rate (Shift and Ctrl first, then the loupe, then the
    // drag mode setting).
    static constexpr int kLoupeDrag = 0;
    int leftDragMode(Qt::KeyboardModifiers modifiers) const;
    bool effectsEnabled() const;
    // In a frame, once the new page's pictures have textures: the fit's target, the effect's
    // particles, t = 0. Gives up (the page shows at once) when a picture cannot be prepared.
    void startTransitionWhenReady();
    // On the tick: the effect and the view's geometry at t = elapsed / EffectTime.
    void stepTransition();
    // The new page as it is at the end of the transition, the previous pictures gone. Takes no
    // lock: the items belong to the GUI thread.
    void endTransition();
    // After a mark change: the list's absence told, or a redraw.
    void marksChanged(bool haveList);
    // Runs a trash of the document with the freedesktop trash, tells the user what stayed, and
    // shows the entry that came under the cursor.
    void trashAndShowNext(
        const std::function<filelist::Document::TrashResult(const filelist::TrashFunction&)>& run);
    // Fills the page again from its first image (the page size rules changed).
    void showPageAgain();

    filelist::Document& document_;
    platform::SettingsStore& store_;
    platform::SettingsSnapshot settings_;

    std::unique_ptr<gpu::Device> device_;
    bool deviceFailed_ = false;
    bool glUnavailable_ = false;
    bool prepareOnly_ = false;
    uint64_t frameCounter_ = 0;
    bool firstFrameSeen_ = false;
    bool pictureDrawn_ = false;            // a frame has drawn a ready picture
    QString notice_;                       // the document's notice of the page shown, drawn over it
    bool pageDrawn_ = false;               // the last frame drew the whole page shown last
    bool frameWaitedForDocument_ = false;  // an item of this frame found the document busy
    bool firstPictureSeen_ = false;        // ... and it has been swapped to the screen
    decode::ViewBound publishedBound_;     // what the document was last told
    TextObject mainText_, infoText_;
    bool rebuildMainText_ = false, rebuildInfoText_ = false;

    ViewGeometry geometry_;
    std::vector<DisplayItem> items_;
    std::vector<DisplayItem> previousItems_;  // drawn while a transition runs
    bool refitPending_ = true;
    bool depthTest_ = false;
    bool transitionActive_ = false;  // both lists are drawn; input waits
    bool previousOnTop_ = true;
    int transitionMode_ = 0;
    bool transitionForward_ = true;
    std::unique_ptr<TransitionEffect> transition_;  // null until the new pictures are ready
    ViewAnimation transitionView_;                  // the fit's geometry, interpolated to t
    bool transitionFits_ = false;
    QElapsedTimer transitionClock_;  // from the start (t = 0), or from the wait for the pictures
    ViewAnimation animation_;
    QElapsedTimer animationClock_;
    ViewInputQueue inputQueue_;

    bool dragging_ = false;
    QPoint lastMouse_;
    bool loupeOn_ = false;
    Loupe loupe_;
    QPoint loupeCursor_;

    // The moves through the list, and what they ask of this view (dialogs, the new page).
    std::unique_ptr<filelist::NavigatorUi> navigatorUi_;
    std::unique_ptr<filelist::Navigator> navigator_;

    const commands::KeySettings* keySettings_ = nullptr;
    std::unique_ptr<commands::CommandTarget> commandTarget_;
    bool keyDown_ = false;
    bool rightDown_ = false;
    QPoint rightDownAt_;
    bool chord_ = false;
    commands::WheelSteps wheelSteps_;
    bool screenSaver_ = false;
    bool fullScreen_ = false;
    double movieVolume_ = 0.8;
    bool movieMuted_ = false;
    bool moviesAwaitPage_ = false;  // the page's movies start when it is first on screen
    bool holdMovies_ = false;
    std::optional<QPoint> screenSaverMouse_;

    decode::ImageSlot backgroundImage_;
    bool backgroundReload_ = true;

    std::unique_ptr<ShaderManager> shaders_;
    int activeEffect_ = -1;
    ToneTable toneTable_;
    bool toneTableDirty_ = true;
    BaseTextureConfig baseTexture_;
    decode::ImageSlot baseImage_;
    bool baseReload_ = true;

    PanelState panels_;
    ViewOverlay* overlay_ = nullptr;
    filelist::SlideshowTimer slideshow_;
    bool frameInactive_ = false;  // deactivated in favour of another program's window

    QTimer tick_;
    QElapsedTimer sinceMouseMoved_;
    bool cursorHidden_ = false;
};

}  // namespace tesuvo::display
