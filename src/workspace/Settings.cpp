#include "workspace/Settings.h"

#include <vector>

bool LoadSettings(TRegistryStore& registry, TSettingsBlob& blob, bool& firstRun) {
    firstRun = false;
    int32_t size = 0;
    std::vector<uint8_t> bytes;
    // The stored size only bounds what is read; the buffer is the value as it is.
    if (registry.ReadInteger(kPluginRegistryKey, kConfigSettingsSizeValue, size) && size > 0 &&
        registry.ReadBinary(kPluginRegistryKey, kConfigSettingsValue, static_cast<size_t>(size), bytes)) {
        TMemoryStream s(std::move(bytes));
        TSettingsBlob fresh;
        switch (ReadSettingsBlock(s, fresh)) {
        case TSettingsRead::Ok:
        case TSettingsRead::OtherSize:
            blob = fresh;
            return true;
        case TSettingsRead::BadSignature:
            blob = TSettingsBlob{};
            return false;
        case TSettingsRead::ReadError:
            break;
        }
    }
    blob = TSettingsBlob{};
    firstRun = true;
    return false;
}

bool SaveSettings(TRegistryStore& registry, const TSettingsBlob& blob) {
    TMemoryStream s;
    WriteSettingsBlock(s, blob);
    return registry.WriteInteger(kPluginRegistryKey, kConfigSettingsSizeValue,
                                 static_cast<int32_t>(s.Size())) &&
           registry.WriteBinary(kPluginRegistryKey, kConfigSettingsValue, s.Bytes());
}
