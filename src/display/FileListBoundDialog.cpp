/*
 * Asks whether to go on to another folder while a background job looks for one. The constructor
 * starts the job, and its end arrives as a queued onSearchEnded in the dialog's thread. onGo takes
 * the result if the job has finished; otherwise it notes the press and onSearchEnded completes it.
 * run() blocks until one of the answers has set result_.
 */
#include "display/FileListBoundDialog.h"

#include "platform/StringTable.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tesuvo::display {

namespace {

// onTick takes a status beginning with this text as a search still running, so it must match the
// start of the job's own status text.
const QString kSearching = QStringLiteral("Searching…");

}  // namespace

FileListBoundDialog::FileListBoundDialog(const filelist::FileList& current, bool forward,
                                         bool confirmAtOnce,
                                         filelist::FolderSearchServices services, QWidget* parent)
    : QDialog(parent),
      forward_(forward),
      confirmAtOnce_(confirmAtOnce),
      job_(current, forward, std::move(services)) {
    setObjectName(QStringLiteral("FileListBoundDialog"));
    setWindowTitle(QStringLiteral("Confirm"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Go to next folder?"), this));
    auto* group = new QGroupBox(QStringLiteral("Next folder"), this);
    auto* groupLayout = new QVBoxLayout(group);
    status_ = new QLabel(kSearching, group);
    status_->setObjectName(QStringLiteral("status"));
    status_->setMinimumWidth(360);
    groupLayout->addWidget(status_);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    goButton_ = new QPushButton(QStringLiteral("&Go to next folder"), this);
    goButton_->setObjectName(QStringLiteral("go"));
    goButton_->setDefault(true);
    auto* repeat = new QPushButton(QStringLiteral("&Repeat current folder"), this);
    repeat->setObjectName(QStringLiteral("repeat"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(goButton_);
    buttons->addWidget(repeat);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(goButton_, &QPushButton::clicked, this, &FileListBoundDialog::onGo);
    connect(repeat, &QPushButton::clicked, this, &FileListBoundDialog::onRepeat);
    connect(cancel, &QPushButton::clicked, this, &FileListBoundDialog::reject);

    // The search starts with the dialog; its end reaches the dialog as a queued call (dropped
    // when the dialog is gone, and the dialog waits for the worker before it goes).
    job_.start([this] {
        QMetaObject::invokeMethod(this, &FileListBoundDialog::onSearchEnded, Qt::QueuedConnection);
    });

    statusTimer_.setInterval(100);
    connect(&statusTimer_, &QTimer::timeout, this, &FileListBoundDialog::onTick);
}

FileListBoundDialog::~FileListBoundDialog() {
    stopSearch();
}

FileListBoundDialog::Result FileListBoundDialog::run() {
    statusTimer_.start();
    // Fires once exec() has its event loop running, and then acts like a press of the Go button.
    if (confirmAtOnce_) QTimer::singleShot(0, this, &FileListBoundDialog::onGo);
    exec();
    return result_;
}

QString FileListBoundDialog::statusText() const {
    return status_->text();
}

void FileListBoundDialog::onTick() {
    const QString text = job_.statusText();
    if (text.isEmpty()) return;  // the worker has not begun
    status_->setText(text);
    if (!text.startsWith(kSearching)) statusTimer_.stop();
}

void FileListBoundDialog::onGo() {
    // The message box below runs its own event loop, in which a queued onSearchEnded can call onGo
    // again. The flag, set before the box opens, keeps the result from being taken twice.
    if (answered_) return;
    goPressed_ = true;
    if (!job_.finished()) {
        goButton_->setText(kSearching);
        goButton_->setEnabled(false);
        return;  // onSearchEnded goes on
    }
    answered_ = true;
    // Shows the job's last status before the dialog closes or the message appears.
    onTick();
    found_ = job_.takeResult();
    if (found_.found && found_.list) return finishWith(Result::Go);
    // Unless the answer is Go, found_ is left empty, here as in onRepeat and reject.
    found_ = {};
    const QString message =
        forward_ ? platform::loadStringOr(139, "No images were found in the following folders.")
                 : platform::loadStringOr(140, "No images were found in the preceding folders.");
    QMessageBox::information(this, QStringLiteral("Tesuvo"), message);
    finishWith(Result::Cancel);
}

void FileListBoundDialog::onSearchEnded() {
    onTick();
    // The call may have been queued before the user cancelled; a hidden dialog must not answer any
    // more.
    if (goPressed_ && isVisible()) onGo();
}

void FileListBoundDialog::onRepeat() {
    stopSearch();
    found_ = {};
    finishWith(Result::Repeat);
}

// Escape and the window's close button end here too, so they also cancel the search.
void FileListBoundDialog::reject() {
    stopSearch();
    found_ = {};
    result_ = Result::Cancel;
    statusTimer_.stop();
    QDialog::reject();
}

// Calls the base class by name: going through the reject() above would replace Repeat with Cancel.
void FileListBoundDialog::finishWith(Result result) {
    statusTimer_.stop();
    result_ = result;
    if (result == Result::Go)
        QDialog::accept();
    else
        QDialog::reject();
}

// Runs again from the destructor after Repeat or Cancel, so job_.cancel() has to bear repeated
// calls.
void FileListBoundDialog::stopSearch() {
    statusTimer_.stop();
    job_.cancel();
}

}  // namespace tesuvo::display
