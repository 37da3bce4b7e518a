// tesuvoctl settings [--set Section.Key=value]...
//
// Without options every effective setting as Section.Key=value. With --set the values are
// checked as the settings dialog checks them (named values, flags, ranges; a Susie folder gains
// its trailing "/") and written only when every one is accepted.
#include "Verbs.h"
#include "platform/SettingValues.h"
#include "platform/SettingsStore.h"

#include <QTextStream>

#include <cstdio>

namespace tesuvo::tools {

using namespace platform;

int runSettings(const QStringList& arguments) {
    SettingsStore& store = SettingsStore::process();
    if (!arguments.isEmpty()) {
        QStringList assignments;
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            if (arguments[i] != u"--set" || i + 1 >= arguments.size())
                return usageError(QStringLiteral("settings takes --set Section.Key=value"));
            assignments << arguments[++i];
        }
        for (const QString& assignment : assignments) {
            QString error;
            if (!assignSetting(nullptr, assignment, &error)) {
                std::fprintf(stderr, "tesuvoctl: %s\n", error.toUtf8().constData());
                return 1;
            }
        }
        for (const QString& assignment : assignments) assignSetting(&store, assignment, nullptr);
        return 0;
    }
    QTextStream out(stdout);
    for (const NumberSettingDef& def : numberSettings())
        out << def.section << '.' << def.key << '=' << store.read(def.id) << '\n';
    for (const StringSettingDef& def : stringSettings())
        out << def.section << '.' << def.key << '=' << store.read(def.id) << '\n';
    return 0;
}

}  // namespace tesuvo::tools
