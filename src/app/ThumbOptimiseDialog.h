#pragma once

#include "filelist/ThumbnailOptimiser.h"

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tesuvo::filelist {
class Document;
class FileList;
}  // namespace tesuvo::filelist

namespace tesuvo::app {

// "Optimize Thumbnail": copies the thumbnails still in use into a work database beside the main
// one on a worker thread below normal priority, then puts it in place of the main file. "Stop"
// waits for the worker, deletes the work file and leaves the main database as it was.
class ThumbOptimiseDialog : public QDialog {
    Q_OBJECT
public:
    ThumbOptimiseDialog(filelist::Document& document, thumbdb::ThumbDBManager& store,
                        QWidget* parent = nullptr);
    ~ThumbOptimiseDialog() override;

    void setOptions(const filelist::OptimiseOptions& options);
    bool isRunning() const { return running_; }
    // The message of the last run's end: empty after a successful swap or a stop.
    const QString& lastError() const { return lastError_; }

public slots:
    void start();
    void stop();
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showProgress();
    void finish();
    void setRunningControls(bool running);

    filelist::Document& document_;
    thumbdb::ThumbDBManager& store_;
    filelist::FileList* markedList_ = nullptr;
    QCheckBox* dropOptical_ = nullptr;
    QCheckBox* dropRemote_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* info_ = nullptr;
    QTimer timer_;

    std::unique_ptr<thumbdb::ThumbDBManager> work_;  // only while a run goes on
    filelist::BatchProgress progress_;
    filelist::OptimiseCounts counts_;
    QString lastError_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    bool stoppedByUser_ = false;
    std::thread worker_;
};

}  // namespace tesuvo::app
