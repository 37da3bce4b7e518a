/*
 * Turns the navigator's requests into dialogs, redraws and panel changes on one ImageView. Calls
 * arrive through the NavigatorUi interface, and the object keeps nothing but a reference to the
 * view, so the view must outlive it. The level that hidePanelsForStep() returns is what
 * restorePanels() takes to undo the step. Each setBusy(true) needs its setBusy(false), because Qt
 * stacks override cursors.
 */
#include "display/ViewNavigatorUi.h"

#include "display/FileListBoundDialog.h"
#include "display/ImageView.h"
#include "platform/IdleSuspension.h"

#include <QApplication>
#include <QMessageBox>

namespace tesuvo::display {

namespace {

class ViewNavigatorUi : public filelist::NavigatorUi {
public:
    explicit ViewNavigatorUi(ImageView& view) : view_(view) {}

    filelist::FolderAnswer askNextFolder(const filelist::FileList& current, bool forward,
                                         bool confirmAtOnce) override {
        filelist::FolderSearchServices services;
        decode::CollectArchiveExtensions(services.archives);
        services.readLibrary = view_.document().readLibrary;
        // Declared before the dialog, so idle work stays suspended until the dialog has run and
        // been destroyed.
        const platform::IdleWorkSuspension holdIdleWork;
        FileListBoundDialog dialog(current, forward, confirmAtOnce, std::move(services),
                                   view_.window());
        filelist::FolderAnswer answer;
        switch (dialog.run()) {
            case FileListBoundDialog::Result::Go:
                answer.choice = filelist::FolderAnswer::Choice::Go;
                // Only Go carries a found folder; the other answers leave found as it was
                // constructed.
                answer.found = dialog.takeFound();
                break;
            case FileListBoundDialog::Result::Repeat:
                answer.choice = filelist::FolderAnswer::Choice::Repeat;
                break;
            case FileListBoundDialog::Result::Cancel:
                answer.choice = filelist::FolderAnswer::Choice::Cancel;
                break;
        }
        return answer;
    }

    void showMessage(const QString& text) override {
        const platform::IdleWorkSuspension holdIdleWork;
        QMessageBox::warning(view_.window(), QStringLiteral("Tesuvo"), text);
    }

    void pageChanged(const filelist::PageChange& change) override {
        view_.ShowPageWithTransition(change);
    }

    void playSound(const QString& path) override {
        // The view's playSound is an optional callback; with none set, the request is dropped.
        if (view_.playSound) view_.playSound(path);
    }

    void setBusy(bool busy) override {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

    void redraw() override { view_.update(); }

    void raisePanels(bool onlyWhenShown) override {
        PanelFade& fade = view_.panels().fade;
        // Level 0 means fully hidden. Panels that are partly faded count as shown and are brought
        // back to full.
        if (onlyWhenShown && fade.level() == 0) return;
        fade.showFully();
    }

    int hidePanelsForStep(bool mouseTrigger) override {
        PanelFade& fade = view_.panels().fade;
        // Read before hide(), so the caller gets the level to return to. It is also returned when
        // the panels stay, which makes restoring harmless.
        const int before = fade.level();
        if (!view_.settings().flag(platform::NumberSetting::FadeoutFileListWhenImageOpened))
            return before;
        // A step made with the mouse over the file list or the thumbnails keeps the panels, as the
        // user is working in them.
        if (mouseTrigger && (view_.pointerInFileList() || view_.pointerInThumbnails()))
            return before;
        fade.hide();
        return before;
    }

    void restorePanels(int level) override { view_.panels().fade.restoreLevel(level); }

private:
    ImageView& view_;
};

}  // namespace

std::unique_ptr<filelist::NavigatorUi> makeNavigatorUi(ImageView& view) {
    return std::make_unique<ViewNavigatorUi>(view);
}

}  // namespace tesuvo::display
