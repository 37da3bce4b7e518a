#pragma once

#include "platform/SettingsStore.h"

namespace tesuvo::filelist {

// Builds the decoder tables and sets the list settings from the settings file: what start-up
// does before anything is listed, and what the command-line tools do the same way.
void ConfigureListsFromSettings(const platform::SettingsStore& store);

// The decoding choices that may change while the program runs (the preferred decoders, the
// view reduction, the Ghostscript pages), from a set of settings: start-up's from the file, the
// settings sheet's after its OK.
void ConfigureDecoding(const platform::SettingsSnapshot& settings);

}  // namespace tesuvo::filelist
