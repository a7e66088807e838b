// The settings block, both as the registry holds it (the first four bytes give the stored size)
// and as the example show embeds it. Whatever is taken must be in range and round-trip.
#include <cstdint>
#include <cstdlib>

#include "workspace/Settings.h"

namespace {

void CheckRange(const TSettingsBlob& b) {
    if (b.WhiteLevel > kLevelDeep || b.BlackLevel > kLevelDeep || b.PlaySpeed < 1 || b.PlaySpeed > 20)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        TMemoryStream in(data, size);
        TSettingsBlob blob;
        TSettingsRead result = ReadSettingsBlock(in, blob);
        if (in.Position() > size) std::abort();
        if (result == TSettingsRead::Ok || result == TSettingsRead::OtherSize) {
            CheckRange(blob);
            TMemoryStream out;
            WriteSettingsBlock(out, blob);
            if (out.Size() != kSettingsBlockSize) std::abort();
            out.Seek(0);
            TSettingsBlob back;
            if (ReadSettingsBlock(out, back) != TSettingsRead::Ok || !(back == blob)) std::abort();
        } else if (!(blob == TSettingsBlob{})) {
            std::abort();
        }
    }
    if (size >= 4) {
        TMemoryRegistry registry;
        int32_t stored = static_cast<int32_t>(uint32_t(data[0]) | (uint32_t(data[1]) << 8) |
                                              (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 24));
        registry.WriteInteger(kPluginRegistryKey, kConfigSettingsSizeValue, stored);
        registry.WriteBinary(kPluginRegistryKey, kConfigSettingsValue, std::span(data + 4, size - 4));
        TSettingsBlob blob;
        bool firstRun = false;
        bool taken = LoadSettings(registry, blob, firstRun);
        if (taken && firstRun) std::abort();
        if (!taken && !(blob == TSettingsBlob{})) std::abort();
        CheckRange(blob);
    }
    return 0;
}
