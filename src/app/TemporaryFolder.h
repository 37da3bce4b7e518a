#pragma once

#include <QString>

namespace tesuvo::app {

// Deletes everything inside `folder` (files, links and subfolders; links are removed, never
// followed), silently, then makes sure the folder exists. Returns false when something could not
// be removed or the folder not be made.
bool emptyAndCreateFolder(const QString& folder);

// Makes sure the folder exists without touching what is in it.
bool createFolder(const QString& folder);

}  // namespace tesuvo::app
