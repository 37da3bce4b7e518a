#include "filelist/ListConfiguration.h"

#include "decode/DecoderTables.h"
#include "filelist/FileListSettings.h"

namespace tesuvo::filelist {

using platform::NumberSetting;
using platform::StringSetting;

void ConfigureListsFromSettings(const platform::SettingsStore& store) {
    decode::DecoderTableSettings tables;
    tables.movieExtensions = store.read(StringSetting::Extensions);
    tables.ignoreExtensions = store.read(StringSetting::IgnoreExtensions);
    tables.enablePlayMovie = store.readFlag(NumberSetting::EnablePlayMovie);
    decode::BuildDecoderTables(tables);

    FileListSettings& lists = FileListSettings::process();
    lists.isDecodable = [](const FileListEntry& entry) { return decode::IsDecodable(entry); };
    lists.showUnknownFile = store.readFlag(NumberSetting::ShowUnknownFile);
    lists.sortAlgorithm = store.read(NumberSetting::SortAlgorithm);
    lists.sortRule = store.read(NumberSetting::SortRule);
    lists.respectGhostscript = store.readFlag(NumberSetting::Respect_Ghostscript);
    lists.sortWhenOpenTfl = store.readFlag(NumberSetting::SortWhenOpenTFL);
}

}  // namespace tesuvo::filelist
