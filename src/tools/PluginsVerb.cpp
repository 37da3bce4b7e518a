// tesuvoctl plugins: the plug-in information report, for the plug-ins of the settings' plug-in
// folder and of DefaultSPIs/ beside the program.
#include "Verbs.h"
#include "decode/SusieHost.h"
#include "filelist/ListConfiguration.h"
#include "platform/SettingsStore.h"

#include <cstdio>

namespace tesuvo::tools {

int runPlugins(const QStringList& /*arguments*/) {
    filelist::ConfigureListsFromSettings(platform::SettingsStore::process());
    const QByteArray report = decode::PluginReport().toUtf8();
    std::fwrite(report.constData(), 1, size_t(report.size()), stdout);
    return 0;
}

}  // namespace tesuvo::tools
