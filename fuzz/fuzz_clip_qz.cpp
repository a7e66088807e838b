// "QZ_ColorCollection format" payloads: malformed data pastes nothing; what pastes must copy and
// paste again to the same entries.
#include <cstdint>
#include <cstdlib>

#include "collections/ColorClipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPaletteEntries entries;
    if (!DecodeQZColors(std::span(data, size), entries)) {
        if (!entries.empty()) std::abort();
        return 0;
    }
    for (const auto& entry : entries) {
        if (entry->Type != 0 || entry->RealColor != 0) std::abort();
        TPaletteEntries again;
        if (!DecodeQZColors(EncodeQZColors(*entry), again) || again.size() != 1 || !(*again[0] == *entry))
            std::abort();
    }
    return 0;
}
