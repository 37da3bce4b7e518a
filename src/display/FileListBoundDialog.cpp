#include "display/FileListBoundDialog.h"

#include "platform/StringTable.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace tesuvo::display {

namespace {

const QString kSearching = QStringLiteral("Searching...");

QString textOr(int id, const char* fallback) {
    const QString text = platform::loadString(id);
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

}  // namespace

FileListBoundDialog::FileListBoundDialog(const filelist::FileListUtil& current, bool forward,
                                         bool confirmAtOnce,
                                         filelist::FolderSearchServices services, QWidget* parent)
    : QDialog(parent), forward_(forward), confirmAtOnce_(confirmAtOnce) {
    setObjectName(QStringLiteral("FileListBoundDialog"));
    setWindowTitle(QStringLiteral("Confirm"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Goto next folder?"), this));
    auto* group = new QGroupBox(QStringLiteral("Next folder"), this);
    auto* groupLayout = new QVBoxLayout(group);
    status_ = new QLabel(kSearching, group);
    status_->setObjectName(QStringLiteral("status"));
    status_->setMinimumWidth(360);
    groupLayout->addWidget(status_);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    goButton_ = new QPushButton(QStringLiteral("&Goto next folder"), this);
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

    // The search starts with the dialog, below normal priority.
    filelist::FolderSearch::setStatusText(kSearching);
    searching_ = true;
    worker_ = QThread::create([this, &current, services = std::move(services)] {
        filelist::FolderSearch search(services);
        found_ = search.FindNextFolder(current, forward_, true);
        searching_ = false;
    });
    worker_->start(QThread::LowPriority);

    statusTimer_.setInterval(100);
    connect(&statusTimer_, &QTimer::timeout, this, &FileListBoundDialog::onTick);
    waitTimer_.setInterval(100);
    connect(&waitTimer_, &QTimer::timeout, this, &FileListBoundDialog::onGo);
}

FileListBoundDialog::~FileListBoundDialog() {
    stopSearch();
    delete worker_;
}

FileListBoundDialog::Result FileListBoundDialog::run() {
    statusTimer_.start();
    if (confirmAtOnce_) QTimer::singleShot(0, this, &FileListBoundDialog::onGo);
    exec();
    return result_;
}

void FileListBoundDialog::onTick() {
    const QString text = filelist::FolderSearch::statusText();
    status_->setText(text);
    if (!text.startsWith(kSearching)) statusTimer_.stop();
}

void FileListBoundDialog::onGo() {
    if (searching_) {
        goButton_->setText(kSearching);
        goButton_->setEnabled(false);
        if (!waitTimer_.isActive()) waitTimer_.start();
        return;
    }
    waitTimer_.stop();
    worker_->wait();
    onTick();
    if (found_.found && found_.list) return finishWith(Result::Go);
    const QString message = forward_
                                ? textOr(139, "Cannot find any images in following directories.")
                                : textOr(140, "Cannot find any images in previous directories.");
    QMessageBox::information(this, QStringLiteral("Tesuvo"), message);
    found_ = {};
    finishWith(Result::Cancel);
}

void FileListBoundDialog::onRepeat() {
    stopSearch();
    found_ = {};
    finishWith(Result::Repeat);
}

void FileListBoundDialog::reject() {
    stopSearch();
    found_ = {};
    result_ = Result::Cancel;
    statusTimer_.stop();
    QDialog::reject();
}

void FileListBoundDialog::finishWith(Result result) {
    statusTimer_.stop();
    waitTimer_.stop();
    result_ = result;
    if (result == Result::Go)
        QDialog::accept();
    else
        QDialog::reject();
}

void FileListBoundDialog::stopSearch() {
    statusTimer_.stop();
    waitTimer_.stop();
    if (!worker_) return;
    if (worker_->isRunning()) {
        filelist::FolderSearch::requestCancel();
        worker_->wait();
    }
}

}  // namespace tesuvo::display
