// tesuvo-gs LIBRARY ARGUMENT...
//
// Runs one Ghostscript interpreter in a process of its own, so that the viewer can give up on a
// document that never ends (Ghostscript cannot be interrupted from outside) by ending this
// process. LIBRARY is the Ghostscript library to load (empty: the system's); the arguments go to
// the interpreter as they are, the first being the program name. What the interpreter prints
// goes to standard output; its standard input is at its end.
//
// Exit status: 0 when Ghostscript succeeded, 1 when it failed, 2 when the library could not be
// loaded, 3 on a wrong command line.
#include "platform/GhostscriptLibrary.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: tesuvo-gs LIBRARY ARGUMENT...\n");
        return 3;
    }
    tesuvo::platform::GhostscriptLibrary ghostscript;
    if (!ghostscript.load(arguments[1])) {
        std::fprintf(stderr, "tesuvo-gs: %s\n", ghostscript.errorString().toUtf8().constData());
        return 2;
    }
    const int code = ghostscript.run(arguments.mid(2), [](const QByteArray& text) {
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    });
    std::fflush(stdout);
    return tesuvo::platform::GhostscriptLibrary::succeeded(code) ? 0 : 1;
}
