#pragma once

#include "decode/DecoderTables.h"
#include "decode/ImageSlot.h"
#include "platform/FileListEntry.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tesuvo::decode {

// The host side of Susie plug-ins: loading them into the decoder tables, decoding pictures,
// listing and extracting archive members. Plug-in libraries are loaded once per path and stay
// loaded. Every single call into a plug-in runs under one process-wide lock; any thread.

// Loads every "*.spi" of a folder (in the order the file system lists them) into the tables:
// "00IN" image plug-ins and the vexlor plug-in (which also becomes the vexlor row) into the image
// table, "00AM" archive plug-ins into the archive table. Other libraries stay loaded, unused.
void LoadPlugins(const QString& folder, DecoderTables& tables);

// Decodes a source with one image plug-in into the slot. With allowReversedRows (vexlor, for
// display) the top-down entry points are used. False on any failure or implausible answer.
bool LoadWithPlugin(ImageSlot& slot, const DecodeSource& source, const DecoderRecord& plugin,
                    bool allowReversedRows);

// The members of an archive as the first archive plug-in that can list it reports them.
std::vector<filelist::FileListEntry> ListArchiveWithPlugins(const QString& archivePath);

// A member into memory, or into a file at `path`, through the archive plug-ins.
bool ExtractMemberWithPlugins(const filelist::FileListEntry& entry, QByteArray& data);
bool ExtractMemberWithPluginsToFile(const filelist::FileListEntry& entry, const QString& path);

// Stops a running solid extraction and waits for it (a new path opened, exit).
void AbortSolidExtraction();

// The plug-ins that have a settings dialog, and showing it (parent: the caller's QWidget*).
struct ConfigurablePlugin {
    int table;  // 0 image table, 1 archive table
    int index;  // row
};
std::vector<ConfigurablePlugin> ConfigurablePlugins();
bool ConfigurePlugin(const ConfigurablePlugin& plugin, void* parentWidget);

// The plug-in information report of the settings page.
QString PluginReport();

// Registers the host in the decoder hooks.
void InstallPluginHooks();

}  // namespace tesuvo::decode
