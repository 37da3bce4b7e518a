#pragma once

#include "app/CommandLineInfo.h"

#include <QByteArray>
#include <QString>

namespace tesuvo::app {

// Screen-saver mode: the program's own file name, cut after its last "." (a dot at position 0
// does not count), has the extension "scr" in any ASCII case. A copy or a link of the executable
// named "tesuvo.SCR" therefore runs as a screen saver.
bool isScreenSaverProgramName(const QString& programFileName);

// PATH with the plug-in folder put first, so that helper programs and libraries shipped beside the
// plug-ins are found there first. An unset or empty PATH gives the plug-in folder alone: an empty
// element would put the current folder on the search path.
QByteArray searchPathWithPluginFolderFirst(const QString& pluginDir, const QByteArray& oldPath);

struct StartupOpenInput {
    bool screenSaverMode = false;
    CommandLineInfo commandLine;
    QString lastPathName;  // LastPathName
    QString programDir;
    bool openLastImageAuto = true;  // OpenLastImageAuto
};

// What start-up opens, decided before any window exists.
struct StartupOpenPlan {
    enum class Action {
        Quit,               // end the process without a window (screen-saver preview)
        Open,               // open `path` in a normal window
        OpenAsScreenSaver,  // take the "SCRNSAVE" lock; when held, hide the cursor and open
                            // `path`; when another run holds it, quit
    };
    Action action = Action::Open;
    QString path;
    bool showScreenSaverHelp = false;  // string 143 before opening; screen-saver mode is left
    bool leaveScreenSaverMode = false;
    bool openLastImageRequest = false;
};

StartupOpenPlan decideStartupOpen(const StartupOpenInput& input);

}  // namespace tesuvo::app
