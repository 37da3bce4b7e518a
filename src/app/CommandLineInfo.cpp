/*
 * Turns the argument list into a CommandLineInfo in one pass from left to right. parse() starts
 * from the default values, has isSwitch() classify each argument and passes it to parseParam(),
 * which updates the fields. Order matters because later arguments overwrite shellCommand: "a.jpg
 * -register" ends as Register, "-register a.jpg" as FileOpen, and both keep the file name.
 */
#include "app/CommandLineInfo.h"

#include <QFileInfo>

namespace tesuvo::app {

namespace {

const QStringList& knownSwitches() {
    static const QStringList words = {
        QStringLiteral("pt"),         QStringLiteral("p"),           QStringLiteral("c"),
        QStringLiteral("s"),          QStringLiteral("register"),    QStringLiteral("regserver"),
        QStringLiteral("unregister"), QStringLiteral("unregserver"), QStringLiteral("dde"),
        QStringLiteral("embedding"),  QStringLiteral("automation")};
    return words;
}

// "-x" is always a switch. "/x" is one only for a known word that names no existing path, so
// that "/home/me/picture.jpg" and even a file called "/s" still open.
bool isSwitch(const QString& argument) {
    // A lone "-" or "/" carries no switch word, so it counts as a plain parameter.
    if (argument.size() < 2) return false;
    if (argument.front() == u'-') return true;
    if (argument.front() != u'/') return false;
    const QString word = argument.mid(1);
    // Case is ignored here for every word, but parseParam() is stricter for some: "/P" passes as a
    // switch and then ends up in unknownSwitch.
    return knownSwitches().contains(word, Qt::CaseInsensitive) && !QFileInfo::exists(argument);
}

bool equalsAnyCase(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

CommandLineInfo CommandLineInfo::parse(const QStringList& arguments) {
    CommandLineInfo info;
    for (const QString& argument : arguments) {
        const bool isSwitchArgument = isSwitch(argument);
        // Only one leading character is cut off, so "--help" arrives as "-help" and matches
        // nothing.
        const bool known =
            info.parseParam(isSwitchArgument ? argument.mid(1) : argument, isSwitchArgument);
        // Parsing continues after an unknown switch, so later arguments still take effect.
        if (!known && info.unknownSwitch.isEmpty()) info.unknownSwitch = argument;
    }
    return info;
}

bool CommandLineInfo::parseParam(const QString& parameter, bool isSwitchParameter) {
    if (!isSwitchParameter) {
        if (fileName.isEmpty()) {
            fileName = parameter;
            shellCommand = ShellCommand::FileOpen;
        }
        return true;
    }
    // Switch words are compared as 8-bit text.
    const QString word = QString::fromLatin1(parameter.toLatin1());
    // Accepting "c" does not set the flag again: "-s -c" leaves noScreenSaverSwitch false.
    if (word == QLatin1String("pt") || word == QLatin1String("c")) return true;
    if (word == QLatin1String("p")) {
        previewRequest = true;
        noScreenSaverSwitch = false;
    } else if (word == QLatin1String("s")) {
        noScreenSaverSwitch = false;
    } else if (equalsAnyCase(word, "Register") || equalsAnyCase(word, "Regserver")) {
        shellCommand = ShellCommand::Register;
    } else if (equalsAnyCase(word, "Unregister") || equalsAnyCase(word, "Unregserver")) {
        shellCommand = ShellCommand::Unregister;
    } else if (word == QLatin1String("dde")) {
        shellCommand = ShellCommand::Dde;
        oleUserControl = false;
    } else if (equalsAnyCase(word, "Embedding")) {
        runEmbedded = true;
        oleUserControl = false;
    } else if (equalsAnyCase(word, "Automation")) {
        runAutomated = true;
        oleUserControl = false;
    } else {
        // No field has changed at this point; parse() records the argument.
        return false;
    }
    return true;
}

}  // namespace tesuvo::app
