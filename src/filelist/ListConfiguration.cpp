/*
 * Copies the user's settings into the process-wide objects that decoding, the thumbnail store and
 * the file lists read. ConfigureListsFromSettings does the full set-up from the store and passes a
 * snapshot of it to ConfigureDecoding, which can also run alone later with a newer snapshot.
 * Neither returns anything: the results are the values and hooks left in the shared objects, so
 * the set-up has to run before those are used.
 */
#include "filelist/ListConfiguration.h"

#include "decode/DecodeSettings.h"
#include "decode/DecoderTables.h"
#include "decode/Ghostscript.h"
#include "decode/SusieHost.h"
#include "filelist/FileListSettings.h"
#include "filelist/ThumbnailListing.h"
#include "platform/Paths.h"
#include "thumbdb/ThumbDBManager.h"

#include <algorithm>

namespace tesuvo::filelist {

using platform::NumberSetting;
using platform::StringSetting;

void ConfigureListsFromSettings(const platform::SettingsStore& store) {
    decode::DecoderTableSettings tables;
    tables.movieExtensions = store.read(StringSetting::Extensions);
    tables.ignoreExtensions = store.read(StringSetting::IgnoreExtensions);
    tables.enablePlayMovie = store.readFlag(NumberSetting::EnablePlayMovie);
    const platform::Paths& paths = platform::Paths::process();
    // Two folders in a fixed order: the one from the settings, then the program's own.
    tables.pluginFolders = {store.read(StringSetting::SusiePathName), paths.pluginDir()};
    decode::BuildDecoderTables(tables);
    decode::InstallPluginHooks();

    decode::DecodeSettings& decoding = decode::DecodeSettings::process();
    platform::SettingsSnapshot settings;
    // ConfigureDecoding takes a snapshot, not the store, so start-up and a later change of
    // settings go through the same code.
    settings.load(store);
    ConfigureDecoding(settings);
    decode::InstallGhostscriptHooks();
    // The thumbnail store; its stored edge (256 when the shown size is above 128, else 128) is
    // what thumbnail-mode decoding scales to.
    thumbdb::ThumbDBManager& thumbnails = thumbdb::ThumbDBManager::process();
    thumbnails.Configure(QStringLiteral("Thumb"), store.read(StringSetting::ThumbDBDir),
                         store.read(NumberSetting::ThumbStoreImageQuality),
                         store.read(NumberSetting::ThumbPolygonSize));
    thumbnails.setAccessMode(store.read(NumberSetting::ThumbDBAccessMode));
    // Read after Configure, which receives the shown size the edge depends on: 200 gives 256, 128
    // gives 128.
    decoding.thumbnailEdge = thumbnails.storedEdge();
    decode::DecoderHooks::process().listForThumbnail = ListForThumbnail;
    // This flag and the temporary folder are set here and not in ConfigureDecoding, so a call of
    // that function alone does not renew them.
    decoding.autoRotate = store.readFlag(NumberSetting::AutoRotate);
    decoding.setTemporaryFolder(paths.tempDir());

    FileListSettings& lists = FileListSettings::process();
    // The lists get their decoder functions as values here: the test for decodable entries and the
    // two listers for archives and document pages.
    lists.isDecodable = [](const FileListEntry& entry) { return decode::IsDecodable(entry); };
    lists.listWithPlugins = decode::ListArchiveWithPlugins;
    lists.listDocumentPages = decode::ListDocumentPages;
    lists.showUnknownFile = store.readFlag(NumberSetting::ShowUnknownFile);
    lists.sortAlgorithm = store.read(NumberSetting::SortAlgorithm);
    lists.sortRule = store.read(NumberSetting::SortRule);
    lists.respectGhostscript = store.readFlag(NumberSetting::Respect_Ghostscript);
    lists.sortWhenOpenTfl = store.readFlag(NumberSetting::SortWhenOpenTFL);
}

void ConfigureDecoding(const platform::SettingsSnapshot& settings) {
    decode::DecodeSettings& decoding = decode::DecodeSettings::process();
    decoding.imageSizeThreshold = settings.number(NumberSetting::ImageSizeThreshold);
    decoding.respectLibjpeg = settings.flag(NumberSetting::Respect_libjpeg);
    decoding.respectInternalPng = settings.flag(NumberSetting::Respect_internalPNGDec);
    decoding.respectGdiplus = settings.flag(NumberSetting::Respect_Gdiplus);
    decoding.respectGhostscript = settings.flag(NumberSetting::Respect_Ghostscript);
    // Kept within 9 to 2400: a stored 0 becomes 9, 5000 becomes 2400, and 300 stays.
    decoding.ghostscriptDpi = std::clamp(settings.number(NumberSetting::GSDpi), 9, 2400);
    decoding.ghostscriptDefaultPageCount = settings.number(NumberSetting::GSDefaultPageCount);
    decoding.ghostscriptInterpolate = settings.flag(NumberSetting::GSDOINTERPOLATE);
    // The name is appended without a separator, so this relies on programDir() ending in one.
    decoding.setGhostscript(settings.string(StringSetting::GSDllPath),
                            platform::Paths::process().programDir() + QStringLiteral("tesuvo-gs"));
    // The flag is held by both the decoding and the list settings; setting both here keeps them
    // equal after a change at run time.
    FileListSettings::process().respectGhostscript =
        settings.flag(NumberSetting::Respect_Ghostscript);
}

}  // namespace tesuvo::filelist
