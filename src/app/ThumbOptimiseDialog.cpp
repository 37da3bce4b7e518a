/*
 * Rebuilds the thumbnail database without its unused entries in three steps: PrepareOptimisation
 * sets up work_, the worker copies into it, and finish() swaps it in on the GUI thread. finish()
 * is reached from the timer when running_ turns false, or from stop() after it has joined the
 * worker; a work_ that is still set marks a run not yet finished. counts_ is a plain member,
 * written by the worker and read only after the join.
 */
#include "app/ThumbOptimiseDialog.h"

#include "filelist/Document.h"
#include "platform/StringTable.h"
#include "platform/ThreadPriority.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tesuvo::app {

ThumbOptimiseDialog::ThumbOptimiseDialog(filelist::Document& document,
                                         thumbdb::ThumbDBManager& store, QWidget* parent)
    : QDialog(parent), document_(document), store_(store) {
    setWindowTitle(tr("Optimize Thumbnails"));
    dropOptical_ = new QCheckBox(tr("Also delete thumbnails of images on CD/DVD."), this);
    dropRemote_ = new QCheckBox(tr("Also delete thumbnails of images on network drives."), this);
    start_ = new QPushButton(tr("Start"), this);
    start_->setObjectName(QStringLiteral("start"));
    stopButton_ = new QPushButton(tr("Stop"), this);
    stopButton_->setObjectName(QStringLiteral("stop"));
    stopButton_->setEnabled(false);
    close_ = new QPushButton(tr("Close"), this);
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("info"));
    info_->setWordWrap(true);
    info_->setMinimumSize(360, 48);

    auto* infoBox = new QGroupBox(tr("Info"), this);
    (new QVBoxLayout(infoBox))->addWidget(info_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {start_, stopButton_, close_}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Delete unused thumbnails."), this));
    layout->addWidget(dropOptical_);
    layout->addWidget(dropRemote_);
    layout->addWidget(infoBox);
    layout->addLayout(buttons);

    connect(start_, &QPushButton::clicked, this, &ThumbOptimiseDialog::start);
    connect(stopButton_, &QPushButton::clicked, this, &ThumbOptimiseDialog::stop);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &ThumbOptimiseDialog::showProgress);
}

ThumbOptimiseDialog::~ThumbOptimiseDialog() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    // work_ is still set here only when finish() did not run after the last start; its file is
    // then deleted without a swap.
    if (work_) {
        // The path is copied before reset() destroys the object that gives it.
        const QString workPath = work_->DatabasePath();
        work_.reset();
        QFile::remove(workPath);
    }
}

void ThumbOptimiseDialog::setOptions(const filelist::OptimiseOptions& options) {
    dropOptical_->setChecked(options.dropOptical);
    dropRemote_->setChecked(options.dropRemote);
}

void ThumbOptimiseDialog::start() {
    if (running_) return;
    if (worker_.joinable()) worker_.join();
    lastError_.clear();
    markedList_ = document_.list();
    // Marked before the lock is taken, so that no new panel run begins once the wait below is
    // over.
    if (markedList_) markedList_->setBuilding(true);
    // Waits for a run of the panel's thumbnail worker that is under way.
    { const std::lock_guard waitForPanelWorker(filelist::GlobalListLock()); }

    work_ = std::make_unique<thumbdb::ThumbDBManager>();
    const QString error = filelist::PrepareOptimisation(store_, *work_);
    if (!error.isEmpty()) {
        // work_ must be null again, or finish() and the destructor would take this for an open
        // run.
        work_.reset();
        lastError_ = error;
        if (markedList_ && document_.list() == markedList_) markedList_->setBuilding(false);
        QMessageBox::warning(this, windowTitle(), error);
        return;
    }
    setRunningControls(true);
    progress_.reset();
    counts_ = {};
    stop_ = false;
    stoppedByUser_ = false;
    // Set before the thread starts, so the worker's own false cannot be overwritten.
    running_ = true;
    // The check boxes are read here on the GUI thread; the worker gets its own copy of the
    // choices.
    const filelist::OptimiseOptions options{dropOptical_->isChecked(), dropRemote_->isChecked()};
    worker_ = std::thread([this, options] {
        platform::lowerCurrentThreadPriority();
        counts_ = filelist::CopyUsedThumbnails(store_, *work_, options, progress_, stop_);
        running_ = false;
    });
    timer_.start();
}

void ThumbOptimiseDialog::stop() {
    if (!running_) return;
    // Makes finish() discard the work file even when the copy had just completed and
    // counts_.stopped is false.
    stoppedByUser_ = true;
    stop_ = true;
    // Blocks the GUI thread until the worker has noticed stop_ and returned.
    if (worker_.joinable()) worker_.join();
    finish();
}

void ThumbOptimiseDialog::showProgress() {
    if (!running_) {
        finish();
        return;
    }
    const auto [count, path] = progress_.snapshot();
    info_->setText(platform::loadString(360) + QStringLiteral("(%1)\n").arg(count) + path);
}

void ThumbOptimiseDialog::finish() {
    if (!work_) return;  // already finished
    timer_.stop();
    if (worker_.joinable()) worker_.join();
    info_->setText(platform::loadString(290));
    setRunningControls(false);
    if (markedList_ && document_.list() == markedList_) markedList_->setBuilding(false);
    markedList_ = nullptr;

    if (stoppedByUser_ || counts_.stopped) {
        const QString workPath = work_->DatabasePath();
        work_.reset();
        QFile::remove(workPath);
        return;
    }
    // The swap needs both databases, so work_ is released only afterwards. On failure the dialog
    // stays open and lastError_ keeps the message; on success accept() closes it.
    lastError_ = filelist::SwapOptimisedDatabase(store_, *work_);
    work_.reset();
    if (!lastError_.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), lastError_);
        return;
    }
    // running_ is false by now, so done() lets this through.
    accept();
}

void ThumbOptimiseDialog::setRunningControls(bool running) {
    // The widgets are of two classes; the casts give the braced list one element type.
    for (QWidget* widget : {static_cast<QWidget*>(dropOptical_), static_cast<QWidget*>(dropRemote_),
                            static_cast<QWidget*>(close_), static_cast<QWidget*>(start_)})
        widget->setEnabled(!running);
    stopButton_->setEnabled(running);
}

void ThumbOptimiseDialog::done(int result) {
    // Covers the Close button, Esc and accept() alike, since each ends in done().
    if (running_) return;
    QDialog::done(result);
}

void ThumbOptimiseDialog::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace tesuvo::app
