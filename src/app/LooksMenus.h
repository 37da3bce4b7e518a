#pragma once

#include "display/ImageView.h"

#include <QObject>

#include <map>

class QAction;
class QMenu;

namespace tesuvo::app {

// The items of the filter and base-texture menus that depend on the program folder: the user's
// effect files after a separator in the filter menu, and one item per description file after
// "&None" in the base-texture menu. Filled once when the menu is built; their check marks and
// enabled states follow the view when the menus open. GUI thread.
class LooksMenus : public QObject {
public:
    LooksMenus(display::ImageView& view, QObject* parent) : QObject(parent), view_(view) {}

    void fillFilterMenu(QMenu* menu);
    void fillBaseTextureMenu(QMenu* menu);
    // Runs one of its items; false for any other command number.
    bool run(int id);

private:
    void refresh();
    QAction* addItem(QMenu* menu, int id, const QString& text);

    display::ImageView& view_;
    std::map<int, QAction*> actions_;
    std::map<int, QString> baseTextures_;  // item -> description file name
};

}  // namespace tesuvo::app
