#include "app/Application.h"

#include "app/AboutDialog.h"
#include "app/ApplicationIcon.h"
#include "app/DeferredIconStyle.h"
#include "app/IdleWorkSuspension.h"
#include "app/OpenDialogFilter.h"
#include "app/ProgramHelp.h"
#include "app/StartupDecision.h"
#include "app/TemporaryFolder.h"
#include "decode/Ghostscript.h"
#include "decode/SusieHost.h"
#include "display/WaitCursor.h"
#include "filelist/FileListSettings.h"
#include "filelist/ListConfiguration.h"
#include "platform/Random.h"
#include "platform/StringTable.h"
#include "platform/Trace.h"

#include "display/OpenWithDesktop.h"
#include "tesuvo/Version.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <utility>

#include <clocale>
#include <cstdio>
#include <ctime>

namespace tesuvo::app {

using platform::NumberSetting;
using platform::StringSetting;

namespace {

// The program's file name as it was started: a copy or a link keeps its own name here, which is
// what screen-saver mode looks at.
QString startedProgramName(const QStringList& arguments) {
    return arguments.isEmpty() ? QString() : QFileInfo(arguments.front()).fileName();
}

QString baseNameWithoutExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

uint32_t calendarTimeLow32() {
    return static_cast<uint32_t>(std::time(nullptr));
}

}  // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv),
      paths_(platform::Paths::process()),
      store_(platform::SettingsStore::process()) {
    // Standard icons wait until they are shown, and with them Qt's image-format plug-ins.
    setStyle(new DeferredIconStyle);
    setApplicationName(QStringLiteral("tesuvo"));
    setApplicationDisplayName(QStringLiteral("Tesuvo"));
    // Wayland compositors match the window to the installed desktop entry (and its icon) by this.
    setDesktopFileName(QStringLiteral("io.github.tesuvo.Tesuvo"));
    setApplicationVersion(QString::fromLatin1(version::kText));
    setQuitOnLastWindowClosed(true);
}

Application::~Application() {
    idleScheduler_.reset();
    idleWork_.stopWorkers();
    idleHandler_.joinWorkers();
}

bool Application::InitInstance() {
    // The C library follows the user's locale for character classes; numbers stay in the C form
    // that settings files and the movie library expect.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    platform::trace("startup", QStringLiteral("begin"));

    // An option the program does not know ends it before any window, with the usage (what Qt
    // takes for itself is gone from the arguments by now).
    const CommandLineInfo commandLine = CommandLineInfo::parse(arguments().mid(1));
    if (!commandLine.unknownSwitch.isEmpty()) {
        const QString text =
            QStringLiteral("tesuvo: unknown option '%1'\n").arg(commandLine.unknownSwitch) +
            platform::helpText(programHelpPage());
        std::fputs(text.toLocal8Bit().constData(), stderr);
        exitCode_ = 2;
        return false;
    }

    // Language catalogue, accepted only for this exact product version.
    if (language_.install(paths_.programDir(), QString::fromLatin1(version::kText)) ==
        LanguageCatalogue::Result::VersionMismatch)
        QMessageBox::warning(nullptr, QStringLiteral("Tesuvo"),
                             LanguageCatalogue::versionMismatchMessage());

    if (paths_.programDir().isEmpty()) return false;
    if (!paths_.ensureFolders())
        qWarning("tesuvo: cannot create %s", qPrintable(paths_.settingsDir()));

    screenSaverMode_ = isScreenSaverProgramName(startedProgramName(arguments()));

    if (!screenSaverMode_ && !takeInstanceRole()) return false;
    platform::trace("startup", QStringLiteral("instance"));

    qputenv("PATH", searchPathWithPluginFolderFirst(paths_.pluginDir(), qgetenv("PATH")));
    platform::TransitionRandom::seed(calendarTimeLow32());
    recentFiles_.load(store_);

    readStartupSettings();
    askAboutOldThumbnailDatabase();
    platform::trace("startup", QStringLiteral("settings"));

    StartupOpenInput input;
    input.screenSaverMode = screenSaverMode_;
    input.commandLine = commandLine;
    input.lastPathName = store_.read(StringSetting::LastPathName);
    input.programDir = paths_.programDir();
    input.openLastImageAuto = startup_.openLastImageAuto;
    const StartupOpenPlan plan = decideStartupOpen(input);

    if (plan.action == StartupOpenPlan::Action::Quit) return false;
    if (plan.showScreenSaverHelp)
        QMessageBox::information(nullptr, QStringLiteral("Tesuvo"), platform::loadString(143));
    if (plan.leaveScreenSaverMode) screenSaverMode_ = false;
    openLastImageRequest_ = plan.openLastImageRequest;

    if (!openFirstPath(plan.path, plan.action == StartupOpenPlan::Action::OpenAsScreenSaver))
        return false;

    platform::trace("startup", QStringLiteral("opened"));
    frame_->showAsSaved();
    // The icon is drawn at run time; it can wait until the window has shown its first frame.
    connect(&frame_->view(), &display::ImageView::firstFramePresented, this,
            [] { setWindowIcon(applicationIcon()); });
    platform::trace("startup", QStringLiteral("shown"));
    platform::SimpleRandom::seed(static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch()) +
                                 1000u * calendarTimeLow32());

