#pragma once

#include "decode/DecoderTables.h"
#include "filelist/FileListSettings.h"
#include "filelist/FileNameOrder.h"

namespace tesuvo::filelist {

// The list settings of a fresh start: the built-in decoders (JPEG and the given movie
// extensions), unknown files shown, ordered by name with numbers by value.
inline void useFreshListSettings(const char* movieExtensions = ".avi;") {
    decode::BuildDecoderTables({movieExtensions, ".rm;", true, {}});
    FileListSettings& settings = FileListSettings::process();
    settings.isDecodable = [](const FileListEntry& entry) { return decode::IsDecodable(entry); };
    settings.showUnknownFile = true;
    settings.sortAlgorithm = kByName;
    settings.sortRule = kWindowsXpLike;
}

}  // namespace tesuvo::filelist
