#include "display/ViewNavigatorUi.h"

#include "display/CTesuvoView.h"
#include "display/FileListBoundDialog.h"
#include "platform/IdleSuspension.h"

#include <QApplication>
#include <QMessageBox>

namespace tesuvo::display {

namespace {

class ViewNavigatorUi : public filelist::NavigatorUi {
public:
    explicit ViewNavigatorUi(CTesuvoView& view) : view_(view) {}

    filelist::FolderAnswer askNextFolder(const filelist::FileListUtil& current, bool forward,
                                         bool confirmAtOnce) override {
        filelist::FolderSearchServices services;
        decode::CollectArchiveExtensions(services.archives);
        services.readLibrary = view_.document().readLibrary;
        const platform::SleepThreadUtil holdIdleWork;
        FileListBoundDialog dialog(current, forward, confirmAtOnce, std::move(services),
                                   view_.window());
        filelist::FolderAnswer answer;
        switch (dialog.run()) {
            case FileListBoundDialog::Result::Go:
                answer.choice = filelist::FolderAnswer::Choice::Go;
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
        const platform::SleepThreadUtil holdIdleWork;
        QMessageBox::warning(view_.window(), QStringLiteral("Tesuvo"), text);
    }

    void pageChanged() override { view_.ShowDocumentImages(false); }

    void setBusy(bool busy) override {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

    void redraw() override { view_.update(); }

private:
    CTesuvoView& view_;
};

}  // namespace

std::unique_ptr<filelist::NavigatorUi> makeNavigatorUi(CTesuvoView& view) {
    return std::make_unique<ViewNavigatorUi>(view);
}

}  // namespace tesuvo::display
