#pragma once

#include "app/CommandLineInfo.h"
#include "app/DocumentIdleWork.h"
#include "app/IdleHandler.h"
#include "app/IdleScheduler.h"
#include "app/LanguageCatalogue.h"
#include "app/MainWindow.h"
#include "app/RecentFileList.h"
#include "filelist/Document.h"
#include "platform/NamedLock.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

#include <memory>

namespace tesuvo::app {

// The application object: start-up and instance control, the idle handler that starts the
// document's background workers, and the application's own commands. GUI thread only.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // The start-up sequence. False ends the process at once, with exitCode().
    bool InitInstance();
    // Closing work after the event loop has ended; returns the process exit code.
    int ExitInstance();
    // Idle-time scheduling of background work; true asks for more idle calls.
    bool OnIdle(int count);

    void onCommand(int id);

    int exitCode() const { return exitCode_; }
    bool isScreenSaverMode() const { return screenSaverMode_; }
    filelist::Document& document() { return document_; }
    MainWindow* mainFrame() { return frame_.get(); }

private:
    bool takeInstanceRole();
    void readStartupSettings();
    void askAboutOldThumbnailDatabase();
    bool openFirstPath(const QString& path, bool asScreenSaver);
    void exitWithLibraryPrompt();
    void openFileDialog();
    void openDocumentation(const QString& fragment);

    const platform::Paths& paths_;
    platform::SettingsStore& store_;
    LanguageCatalogue language_;
    filelist::Document document_;
    DocumentIdleWork idleWork_{document_};
    IdleHandler idleHandler_{idleWork_};
    std::unique_ptr<IdleScheduler> idleScheduler_;
    std::unique_ptr<platform::SingleInstance> instance_;
    std::unique_ptr<platform::NamedLock> screenSaverLock_;
    std::unique_ptr<MainWindow> frame_;
    std::unique_ptr<platform::TerminationSignals> terminationSignals_;
    RecentFileList recentFiles_;

    bool started_ = false;  // start-up completed and the main window shown
    bool screenSaverMode_ = false;
    bool openLastImageRequest_ = false;
    int reopenOffset_ = -1;  // the image history position opened once the display is ready
    int exitCode_ = 0;
    bool openedSinceShown_ = false;  // a path was opened since the view last took the page

    // Start-up settings, read in this order before any window exists.
    struct StartupSettings {
        bool debugMode = false;
        bool prefetchFile = true;
        bool openLastImageAuto = true;
        bool enablePlayMovie = true;
        bool dividedThumbMode = true;
        int movieEndPolicy = 1;
        QString susiePathName;
        bool respectLibjpeg = true;
        bool respectInternalPngDecoder = true;
        bool respectGdiplus = true;
        bool respectGhostscript = true;
        int imageSizeThreshold = 0;
        QString thumbDbDir;
        int thumbStoreImageQuality = 1;
        int thumbPolygonSize = 96;
        int texSize = 6;
        int sortAlgorithm = 0;
        int sortRule = 0;
        bool showUnknownFile = true;
    } startup_;
};

}  // namespace tesuvo::app
