#pragma once
// The workspace settings that persist between runs: the 28-byte record and the settings block it
// travels in (the registry value "ConfigSettings" and example shows). Where it is stored is the
// workspace's business (workspace/Settings.h).

#include <cstdint>
#include <string>

#include "engine/Solver.h"
#include "engine/Stream.h"

inline constexpr size_t kSettingsRecordSize = 28;
inline constexpr size_t kSettingsBlockSize = 44; // u32 8, "QZPLUGIN", u32 28, the record
inline constexpr const char* kSettingsSignature = "QZPLUGIN";

// The measuring levels of the white and black points are the solver's (TLevel).

// Stored little-endian at the offsets noted; the defaults are those of a first run.
struct TSettingsBlob {
    uint8_t WhiteLevel = kLevelSoft;  // 0
    uint8_t BlackLevel = kLevelSoft;  // 1
    bool WhiteColor = false;          // 2  rbtWhiteColor
    bool WhiteColorBrightness = true; // 3  rbtWhiteColorBrightness
    bool BlackColor = false;          // 4  rbtBlackColor
    bool BlackColorBrightness = true; // 5  rbtBlackColorBrightness
    bool ColorOnly = true;            // 6  rbtColor
    bool ColorBrightness = false;     // 7  rbtColorBrightness
    int32_t WhitePoint = 0;           // 8  cmbWhitePoints
    int32_t BlackPoint = 0;           // 12 cmbBlackPoints
    bool Synchronize = false;         // 16 chbSynchronize
    bool Autocorrection = false;      // 17 chbAutocorrection
    uint8_t Reserved[2] = {0, 0};     // 18
    int32_t PlaySpeed = 3;            // 20 example playback speed, 1..20
    int32_t Experience = 0;           // 24 cmbExperience

    bool operator==(const TSettingsBlob&) const = default;
};

// The 28-byte record alone.
void WriteSettingsRecord(TStream& s, const TSettingsBlob& blob);
// Takes `length` bytes (at most 28) over `blob`; bytes beyond the record are skipped. A level
// code above 4 or a speed outside 1..20 is replaced by its default, since the window and the
// player index and time with them.
void ReadSettingsRecord(TStream& s, uint32_t length, TSettingsBlob& blob);

enum class TSettingsRead {
    Ok,           // signature and size 28
    OtherSize,    // signature right, record of another size: min(size, 28) bytes taken over defaults
    BadSignature, // not "QZPLUGIN"; nothing past the signature was read
    ReadError,    // the data ends before the block does
};

// The settings block at the stream's position: u32 8, "QZPLUGIN", u32 n, n bytes. `blob` changes
// only for Ok and OtherSize; the stream then stands after the block's n bytes.
TSettingsRead ReadSettingsBlock(TStream& s, TSettingsBlob& blob);
void WriteSettingsBlock(TStream& s, const TSettingsBlob& blob); // throws EStreamError
