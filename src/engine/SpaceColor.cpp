#include "engine/SpaceColor.h"

#include <cmath>
#include <cstdio>

#include "engine/Stream.h"

void ReadSpaceColor(TStream& s, TSpaceColor& color) {
    uint8_t b[kSpaceColorSize];
    s.ReadExact(b, sizeof b);
    color.kind = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    for (int i = 0; i < 4; ++i)
        color.c[i] = static_cast<uint16_t>(b[4 + 2 * i] | (b[5 + 2 * i] << 8));
}

void WriteSpaceColor(TStream& s, const TSpaceColor& color) {
    uint8_t b[kSpaceColorSize];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(color.kind >> (8 * i));
    for (int i = 0; i < 4; ++i) {
        b[4 + 2 * i] = static_cast<uint8_t>(color.c[i]);
        b[5 + 2 * i] = static_cast<uint8_t>(color.c[i] >> 8);
    }
    s.Write(b, sizeof b);
}

namespace {
// round(num / den), ties to even; the quotient of two small integers is exact in long double when it is a
// tie.
int RoundDiv(long num, long den) {
    return static_cast<int>(std::nearbyint(static_cast<long double>(num) / static_cast<long double>(den)));
}
} // namespace

TSpaceColor ColorToInternal(const TSpaceColor& display) {
    TSpaceColor out;
    out.kind = display.kind;
    switch (display.kind) {
    case kModeRGB:
        for (int i = 0; i < 4; ++i)
            out.c[i] = display.c[i];
        break;
    case kModeCMYK:
        for (int i = 0; i < 4; ++i)
            out.SetSigned(i, RoundDiv((100L - display.Signed(i)) * 255L, 100));
        break;
    case kModeLab:
        out.SetSigned(0, RoundDiv(long(display.Signed(0)) * 255L, 100));
        out.SetSigned(1, display.Signed(1) + 128);
        out.SetSigned(2, display.Signed(2) + 128);
        out.c[3] = display.c[3];
        break;
    default:
        break;
    }
    return out;
}

TSpaceColor ColorToDisplay(const TSpaceColor& stored) {
    TSpaceColor out;
    out.kind = stored.kind;
    switch (stored.kind) {
    case kModeRGB:
        for (int i = 0; i < 4; ++i)
            out.c[i] = stored.c[i];
        break;
    case kModeCMYK:
        for (int i = 0; i < 4; ++i)
            out.SetSigned(i, 100 - RoundDiv(long(stored.c[i]) * 100L, 255));
        break;
    case kModeLab:
        out.SetSigned(0, RoundDiv(long(stored.c[0]) * 100L, 255));
        out.SetSigned(1, int(stored.c[1]) - 128);
        out.SetSigned(2, int(stored.c[2]) - 128);
        out.c[3] = stored.c[3];
        break;
    default:
        break;
    }
    return out;
}

bool FormatSpaceColor(const TSpaceColor& color, std::string& text) {
    const TSpaceColor d = ColorToDisplay(color);
    char buf[96];
    switch (color.kind) {
    case kModeRGB:
        std::snprintf(buf, sizeof buf, "R:%d, G:%d, B:%d", d.Signed(0), d.Signed(1), d.Signed(2));
        break;
    case kModeCMYK:
        std::snprintf(buf, sizeof buf, "C:%d, M:%d, Y:%d, K:%d", d.Signed(0), d.Signed(1), d.Signed(2),
                      d.Signed(3));
        break;
    case kModeLab:
        std::snprintf(buf, sizeof buf, "L:%d, a:%d, b:%d", d.Signed(0), d.Signed(1), d.Signed(2));
        break;
    default:
        return false;
    }
    text = buf;
    return true;
}

bool ConvertSpaceColor(uint32_t, uint32_t, uint16_t[4]) {
    return true;
}

namespace {
uint32_t Pack4(uint16_t b0, uint16_t b1, uint16_t b2, uint16_t b3) {
    return uint32_t(b0 & 0xFF) | (uint32_t(b1 & 0xFF) << 8) | (uint32_t(b2 & 0xFF) << 16) |
           (uint32_t(b3 & 0xFF) << 24);
}
uint16_t Byte(uint32_t v, int i) {
    return static_cast<uint16_t>((v >> (8 * i)) & 0xFF);
}
} // namespace

TPaletteEntryColor SpaceColorToEntry(const TSpaceColor& color) {
    TPaletteEntryColor e;
    switch (color.kind) {
    case kModeCMYK:
        e.Type = 1;
        e.RealColor = Pack4(color.c[0], color.c[1], color.c[2], color.c[3]);
        break;
    case kModeLab:
        e.Type = 2;
        e.RealColor = Pack4(0, color.c[0], color.c[1], color.c[2]);
        break;
    default:
        e.Type = 0;
        e.RealColor = Pack4(color.c[0], color.c[1], color.c[2], 0);
        break;
    }
    if (e.Type == 0) {
        e.Color = e.RealColor;
    } else {
        uint16_t rgb[4] = {color.c[0], color.c[1], color.c[2], color.c[3]};
        ConvertSpaceColor(color.kind, kModeRGB, rgb);
        e.Color = Pack4(rgb[0], rgb[1], rgb[2], 0);
    }
    return e;
}

TSpaceColor EntryToSpaceColor(uint32_t Type, uint32_t Color, uint32_t RealColor) {
    TSpaceColor out;
    switch (Type) {
    case 1:
        out.kind = kModeCMYK;
        for (int i = 0; i < 4; ++i)
            out.c[i] = Byte(RealColor, i);
        break;
    case 2:
        out.kind = kModeLab;
        for (int i = 0; i < 3; ++i)
            out.c[i] = Byte(RealColor, i + 1);
        break;
    default:
        // The screen colour wins for RGB; an unknown type is read as its screen colour.
        out.kind = kModeRGB;
        for (int i = 0; i < 3; ++i)
            out.c[i] = Byte(Color, i);
        break;
    }
    return out;
}
