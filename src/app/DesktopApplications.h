#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tesuvo::app {

// The desktop's applications for a file (GIO's registry of desktop entries), for the file menu's
// "Open with". GUI thread.
struct DesktopApplication {
    QString id;    // the desktop entry's id ("org.example.Viewer.desktop")
    QString name;  // its name in the user's language
};

// The applications registered for the file's MIME type, the default one first.
std::vector<DesktopApplication> applicationsForFile(const QString& path);

// Starts the application on the files, as its desktop entry says (no shell); false with the
// reason when it cannot.
bool launchApplication(const QString& id, const QStringList& paths, QString* error);

}  // namespace tesuvo::app
