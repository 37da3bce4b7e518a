/*
 * Runs the batch walk on one worker thread while the dialog stays responsive. start() marks the
 * document's list, resets the shared state and launches the worker; the timer then calls
 * showProgress() on the GUI thread, which copies the progress into the label until it sees
 * running_ false and hands over to finish(). The threads meet in progress_ and the atomic flags
 * running_ and stop_; the widgets are touched on the GUI thread alone.
 */
#include "app/ThumbCreateDialog.h"

#include "filelist/Document.h"
#include "platform/StringTable.h"
#include "platform/ThreadPriority.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tesuvo::app {

ThumbCreateDialog::ThumbCreateDialog(filelist::Document& document, QWidget* parent)
    : QDialog(parent), document_(document) {
    setWindowTitle(tr("Thumbnail batch creation"));
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("targetFolder"));
    browse_ = new QPushButton(QStringLiteral("..."), this);
    start_ = new QPushButton(tr("Start"), this);
    start_->setObjectName(QStringLiteral("start"));
    stop_button_ = new QPushButton(tr("Stop"), this);
    stop_button_->setObjectName(QStringLiteral("stop"));
    stop_button_->setEnabled(false);
    close_ = new QPushButton(tr("Close"), this);
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("info"));
    info_->setWordWrap(true);
    info_->setMinimumSize(360, 48);

    auto* target = new QHBoxLayout;
    target->addWidget(new QLabel(tr("Target folder"), this));
    target->addWidget(folder_, 1);
    target->addWidget(browse_);
    auto* infoBox = new QGroupBox(tr("Info"), this);
    (new QVBoxLayout(infoBox))->addWidget(info_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {start_, stop_button_, close_}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        tr("Thumbnails are made for all images in the chosen folder and its subfolders."), this));
    // The rows were made without a parent; addLayout hands them to the dialog's layout, which then
    // owns them.
    layout->addLayout(target);
    layout->addWidget(infoBox);
    layout->addLayout(buttons);

    connect(browse_, &QPushButton::clicked, this, [this] {
        const QString chosen =
            QFileDialog::getExistingDirectory(this, tr("Select target folder"), folder_->text());
        if (!chosen.isEmpty()) folder_->setText(chosen);
    });
    connect(start_, &QPushButton::clicked, this, &ThumbCreateDialog::start);
    connect(stop_button_, &QPushButton::clicked, this, &ThumbCreateDialog::stop);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &ThumbCreateDialog::showProgress);
}

ThumbCreateDialog::~ThumbCreateDialog() {
    stop_ = true;
    // A std::thread destroyed while still joinable ends the process, and the worker uses members
    // of this dialog, so it must be over first.
    if (worker_.joinable()) worker_.join();
}

void ThumbCreateDialog::setTargetFolder(const QString& folder) {
    folder_->setText(folder);
}

void ThumbCreateDialog::start() {
    const QString folder = folder_->text().trimmed();
    if (folder.isEmpty()) {
        QMessageBox::information(this, windowTitle(), platform::loadString(291));
        return;
    }
    if (running_) return;
    // A walk that has ended leaves its thread joinable until it is joined, and assigning a new
    // thread over it would terminate the program.
    if (worker_.joinable()) worker_.join();
    // The document's list is marked as being rebuilt, which idles the panel's thumbnail worker;
    // taking the global list lock waits for a run of it that is under way. The mark is taken
    // off when the walk ends.
    markedList_ = document_.list();
    if (markedList_) markedList_->setBuilding(true);
    { const std::lock_guard waitForPanelWorker(filelist::GlobalListLock()); }
    setRunningControls(true);
    // Progress and flags are set before the thread exists: running_ set afterwards could overwrite
    // the false of a very short walk, and the timer would never reach finish().
    progress_.reset();
    stop_ = false;
    running_ = true;
    // The folder is captured by value, so the worker never reads the line edit.
    worker_ = std::thread([this, folder] {
        platform::lowerCurrentThreadPriority();
        filelist::ThumbnailBatch(progress_, stop_).run(folder);
        running_ = false;
    });
    timer_.start();
}

void ThumbCreateDialog::showProgress() {
    if (!running_) {
        finish();
        return;
    }
    const auto [count, path] = progress_.snapshot();
    // arg() is applied to the literal before the path is added, so a "%1" inside a path stays as
    // it is. A count of 12 gives "(12)" with the path on the next line.
    info_->setText(platform::loadString(292) + QStringLiteral("(%1)\n").arg(count) + path);
}

void ThumbCreateDialog::finish() {
    timer_.stop();
    // When the timer leads here running_ is already false, so the join waits only for the thread
    // to return.
    if (worker_.joinable()) worker_.join();
    info_->setText(platform::loadString(290));
    setRunningControls(false);
    // The panel may make thumbnails again (when its list is still the one that was marked).
    if (markedList_ && document_.list() == markedList_) markedList_->setBuilding(false);
    markedList_ = nullptr;
}

void ThumbCreateDialog::setRunningControls(bool running) {
    for (QWidget* widget : {static_cast<QWidget*>(folder_), static_cast<QWidget*>(browse_),
                            static_cast<QWidget*>(close_), static_cast<QWidget*>(start_)})
        widget->setEnabled(!running);
    stop_button_->setEnabled(running);
}

// accept() and reject() both end here, so one test holds the dialog open for either.
void ThumbCreateDialog::done(int result) {
    if (running_) return;  // Enter, Esc and the close box do nothing while it runs
    QDialog::done(result);
}

void ThumbCreateDialog::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace tesuvo::app
