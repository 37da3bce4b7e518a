/*
 * Adds checkable items for the user's effects and base textures to two menus and runs them by
 * command number. Filling records each action under its number, and textures also their file name;
 * run and refresh look the numbers up again. A chosen item and a number passed in from outside
 * both end in run.
 */
#include "app/LooksMenus.h"

#include "commands/MainMenu.h"

#include <QMenu>

namespace tesuvo::app {

namespace menu = commands::menu;

QAction* LooksMenus::addItem(QMenu* menu, int id, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { run(id); });
    actions_.emplace(id, action);
    return action;
}

void LooksMenus::fillFilterMenu(QMenu* menu) {
    const auto& records = view_.shaders().catalogue().records();
    bool first = true;
    for (const display::EffectCatalogue::Record& record : records) {
        if (record.commandId < menu::kFirstUserFilter) continue;
        if (first) menu->addSeparator();
        // The separator is added just before the first user effect, so a catalogue without one
        // leaves no stray line.
        first = false;
        // The file name as it is; an "&" shows rather than marking an access key.
        addItem(menu, record.commandId,
                QString(record.menuText).replace(u'&', QStringLiteral("&&")));
    }
    connect(menu, &QMenu::aboutToShow, this, &LooksMenus::refresh);
}

void LooksMenus::fillBaseTextureMenu(QMenu* menu) {
    int id = menu::kFirstBaseTexture;
    for (const QString& name :
         display::listBaseTextureDescriptions(display::ImageView::baseTextureFolder())) {
        // Files beyond the last reserved number get no item. The map keeps the plain name, without
        // doubled ampersands, because run and refresh use it as a file name.
        if (id > menu::kLastBaseTexture) break;
        baseTextures_.emplace(id, name);
        addItem(menu, id++, QString(name).replace(u'&', QStringLiteral("&&")));
    }
    connect(menu, &QMenu::aboutToShow, this, &LooksMenus::refresh);
}

bool LooksMenus::run(int id) {
    if (const auto found = baseTextures_.find(id); found != baseTextures_.end()) {
        view_.ChangeBaseTexture(found->second);
        return true;
    }
    if (id >= menu::kFirstUserFilter && id <= menu::kLastUserFilter) {
        view_.SetFilter(id, 2);
        return true;
    }
    return false;
}

void LooksMenus::refresh() {
    const display::EffectCatalogue& catalogue = view_.shaders().catalogue();
    const int active = view_.activeEffect();
    for (const auto& [id, action] : actions_) {
        if (const auto found = baseTextures_.find(id); found != baseTextures_.end()) {
            action->setChecked(view_.baseTexture().fileName == found->second);
            continue;
        }
        const int index = catalogue.indexOfCommand(id);
        // Both indexes can be negative, for an unknown command and for no active effect; without
        // the first test such an item would be checked.
        action->setChecked(index >= 0 && index == active);
        action->setEnabled(index >= 0 && view_.EffectUsable(index));
    }
}

}  // namespace tesuvo::app
