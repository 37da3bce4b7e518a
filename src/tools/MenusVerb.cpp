// tesuvoctl menus: the main menu as the window builds it, with the check marks and enabled states
// a program started with the current settings shows.
#include "Verbs.h"
#include "commands/MainMenu.h"
#include "filelist/History.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <QTextStream>

#include <memory>

namespace tesuvo::tools {

int runMenus(const QStringList& arguments) {
    if (!arguments.isEmpty()) return usageError(QStringLiteral("menus takes no arguments"));
    platform::SettingsSnapshot settings;
    settings.load(platform::SettingsStore::process());
    commands::menu::MenuRuntime runtime = commands::menu::runtimeFromSettings(settings);
    auto history = std::make_shared<filelist::History>();
    history->Load(platform::Paths::process().settingsDir());
    runtime.historyPath = [history](int which, int position) -> std::optional<QString> {
        const std::optional<filelist::FileListEntry> entry = history->at(
            which == 0 ? filelist::History::Images : filelist::History::Folders, position);
        if (!entry) return std::nullopt;
        return entry->displayPath();
    };
    const commands::menu::SettingsMenuState state(settings, runtime);
    QTextStream out(stdout);
    for (const QString& line : commands::menu::menuListing(state)) out << line << '\n';
    return 0;
}

}  // namespace tesuvo::tools
