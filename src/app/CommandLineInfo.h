#pragma once

#include <QString>
#include <QStringList>

namespace tesuvo::app {

// What the command line asks for (TesuvoCommandLineInfo).
//
// A switch starts with "-", or with "/" when the rest is one of the known switch words and no such
// path exists (on this system "/" also starts every absolute path). Switches:
//   pt, c                    ignored (c keeps the no-screen-saver-switch flag set)
//   p                        preview request; clears the no-screen-saver-switch flag
//   s                        clears the no-screen-saver-switch flag
//   Register, Regserver      shell command "register"      (any case)
//   Unregister, Unregserver  shell command "unregister"    (any case)
//   dde                      shell command "DDE"; OLE user control off
//   Embedding, Automation    run embedded / automated; OLE user control off (any case)
// Registration, DDE and automation have no meaning here: they are recognised and ignored.
// The first plain parameter is the file name; later plain ones have no effect. Any other switch is
// an unknown option: the program prints its usage and ends instead of starting.
struct CommandLineInfo {
    enum class ShellCommand { FileNew, FileOpen, Register, Unregister, Dde };

    QString fileName;
    ShellCommand shellCommand = ShellCommand::FileNew;
    bool previewRequest = false;
    bool noScreenSaverSwitch = true;
    bool runEmbedded = false;
    bool runAutomated = false;
    bool oleUserControl = true;
    QString unknownSwitch;  // the first switch not in the table above, as given

    // Parses the arguments after the program name.
    static CommandLineInfo parse(const QStringList& arguments);

    // One parameter; false for a switch that is not in the table.
    bool parseParam(const QString& parameter, bool isSwitch);
};

}  // namespace tesuvo::app
