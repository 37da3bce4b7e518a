#pragma once

#include "platform/SettingsStore.h"

#include <QString>

#include <optional>

namespace tesuvo::platform {

// The values the settings dialog accepts for each key, from the settings table: a key with
// named values takes only those, a flag 0 or 1, a key with a range the values of its range,
// any other number any whole number, a text any text. `tesuvoctl settings --set` checks with the
// same rules.

struct SettingRange {
    int minimum, maximum, step;
};
// The range of a number key, if the table gives it one.
std::optional<SettingRange> settingRange(NumberSetting id);

// Why `value` is not accepted for `id`; empty when it is.
QString checkSettingValue(NumberSetting id, int value);

// The Susie plug-in folder as stored: a path that does not end in a separator (or a bare
// drive such as "C:") gains a trailing "/".
QString normalisedPluginFolder(const QString& path);

// One assignment "Section.Key=value": the key found in the table (section and key compared
// without regard to case), the value checked and written to `store` (null: only checked). False
// with the reason in `error` for an unknown key, a number that is not a whole number, or a value
// the key does not accept.
bool assignSetting(SettingsStore* store, const QString& assignment, QString* error);

}  // namespace tesuvo::platform
