#pragma once

#include "filelist/FolderSearch.h"

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <memory>

class QLabel;
class QPushButton;
class QThread;

namespace tesuvo::display {

// "Goto next folder?": asked at the end of a list. The folder search runs in a worker from the
// moment the dialog opens; the label shows its progress every 100 ms. "Goto next folder" waits
// for the search and closes with the folder found (or tells that there is none); "Repeat current
// folder" and "Cancel" stop the search. Opened to confirm at once, it presses "Goto" itself.
class FileListBoundDialog : public QDialog {
    Q_OBJECT
public:
    enum class Result { Go, Repeat, Cancel };

    FileListBoundDialog(const filelist::FileListUtil& current, bool forward, bool confirmAtOnce,
                        filelist::FolderSearchServices services, QWidget* parent = nullptr);
    ~FileListBoundDialog() override;

    // Runs the dialog modally.
    Result run();
    // What the search found (after Go).
    filelist::FolderSearchResult takeFound() { return std::move(found_); }

protected:
    void reject() override;

private:
    void onTick();
    void onGo();
    void onRepeat();
    void finishWith(Result result);
    void stopSearch();

    bool forward_;
    bool confirmAtOnce_;
    Result result_ = Result::Cancel;
    filelist::FolderSearchResult found_;
    std::atomic<bool> searching_{false};
    QThread* worker_ = nullptr;
    QTimer statusTimer_;
    QTimer waitTimer_;
    QLabel* status_ = nullptr;
    QPushButton* goButton_ = nullptr;
};

}  // namespace tesuvo::display
