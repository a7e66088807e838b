#pragma once
// A correction: an ordered list of blocks of four 256-entry channel tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/CCLCurves.h"

struct TLutBlock {
    std::array<uint8_t, 1024> bytes; // table c is bytes c*256 .. c*256+255

    uint8_t* Table(int c) { return bytes.data() + c * 256; }
    const uint8_t* Table(int c) const { return bytes.data() + c * 256; }
    static TLutBlock Identity() {
        TLutBlock b;
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 256; ++i)
                b.bytes[c * 256 + i] = static_cast<uint8_t>(i);
        return b;
    }
    bool operator==(const TLutBlock&) const = default;
};

// The continuous curve behind one 8-bit table, in 8-bit units.
struct TChannelCurve {
    enum class Kind : uint8_t {
        Table,  // only the 8-bit table is known
        Linear, // y = x*k - o, clamped to 0..255 (BuildLinearLut's k and o)
        Tone,   // CurveLut through p0, p1, p2
    };
    Kind kind = Kind::Table;
    float k = 0, o = 0;
    TCCLPoint p0, p1, p2;
    bool operator==(const TChannelCurve&) const = default;
};

// The curves of one TLutBlock, channel by channel.
struct TBlockCurves {
    std::array<TChannelCurve, 4> channels;
    bool operator==(const TBlockCurves&) const = default;
};

constexpr size_t kCorrectionReservedSize = 2060;

struct TCorrection {
    std::array<uint8_t, kCorrectionReservedSize> reserved{}; // kept as read, used by nothing
    std::vector<TLutBlock> blocks;                           // in order of application
    // The curves behind blocks[i], where the solver made them in this process; never stored. Missing
    // entries (and entries that do not reproduce their block) mean the tables alone.
    std::vector<TBlockCurves> curves;

    // The four tables of all blocks composed into one block (identity for an empty list).
    TLutBlock Composed() const {
        TLutBlock out = TLutBlock::Identity();
        for (const TLutBlock& b : blocks)
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < 256; ++i)
                    out.Table(c)[i] = b.Table(c)[out.Table(c)[i]];
        return out;
    }
};
