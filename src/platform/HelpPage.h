#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One description of a program's command line, printed two ways: as the text of --help and as
// the roff source of its manual page. Both come from the same HelpPage, so they cannot disagree.
namespace tesuvo::platform {

struct HelpEntry {
    QString name;      // a verb, a switch, an environment variable or a file: "render", "-p"
    QString argument;  // what follows it: "PATH --out OUT.png", empty when nothing does
    QString text;      // one sentence or a few
    QList<HelpEntry> options;  // a verb's options, shown under it
};

struct HelpSection {
    QString title;  // "VERBS", "OPTIONS", "ENVIRONMENT", "FILES"
    QList<HelpEntry> entries;
};

struct HelpPage {
    QString program;          // "tesuvoctl"
    QString summary;          // the line after the name in the manual: "the program's cores ..."
    QString synopsis;         // "tesuvoctl VERB [ARGUMENTS]"
    QStringList description;  // paragraphs
    QList<HelpSection> sections;
    QStringList seeAlso;  // other manual pages: "tesuvo(1)"
};

// An entry without options, from UTF-8 texts.
HelpEntry helpEntry(const char* name, const char* argument, const char* text);

// The entries of --help, --version and --man, which runHelpOption answers for every program.
QList<HelpEntry> helpOptionEntries();

// The --help text: synopsis, description, then each section with its entries indented and
// wrapped to fit 100 columns.
QString helpText(const HelpPage& page);

// The manual page in roff (man macros), section 1, marked with the version.
QString manPage(const HelpPage& page, const QString& version);

// Handles --help (or -h), --version and --man as the first argument of a program, before any
// application object or display is made: prints to standard output and returns exit code 0, or
// returns -1 for any other argument. `page` is only called when it is needed.
int runHelpOption(const char* argument, HelpPage (*page)());

}  // namespace tesuvo::platform
