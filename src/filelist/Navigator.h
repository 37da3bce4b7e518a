#pragma once

#include "filelist/Document.h"
#include "filelist/FolderSearch.h"
#include "platform/SettingsStore.h"

#include <QString>

namespace tesuvo::filelist {

// What a move is: a page (or one image) of the list, a folder, or the slideshow's next page.
enum class StepKind { Image, Folder, Slideshow };

// How a move's new page comes on screen: with a slide transition, or at once.
struct PageChange {
    bool forward = true;
    // The page may animate: a move within the list (not a switch to another list, not the open
    // at the file-list cursor).
    bool transition = false;
    // The library options of the image left (the first on screen moving forward, the last moving
    // backward): its own transition effect when set.
    bool entryHasEffect = false;
    int entryEffect = 0;
};

// The user's answer to "Go to next folder?", with what the search found when it is Go.
struct FolderAnswer {
    enum class Choice { Go, Repeat, Cancel };
    Choice choice = Choice::Cancel;
    FolderSearchResult found;
};

// What moving through a list needs from the user interface. The navigator calls every one of
// these without any lock of the document held, so a dialog's event loop may draw freely.
class NavigatorUi {
public:
    virtual ~NavigatorUi() = default;

    // "Go to next folder?": searches for the next (or previous) folder with images, starting from
    // `current` (a copy of the document's list, alive for the call). With confirmAtOnce the
    // answer is Go as soon as the search has found a folder; when it finds none the user is told
    // and the answer is Cancel.
    virtual FolderAnswer askNextFolder(const FileList& current, bool forward,
                                       bool confirmAtOnce) = 0;
    // A message for the user (a path that could not be shown).
    virtual void showMessage(const QString& text) = 0;
    // Another page is on screen: display items anew (animated as `change` allows), the caption
    // follows.
    virtual void pageChanged(const PageChange& change) = 0;
    // Plays a sound file without waiting for it (the slide sound of a move).
    virtual void playSound(const QString& path) = 0;
    // A long step begins or ends (the wait cursor).
    virtual void setBusy(bool busy) = 0;
    // Something visible changed (the file-list cursor, a new path).
    virtual void redraw() = 0;

    // The file-list panels. A move brings them to full level when they show at all
    // (onlyWhenShown), the parent folder and the open at the cursor always.
    virtual void raisePanels(bool onlyWhenShown) = 0;
    // An image step hides them at once (FadeoutFileListWhenImageOpened) unless a mouse trigger
    // fired over them; returns the level to put back when the step fails.
    virtual int hidePanelsForStep(bool mouseTrigger) = 0;
    virtual void restorePanels(int level) = 0;
};

// Moving the document's page through its list: the next or previous page or folder, one image
// in twin mode, the slideshow step, the parent folder and the entry under the file-list cursor,
// with the end-of-list rule (DefaultReachListEndPolicy, NoMoveDirWhenMark,
// AutoSlideShowEndListPolicy). It owns the file-list cursor.
//
// Threads: the GUI thread, with no document lock held by the caller. A move takes the load lock
// while it reads the list and changes the page; it lets go of it before it asks the user anything,
// and after the answer takes it again and goes on only when the list and the page are still those
// it asked about.
class Navigator {
public:
    Navigator(Document& document, const platform::SettingsSnapshot& settings, NavigatorUi& ui);
    // A move whose pages are still being rendered ends here: its continuation would reach a
    // navigator that is gone.
    ~Navigator() { document_.dropDeferredWork(); }
    Navigator(const Navigator&) = delete;
    Navigator& operator=(const Navigator&) = delete;

    // The next or previous page, or folder. False when nothing moved.
    bool MovePage(bool forward, StepKind kind, bool mouseTrigger = false);
    // Shows the page from `cursor` (a list position the caller chose) after applying the
    // end-of-list rule (unless ignoreEnd).
    bool MoveImage(bool forward, int cursor, bool ignoreEnd, StepKind kind);
    // Twin pages: shifts the pair by one image.
    bool MoveOneImage(bool forward);
    // The slideshow's next page. False when the slideshow ends here (the list wrapped and
    // AutoSlideShowEndListPolicy says to stop).
    bool SlideshowStep();
    // Opens the folder holding the current folder, archive or library; the cursor goes to the
    // container left.
    void GotoParent();
    // Opens the entry under the file-list cursor: a folder, archive or library as a new path
    // (not with filesOnly), an image as the page.
    void OpenAtCursor(bool mouseTrigger, bool filesOnly);
    // Moves the file-list cursor by a number of entries, within the list; its row on the page
    // follows (the list scrolls only at the page's edges).
    void MoveCursor(int delta);

    // The file-list cursor: a list position, or -1 before the first list.
    int cursor() const { return cursor_; }
    // Its row on the visible page of the file list.
    int cursorRow() const { return cursorRow_; }
    // Sets the cursor (`SetFileListCursor`): with keepRow the row moves with it within the page.
    void setCursor(int position, bool keepRow = false);
    // A cursor without an entry (-1: the page was shown before its list existed) goes to the
    // first image on screen once the list has it. True when the cursor moved. Takes the load lock.
    bool placeCursorOnShownPage();
    // Rows on a page of the file list (FileListColumn, 1 to 200).
    int rowsPerPage() const;

private:
    enum class EndRule { GoOn, Stop, AskFolder, ConfirmFolder };
    struct Outcome;

    EndRule endRule(const FileList& list, bool forward, int reference, StepKind kind) const;
    // The part of a move that runs under the load lock (and lets go of it while asking).
    Outcome moveLocked(bool forward, int cursor, bool ignoreEnd, StepKind kind);
    Outcome switchToFound(bool forward, bool folderCommand, FolderSearchResult found);
    Outcome switchNow(bool forward, std::unique_ptr<FileList> list, int position);
    Outcome showFrom(bool forward, int cursor, bool ignoreEnd, const PageChange& change);
    // The sound of a move that leaves the page: the reference entry's own, else
    // SlideSEWaveFilePath.
    void playSlideSound(const FileListEntry* reference);
    // Tells the user and the view what the locked part did; its answer is the move's result.
    bool finish(const Outcome& outcome);

    Document& document_;
    const platform::SettingsSnapshot& settings_;
    NavigatorUi& ui_;
    int cursor_ = -1;
    int cursorRow_ = 4;
    bool transitionsOff_ = false;  // the open at the cursor shows its page without a transition
};

}  // namespace tesuvo::filelist
