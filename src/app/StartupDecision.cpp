/*
 * Decides at start-up whether the executable's name asks for screen-saver mode, what PATH becomes
 * and what is opened first. Each function works from its arguments alone and opens or changes
 * nothing itself; the caller carries out the returned plan.
 */
#include "app/StartupDecision.h"

#include <QDir>
#include <QFile>

namespace tesuvo::app {

bool isScreenSaverProgramName(const QString& programFileName) {
    const qsizetype slash = programFileName.lastIndexOf(u'/');
    // With no slash lastIndexOf gives -1, so mid(0) keeps the whole name. "/bin/a.b.SCR" gives
    // "a.b.SCR", whose last dot is at 3, and the result is true.
    const QString name = programFileName.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) return false;
    return name.mid(dot + 1).compare(QLatin1String("scr"), Qt::CaseInsensitive) == 0;
}

QByteArray searchPathWithPluginFolderFirst(const QString& pluginDir, const QByteArray& oldPath) {
    QByteArray path = QFile::encodeName(QDir::cleanPath(pluginDir));
    if (!oldPath.isEmpty()) path += ':' + oldPath;
    return path;
}

StartupOpenPlan decideStartupOpen(const StartupOpenInput& input) {
    StartupOpenPlan plan;
    const CommandLineInfo& commandLine = input.commandLine;

    if (input.screenSaverMode) {
        // Tested before the help case, so a preview request quits even when there is no last path.
        if (commandLine.previewRequest) {
            plan.action = StartupOpenPlan::Action::Quit;
            return plan;
        }
        if (input.lastPathName.isEmpty() || commandLine.noScreenSaverSwitch) {
            // Started to be configured, or with nothing to show: explain, and run normally.
            plan.showScreenSaverHelp = true;
            plan.leaveScreenSaverMode = true;
            plan.action = StartupOpenPlan::Action::Open;
            plan.path = input.lastPathName.isEmpty() ? input.programDir : input.lastPathName;
            return plan;
        }
        plan.action = StartupOpenPlan::Action::OpenAsScreenSaver;
        plan.path = input.lastPathName;
        return plan;
    }

    plan.action = StartupOpenPlan::Action::Open;
    if (commandLine.fileName.isEmpty()) {
        // The request is made only when no file was named; a named file wins over it.
        plan.openLastImageRequest = input.openLastImageAuto;
        plan.path = input.programDir;
    } else {
        plan.path = commandLine.fileName;
    }
    return plan;
}

}  // namespace tesuvo::app
