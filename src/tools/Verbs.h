#pragma once

#include <QStringList>

// The verbs of tesuvoctl. Each takes the arguments after its name and returns the exit code.
namespace tesuvo::tools {

int runSettings(const QStringList& arguments);
int runList(const QStringList& arguments);
int runInfo(const QStringList& arguments);
int runDecode(const QStringList& arguments);
int runPlugins(const QStringList& arguments);
int runRender(const QStringList& arguments);  // needs a GUI application
int runKeys(const QStringList& arguments);
int runThumb(const QStringList& arguments);
int runMenus(const QStringList& arguments);

// Prints a message to standard error and returns the usage exit code.
int usageError(const QString& message);

}  // namespace tesuvo::tools
