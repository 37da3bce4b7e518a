/*
 * Builds and runs a context menu for a set of file paths. execFileMenu() has buildFileMenu() make
 * the menu and then runs it modally, and the chosen item's handler does the work: launching an
 * application, calling the file manager over D-Bus, filling the clipboard or calling the trash
 * callback. Each handler holds its own copy of the paths and is tied to the menu's lifetime.
 */
#include "app/FileContextMenu.h"

#include "app/DesktopApplications.h"
#include "app/IdleWorkSuspension.h"
#include "display/OpenWithDesktop.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

namespace tesuvo::app {

namespace {

void tell(QWidget* parent, const QString& message) {
    const IdleWorkSuspension holdIdleWork;
    QMessageBox::warning(parent, QStringLiteral("Tesuvo"), message);
}

// The file manager shows the files selected (org.freedesktop.FileManager1), or, without one on
// the bus, the folder of the first file opens.
void showInFolder(const QStringList& paths) {
    // ShowItems expects URIs, not plain paths.
    QStringList uris;
    for (const QString& path : paths) uris << QUrl::fromLocalFile(path).toString();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Blocks the calling thread for up to 3000 ms. An error or a timeout gives a reply of another
    // type and leads to the fallback below.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) return;
    // absolutePath() drops the file name: "/a/b.png" opens "/a". The list must not be empty here.
    display::openWithDesktop(nullptr, QUrl::fromLocalFile(QFileInfo(paths.front()).absolutePath()));
}

}  // namespace

std::unique_ptr<QMenu> buildFileMenu(const FileMenuTargets& targets, QWidget* parent,
                                     TrashFiles trash) {
    auto menu = std::make_unique<QMenu>(parent);
    // The code below takes paths.front(), so an empty list returns early with a menu that has no
    // items.
    if (targets.paths.isEmpty()) return menu;
    // A copy for the handlers to capture, since they run later, when the caller's targets may be
    // gone.
    const QStringList paths = targets.paths;

    QMenu* openWith = menu->addMenu(QObject::tr("Open &with"));
    openWith->setObjectName(QStringLiteral("openWith"));
    for (const DesktopApplication& application : applicationsForFile(paths.front())) {
        QAction* action = openWith->addAction(application.name);
        action->setData(application.id);
        // With the menu as context object, the connection ends when the menu is destroyed.
        QObject::connect(action, &QAction::triggered, menu.get(), [parent, paths, application] {
            QString error;
            if (!launchApplication(application.id, paths, &error))
                tell(parent, application.name + QStringLiteral(": ") + error);
        });
    }
    // With no application registered, the submenu stays visible but greyed out.
    openWith->setEnabled(!openWith->isEmpty());

    QObject::connect(menu->addAction(QObject::tr("Show in &folder")), &QAction::triggered,
                     menu.get(), [paths] { showInFolder(paths); });
    QObject::connect(
        menu->addAction(paths.size() == 1 ? QObject::tr("&Copy path") : QObject::tr("&Copy paths")),
        &QAction::triggered, menu.get(),
        [paths] { QGuiApplication::clipboard()->setText(paths.join(u'\n')); });

    // Copies taken out of archives are the program's own temporary files: nothing to trash.
    bool anyCopy = false;
    // One extracted copy among the paths is enough to withhold the trash item from the whole
    // selection.
    for (const QString& path : paths) anyCopy = anyCopy || targets.extracted.contains(path);
    // An empty callback also leaves the item out.
    if (!anyCopy && trash) {
        menu->addSeparator();
        QAction* action = menu->addAction(QObject::tr("Move to &trash"));
        action->setObjectName(QStringLiteral("trash"));
        QObject::connect(action, &QAction::triggered, menu.get(), [paths, trash] { trash(paths); });
    }
    return menu;
}

void execFileMenu(const FileMenuTargets& targets, QPoint at, QWidget* parent, TrashFiles trash) {
    if (targets.paths.isEmpty()) return;
    const std::unique_ptr<QMenu> menu = buildFileMenu(targets, parent, std::move(trash));
    const IdleWorkSuspension holdIdleWork;
    // exec() returns once the menu is closed, so menu stays alive while the user chooses.
    menu->exec(at);
}

}  // namespace tesuvo::app
