#pragma once

#include "filelist/FolderSearchJob.h"

#include <QDialog>
#include <QTimer>

#include <memory>

class QLabel;
class QPushButton;

namespace tesuvo::display {

// "Go to next folder?": asked at the end of a list. The folder search runs in a worker from the
// moment the dialog opens; the label shows its progress every 100 ms. "Go to next folder" waits
// for the search (the worker's end arrives as a queued call, nothing polls) and closes with the
// folder found (or tells that there is none); "Repeat current folder" and "Cancel" stop the
// search and wait for its worker. Opened to confirm at once, it presses "Go to next folder"
// itself.
//
// `current` is the list searched; it must stay unchanged while the dialog lives (the navigator
// passes a copy of the document's list).
class FileListBoundDialog : public QDialog {
    Q_OBJECT
public:
    enum class Result { Go, Repeat, Cancel };

    FileListBoundDialog(const filelist::FileList& current, bool forward, bool confirmAtOnce,
                        filelist::FolderSearchServices services, QWidget* parent = nullptr);
    ~FileListBoundDialog() override;

    // Runs the dialog modally.
    Result run();
    // What the search found (after Go).
    filelist::FolderSearchResult takeFound() { return std::move(found_); }
    // The search's status text as the label shows it.
    QString statusText() const;

protected:
    void reject() override;

private:
    void onTick();
    void onGo();
    void onSearchEnded();
    void onRepeat();
    void finishWith(Result result);
    void stopSearch();

    bool forward_;
    bool confirmAtOnce_;
    bool goPressed_ = false;
    bool answered_ = false;  // Go has been answered (the message box may still be up)
    Result result_ = Result::Cancel;
    filelist::FolderSearchResult found_;
    filelist::FolderSearchJob job_;
    QTimer statusTimer_;
    QLabel* status_ = nullptr;
    QPushButton* goButton_ = nullptr;
};

}  // namespace tesuvo::display
