// tesuvoctl menus: the main menu as the window builds it, with the check marks and enabled states
// a program started with the current settings shows.
#include "Verbs.h"
#include "commands/MainMenu.h"
#include "platform/SettingsStore.h"

#include <QTextStream>

namespace tesuvo::tools {

int runMenus(const QStringList& arguments) {
    if (!arguments.isEmpty()) return usageError(QStringLiteral("menus takes no arguments"));
    platform::SettingsSnapshot settings;
    settings.load(platform::SettingsStore::process());
    const commands::menu::SettingsMenuState state(settings,
                                                  commands::menu::runtimeFromSettings(settings));
    QTextStream out(stdout);
    for (const QString& line : commands::menu::menuListing(state)) out << line << '\n';
    return 0;
}

}  // namespace tesuvo::tools