    // A logout or kill closes the window like the exit command, without its questions.
    terminationSignals_ = std::make_unique<platform::TerminationSignals>();
    connect(terminationSignals_.get(), &platform::TerminationSignals::terminationRequested, this,
            [this](int number) {
                platform::trace("terminate", QString::number(number));
                if (frame_) frame_->close();
            });

    idleHandler_.prefetchSwitch = startup_.prefetchFile;
    idleScheduler_ = std::make_unique<IdleScheduler>([this](int count) { return OnIdle(count); });
    // The pre-load of the next page waits until this one is on screen.
    connect(&frame_->view(), &display::ImageView::pagePresented, idleScheduler_.get(),
            &IdleScheduler::wake);
    // The list's thumbnails are made in idle time while the thumbnail panel is switched on; the
    // worker asks the view for a frame through the event queue (it is joined before the view
    // goes).
    filelist::ThumbnailPanelState& thumbnails = document_.thumbnailPanel();
    thumbnails.setWanted(store_.readFlag(NumberSetting::ShowThumb));
    thumbnails.setRedrawRequest([view = &frame_->view()] {
        QMetaObject::invokeMethod(
            view, [view] { view->update(); }, Qt::QueuedConnection);
    });

    if (reopenOffset_ >= 0) {
        // The folder was listed without a page when the display became ready (right after the
        // first frame); the history entry is shown then.
        const int id = command::kImageHistoryFirst + reopenOffset_;
        connect(
            &frame_->view(), &display::ImageView::firstFramePresented, frame_.get(),
            [frame = frame_.get(), id] { frame->onCommand(id); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    openLastImageRequest_ = false;
    started_ = true;
    return true;
}

// Single-instance control and the temporary folder. False when this process is to end because a
// running instance took over.
bool Application::takeInstanceRole() {
    const bool only1Instance = store_.readFlag(NumberSetting::Only1Instance);
    const QString programName = startedProgramName(arguments());
    instance_ = std::make_unique<platform::SingleInstance>(platform::SingleInstance::keyFor(
        baseNameWithoutExtension(programName.isEmpty() ? QStringLiteral("tesuvo") : programName),
        paths_.settingsDir()));
    const bool first = instance_->acquire();

    // Files taken out of archives by an earlier run are left in the temporary folder; only the
    // first instance may clear it, since a running one may still be using them.
    if (first)
        emptyAndCreateFolder(paths_.tempDir());
    else
        createFolder(paths_.tempDir());

    if (only1Instance && !first) {
        const CommandLineInfo commandLine = CommandLineInfo::parse(arguments().mid(1));
        const QString path = commandLine.fileName.isEmpty()
                                 ? QString()
                                 : QFileInfo(commandLine.fileName).absoluteFilePath();
        if (!platform::SingleInstance::sendToRunning(instance_->key(), path))
            platform::trace("handover-failed", path);
        else
            platform::trace("handed-over", path);
        exitCode_ = 0;
        return false;
    }
    if (first) {
        connect(instance_.get(), &platform::SingleInstance::activationRequested, this,
                [this](const QString& path) {
                    platform::trace("activation", path);
                    if (!frame_) return;
                    frame_->bringToFront();
                    if (path.isEmpty()) return;
                    // A path that cannot be opened is told here: the start that handed it over
                    // has ended already.
                    const display::WaitCursor busy;
                    document_.OpenPath(path);
                });
    }
    return true;
}

void Application::readStartupSettings() {
    StartupSettings& s = startup_;
    s.debugMode = store_.readFlag(NumberSetting::DebugMode);
    s.prefetchFile = store_.readFlag(NumberSetting::PrefetchFile);
    s.openLastImageAuto = store_.readFlag(NumberSetting::OpenLastImageAuto);
    s.enablePlayMovie = store_.readFlag(NumberSetting::EnablePlayMovie);
    s.dividedThumbMode = store_.readFlag(NumberSetting::DividedThumbMode);
    s.movieEndPolicy = store_.read(NumberSetting::MovieEndPolicy);
    s.susiePathName = store_.read(StringSetting::SusiePathName);
    filelist::ConfigureListsFromSettings(store_);  // the decoder tables and list settings
    s.respectLibjpeg = store_.readFlag(NumberSetting::Respect_libjpeg);
    s.respectInternalPngDecoder = store_.readFlag(NumberSetting::Respect_internalPNGDec);
    s.respectGdiplus = store_.readFlag(NumberSetting::Respect_Gdiplus);
    s.respectGhostscript = store_.readFlag(NumberSetting::Respect_Ghostscript);
    s.imageSizeThreshold = store_.read(NumberSetting::ImageSizeThreshold);
    s.thumbDbDir = store_.read(StringSetting::ThumbDBDir);
    s.thumbStoreImageQuality = store_.read(NumberSetting::ThumbStoreImageQuality);
    s.thumbPolygonSize = store_.read(NumberSetting::ThumbPolygonSize);
    s.texSize = store_.read(NumberSetting::TexSize);
    s.sortAlgorithm = store_.read(NumberSetting::SortAlgorithm);
    s.sortRule = store_.read(NumberSetting::SortRule);
    s.showUnknownFile = store_.readFlag(NumberSetting::ShowUnknownFile);
}

void Application::askAboutOldThumbnailDatabase() {
    const QString oldFile = paths_.cacheDir() + QStringLiteral("TesuvoThumb.kcf");
    if (!QFileInfo::exists(oldFile)) return;
    const IdleWorkSuspension holdIdleWork;
    if (QMessageBox::question(nullptr, QStringLiteral("Tesuvo"), platform::loadString(476),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        QFile::remove(oldFile);
}

// Creates the document's frame and view and opens the first path. A screen-saver run first takes
// the "SCRNSAVE" lock; when another run holds it, this one ends.
bool Application::openFirstPath(const QString& path, bool asScreenSaver) {
    if (asScreenSaver) {
        screenSaverLock_ = std::make_unique<platform::NamedLock>(QStringLiteral("SCRNSAVE"));
        if (!screenSaverLock_->tryAcquire()) return false;
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    }

    frame_ = std::make_unique<MainWindow>(document_, store_);
    platform::trace("startup", QStringLiteral("frame"));
    connect(frame_.get(), &MainWindow::applicationCommand, this, &Application::onCommand);
    frame_->view().OnInitialUpdate();
    frame_->view().setScreenSaverMode(asScreenSaver);
    document_.setSettingsStore(&store_);
    // The GUI thread never waits for Ghostscript: documents are listed and their pages rendered
    // on the document's prefetch thread.
    decode::MarkInteractiveThread();
    document_.setRendersDocumentsAhead(true);
    document_.onOpened = [this](const QString& opened) {
        recentFiles_.add(opened);
        openedSinceShown_ = true;
    };
    document_.onShown = [this] {
        if (frame_) frame_->view().ShowDocumentImages(std::exchange(openedSinceShown_, false));
    };
    // Once the window is up the box is shown from the event loop: a failure can be met while the
    // view handles a frame (the pending path opens after the first swap), where a modal box must
    // not run. Before that (the first path cannot be opened and the program ends) it is shown at
    // once.
    document_.onError = [this](const QString& message) {
        const auto tell = [this, message] {
            platform::trace("told", message);
            const IdleWorkSuspension holdIdleWork;
            QMessageBox::warning(frame_.get(), QStringLiteral("Tesuvo"), message);
        };
        if (frame_ && frame_->isVisible())
            QMetaObject::invokeMethod(this, tell, Qt::QueuedConnection);
        else
            tell();
    };
    // The folder of a single opened image has been listed (on the list worker's thread): the
    // caption shows the image's place in the list from now on, and the file-list cursor stands
    // on it.
    document_.onListed = [frame = frame_.get()] {
        QMetaObject::invokeMethod(frame, &MainWindow::updateTitle, Qt::QueuedConnection);
        QMetaObject::invokeMethod(&frame->view(), &display::ImageView::CurrentImageListed,
                                  Qt::QueuedConnection);
    };
    // From the full-decode worker: the view makes textures of the full picture.
    document_.onFullDecoded = frame_->view().fullDecodedNotice();
    // From the pre-load worker: the GUI thread makes the textures of the next page.
    document_.onPreloaded = [view = &frame_->view()] {
        QMetaObject::invokeMethod(view, &display::ImageView::PrepareAhead, Qt::QueuedConnection);
    };

    // The last image shown is opened again when the image history still holds it (an offset read
    // from the settings counts only within the history); the start-up folder is then listed
    // without a page of its own.
    reopenOffset_ = -1;
    if (openLastImageRequest_ && !asScreenSaver) {
        const int offset = store_.read(NumberSetting::LastShowImageHistoryOffset);
        if (document_.history().at(filelist::History::Images, offset)) reopenOffset_ = offset;
    }
    // The document tells the user about a failed open (onError); the program then ends.
    if (!document_.OpenPath(path, reopenOffset_ < 0)) {
        const QString message = path + platform::loadString(146);
        std::fprintf(stderr, "tesuvo: %s\n", message.toUtf8().constData());
        exitCode_ = 1;
        frame_.reset();
        return false;
    }
    return true;
}

int Application::ExitInstance() {
    decode::AbortSolidExtraction();
    idleScheduler_.reset();
    idleWork_.stopWorkers();
    idleHandler_.joinWorkers();
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    // A process that ended during start-up (a second instance, say) never read the list.
    if (started_) recentFiles_.save(store_);
    return exitCode_;
}

bool Application::OnIdle(int count) {
    return idleHandler_.onIdle(count, false);
}

void Application::onCommand(int id) {
    switch (id) {
        case command::kFileOpen:
            openFileDialog();
            return;
        case command::kExit:
            exitWithLibraryPrompt();
            return;
        case command::kAbout: {
            const IdleWorkSuspension holdIdleWork;
            AboutDialog(QUrl::fromLocalFile(paths_.manualFile()), frame_.get()).exec();
            return;
        }
        case command::kManual:
            openDocumentation(QString());
            return;
        case command::kWebPage:
            openDocumentation(QStringLiteral("about"));
            return;
        case command::kBoard:
            openDocumentation(QStringLiteral("support"));
            return;
        default:
            return;
    }
}

void Application::openFileDialog() {
    const IdleWorkSuspension holdIdleWork;
    const QString current = document_.containerPath();
    const QString folder = QFileInfo(current).isDir() ? current : QFileInfo(current).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(
        frame_.get(), QString(), folder,
        openDialogFilter(decode::DecoderTables::process(),
                         filelist::FileListSettings::process().respectGhostscript));
    if (chosen.isEmpty()) return;
    document_.OpenPath(chosen);  // a failure is told by the document (onError)
}

void Application::exitWithLibraryPrompt() {
    if (document_.isLibraryModified()) {
        const QString library = document_.libraryPath();
        const auto answer = QMessageBox::question(frame_.get(), QStringLiteral("Tesuvo"),
                                                  library + platform::loadString(144),
                                                  QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            const bool saved = document_.saveLibrary();
            QGuiApplication::restoreOverrideCursor();
            if (!saved) {
                // The library stays modified and the program open: nothing is lost, and the
                // next exit asks again.
                QMessageBox::warning(frame_.get(), QStringLiteral("Tesuvo"),
                                     library + platform::loadString(145));
                return;
            }
        }
    }
    if (frame_) frame_->close();
}

void Application::openDocumentation(const QString& fragment) {
    QUrl url = QUrl::fromLocalFile(paths_.manualFile());
    if (!fragment.isEmpty()) url.setFragment(fragment);
    display::openWithDesktop(frame_.get(), url);
}

}  // namespace tesuvo::app
