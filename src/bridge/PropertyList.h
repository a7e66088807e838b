#pragma once
// Reader of a plug-in property list ("PIPL" resource), Windows layout, little-endian.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bridge/PluginInterface.h"

struct TPiplProperty {
    ps::OSType vendor = 0;
    ps::OSType key = 0;
    int32_t number = 0;
    std::vector<uint8_t> data; // without the padding
};

struct TPropertyList {
    int16_t signature = 0;
    int32_t version = 0;
    std::vector<TPiplProperty> properties;

    const TPiplProperty* Find(ps::OSType key) const;
    // Length-prefixed text (name, catg), or nothing when the key is absent or the length lies.
    std::optional<std::string> PascalString(ps::OSType key) const;
    // Zero-terminated text (wx86, 8664, enbl); stops at the data's end when no zero follows.
    std::optional<std::string> CString(ps::OSType key) const;
    std::optional<int32_t> Int32(ps::OSType key) const;
    std::optional<ps::OSType> Code(ps::OSType key) const;
};

// Throws EStreamError when the bytes are not a complete property list.
TPropertyList ParsePropertyList(std::span<const uint8_t> bytes);

// "8BIM" and friends as text.
std::string FourCCText(ps::OSType code);

// Names of the modes whose flags are set in a "mode" property ("RGB", "CMYK", ...).
std::vector<std::string> ModeNames(std::span<const uint8_t> flags);

namespace pipl {
constexpr ps::OSType kVendor = ps::FourCC("8BIM");
constexpr ps::OSType kKind = ps::FourCC("kind");
constexpr ps::OSType kName = ps::FourCC("name");
constexpr ps::OSType kCategory = ps::FourCC("catg");
constexpr ps::OSType kVersion = ps::FourCC("vers");
constexpr ps::OSType kEntry32 = ps::FourCC("wx86");
constexpr ps::OSType kEntry64 = ps::FourCC("8664");
constexpr ps::OSType kModes = ps::FourCC("mode");
constexpr ps::OSType kEnable = ps::FourCC("enbl");
constexpr ps::OSType kFilterCases = ps::FourCC("fici");
constexpr ps::OSType kFilterKind = ps::FourCC("8BFM");
// The entry-point key for the bitness of the running program.
constexpr ps::OSType kEntryNative = sizeof(void*) == 8 ? kEntry64 : kEntry32;
} // namespace pipl
