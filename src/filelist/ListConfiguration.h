#pragma once

#include "platform/SettingsStore.h"

namespace tesuvo::filelist {

// Builds the decoder tables and sets the list settings from the settings file: what start-up
// does before anything is listed, and what the command-line tools do the same way.
void ConfigureListsFromSettings(const platform::SettingsStore& store);

}  // namespace tesuvo::filelist
