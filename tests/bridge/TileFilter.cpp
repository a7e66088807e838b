// A filter that works the way most filters do, to check filterhost's side of the protocol: it walks
// the filter rectangle in bands of five rows, takes planes 0-2 on even bands and only planes 1-2 on odd
// ones, and inverts what it is given. The first band is fetched with advanceState inside Start; the
// others are left for the host to deliver before Continue.
#include <cstring>

#include "bridge/PluginInterface.h"

namespace {

constexpr int kBand = 5;
int gBand = 0;

bool Request(ps::TFilterRecord* r, int band) {
    const int top = r->filterRect.top + band * kBand;
    if (top >= r->filterRect.bottom) {
        r->inRect = r->outRect = r->maskRect = {};
        return false;
    }
    ps::TPSRect rect = r->filterRect;
    rect.top = int16_t(top);
    rect.bottom = int16_t(top + kBand < r->filterRect.bottom ? top + kBand : r->filterRect.bottom);
    r->inRect = r->outRect = rect;
    r->inLoPlane = r->outLoPlane = int16_t(band % 2 ? 1 : 0);
    r->inHiPlane = r->outHiPlane = 2;
    return true;
}

int16_t Invert(ps::TFilterRecord* r) {
    if (!r->inData || !r->outData) return ps::paramErr;
    const int w = r->inRect.right - r->inRect.left, h = r->inRect.bottom - r->inRect.top;
    const int n = r->inHiPlane - r->inLoPlane + 1;
    // 16-bit documents say so in the depth field; their samples run 0..32768.
    if (r->depth == ps::kDepth16) {
        if (r->imageMode != ps::kModeRGB48) return ps::filterBadMode;
        for (int y = 0; y < h; ++y) {
            const auto* in = static_cast<const uint8_t*>(r->inData) + y * r->inRowBytes;
            auto* out = static_cast<uint8_t*>(r->outData) + y * r->outRowBytes;
            for (int i = 0; i < w * n; ++i) {
                uint16_t v;
                std::memcpy(&v, in + 2 * i, 2);
                if (v > ps::kHostSampleMax16) return ps::paramErr; // not a sample of the editor's scale
                v = uint16_t(ps::kHostSampleMax16 - v);
                std::memcpy(out + 2 * i, &v, 2);
            }
        }
        return ps::noErr;
    }
    for (int y = 0; y < h; ++y) {
        const auto* in = static_cast<const uint8_t*>(r->inData) + y * r->inRowBytes;
        auto* out = static_cast<uint8_t*>(r->outData) + y * r->outRowBytes;
        for (int i = 0; i < w * n; ++i)
            out[i] = uint8_t(255 - in[i]);
    }
    return ps::noErr;
}

} // namespace

extern "C" __declspec(dllexport) void ENTRYPOINT(int16_t selector, void* record, intptr_t*, int16_t* result) {
    auto* r = static_cast<ps::TFilterRecord*>(record);
    *result = ps::noErr;
    switch (selector) {
    case ps::kSelectorStart:
        gBand = 0;
        Request(r, 0);
        if ((*result = r->advanceState()) != ps::noErr || (*result = Invert(r)) != ps::noErr) return;
        Request(r, ++gBand);
        break;
    case ps::kSelectorContinue:
        if ((*result = Invert(r)) == ps::noErr) Request(r, ++gBand);
        break;
    default:
        break;
    }
}
