// tesuvoctl: the program's cores on the command line, for scripts and tests.
//
//   tesuvoctl settings      every effective setting as Section.Key=value, one per line

#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <map>

namespace {

using namespace tesuvo::platform;

int printSettings(const QStringList& /*arguments*/) {
    const SettingsStore& store = SettingsStore::process();
    QTextStream out(stdout);
    for (const NumberSettingDef& def : numberSettings())
        out << def.section << '.' << def.key << '=' << store.read(def.id) << '\n';
    for (const StringSettingDef& def : stringSettings())
        out << def.section << '.' << def.key << '=' << store.read(def.id) << '\n';
    return 0;
}

struct Verb {
    std::function<int(const QStringList&)> run;
    const char* help;
};

const std::map<QString, Verb>& verbs() {
    static const std::map<QString, Verb> table = {
        {QStringLiteral("settings"),
         {printSettings, "print every effective setting as Section.Key=value"}},
    };
    return table;
}

int usage() {
    std::fprintf(stderr, "usage: tesuvoctl VERB [ARGUMENTS]\n\nverbs:\n");
    for (const auto& [name, verb] : verbs())
        std::fprintf(stderr, "  %-12s %s\n", name.toUtf8().constData(), verb.help);
    std::fprintf(stderr, "\nTESUVO_HOME, when set, is the settings and cache folder.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) return usage();
    const auto it = verbs().find(arguments.front());
    if (it == verbs().end()) return usage();
    return it->second.run(arguments.mid(1));
}
