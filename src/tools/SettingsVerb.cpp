// tesuvoctl settings: every effective setting as Section.Key=value.
#include "Verbs.h"
#include "platform/SettingsStore.h"

#include <QTextStream>

namespace tesuvo::tools {

using namespace platform;

int runSettings(const QStringList& /*arguments*/) {
    const SettingsStore& store = SettingsStore::process();
    QTextStream out(stdout);
    for (const NumberSettingDef& def : numberSettings())
        out << def.section << '.' << def.key << '=' << store.read(def.id) << '\n';
    for (const StringSettingDef& def : stringSettings())
        out << def.section << '.' << def.key << '=' << store.read(def.id) << '\n';
    return 0;
}

}  // namespace tesuvo::tools
