#pragma once

#include "filelist/ThumbnailBatch.h"

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tesuvo::filelist {
class Document;
class FileList;
}  // namespace tesuvo::filelist

namespace tesuvo::app {

// "Thumbnail batch creation": makes the thumbnail of every image below a folder on a worker
// thread below normal priority, showing its progress every 100 ms; "Stop" ends the walk at its
// next check and keeps what was made. While it runs the dialog cannot be closed.
class ThumbCreateDialog : public QDialog {
    Q_OBJECT
public:
    explicit ThumbCreateDialog(filelist::Document& document, QWidget* parent = nullptr);
    ~ThumbCreateDialog() override;

    void setTargetFolder(const QString& folder);
    bool isRunning() const { return running_; }

public slots:
    void start();
    void stop() { stop_ = true; }
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showProgress();
    void finish();
    void setRunningControls(bool running);

    filelist::Document& document_;
    filelist::FileList* markedList_ = nullptr;  // the list idled while the walk runs
    QLineEdit* folder_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_button_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* info_ = nullptr;
    QTimer timer_;

    filelist::BatchProgress progress_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace tesuvo::app
