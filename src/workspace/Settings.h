#pragma once
// The settings record in the registry: the values "ConfigSettingsSize" and "ConfigSettings" under
// the program's key. The language file's name ("LanguageFileName") is read and written by
// LanguageChoice.h.

#include "platform/Registry.h"
#include "settings/SettingsRecord.h"

inline constexpr const char* kConfigSettingsSizeValue = "ConfigSettingsSize";
inline constexpr const char* kConfigSettingsValue = "ConfigSettings";

// Reads "ConfigSettingsSize" and "ConfigSettings" under the program's key. A missing or unreadable
// value, or a block that cannot be read, gives the defaults and firstRun = true; a wrong signature
// gives the defaults without firstRun. Returns whether a stored blob was taken.
bool LoadSettings(TRegistryStore& registry, TSettingsBlob& blob, bool& firstRun);
// Writes the 44-byte block and its size; false when the registry refuses (the window shows Messages 2).
bool SaveSettings(TRegistryStore& registry, const TSettingsBlob& blob);
