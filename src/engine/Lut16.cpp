#include "engine/Lut16.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using LD = long double;

// The curve of one channel, prepared once for many evaluations.
class TCurveEval {
  public:
    TCurveEval(const TChannelCurve& curve, const uint8_t table[256]) : curve_(curve), table_(table) {
        if (curve_.kind == TChannelCurve::Kind::Tone) {
            TCCLPoints points;
            points.Add(curve_.p0);
            points.Add(curve_.p1);
            points.Add(curve_.p2);
            if (BuildCurveSegments(points, 255, 2, 0.5f, segments_) != 0)
                curve_.kind = TChannelCurve::Kind::Table;
        }
    }
    TChannelCurve::Kind Kind() const { return curve_.kind; }

    LD operator()(LD x) const {
        switch (curve_.kind) {
        case TChannelCurve::Kind::Linear: {
            // As BuildLinearLut computes i*k - o, clamped.
            const LD y = x * LD(curve_.k) - LD(curve_.o);
            if (std::isnan(y)) return 255;
            return std::clamp<LD>(y, 0, 255);
        }
        case TChannelCurve::Kind::Tone:
            return CurveValueAt(segments_, 255, x);
        case TChannelCurve::Kind::Table:
            break;
        }
        x = std::clamp<LD>(x, 0, 255);
        const int i = std::min(254, int(x));
        const LD t = x - i;
        return LD(table_[i]) + (LD(table_[i + 1]) - LD(table_[i])) * t;
    }

  private:
    TChannelCurve curve_;
    const uint8_t* table_;
    TCCLSegmentList segments_;
};

} // namespace

long double ChannelCurveValue(const TChannelCurve& curve, const uint8_t table[256], long double x) {
    return TCurveEval(curve, table)(x);
}

void BuildChannelLut16(const uint8_t table[256], const TChannelCurve& curve, uint16_t out[kLut16Size]) {
    TCurveEval f(curve, table);
    // The table is the curve rounded at each level; residue e[i] = table[i] - f(i) is spread
    // linearly between levels, so the result meets the table at every level and follows the curve
    // in between. A curve that does not round to the table is not this table's curve.
    LD e[256];
    bool useCurve = f.Kind() != TChannelCurve::Kind::Table;
    for (int i = 0; i < 256 && useCurve; ++i) {
        e[i] = LD(table[i]) - f(LD(i));
        useCurve = std::fabs(e[i]) <= 0.5L + 1e-9L;
    }
    for (uint32_t v = 0; v < kLut16Size; ++v) {
        const uint32_t i = v / 257, r = v % 257;
        if (r == 0) {
            out[v] = uint16_t(table[i] * 257u);
            continue;
        }
        const LD t = LD(r) / 257;
        LD y;
        if (useCurve)
            y = f(LD(i) + t) + e[i] * (1 - t) + e[i + 1] * t;
        else
            y = LD(table[i]) + (LD(table[i + 1]) - LD(table[i])) * t;
        out[v] = uint16_t(std::clamp<LD>(std::nearbyint(y * 257), 0, 65535));
    }
    // Monotone between levels wherever the table is; an arc's rounding must not wiggle.
    for (uint32_t i = 0; i < 255; ++i) {
        const uint32_t a = i * 257, b = a + 257;
        const uint16_t lo = std::min(out[a], out[b]), hi = std::max(out[a], out[b]);
        if (out[a] <= out[b]) {
            for (uint32_t v = a + 1; v < b; ++v)
                out[v] = std::clamp(std::max(out[v], out[v - 1]), lo, hi);
        } else {
            for (uint32_t v = a + 1; v < b; ++v)
                out[v] = std::clamp(std::min(out[v], out[v - 1]), lo, hi);
        }
    }
}

TLut16Set BuildCorrectionLut16(const TCorrection& correction) {
    TLut16Set set;
    for (int c = 0; c < 4; ++c) {
        uint16_t* t = set.Table(c);
        for (uint32_t v = 0; v < kLut16Size; ++v)
            t[v] = uint16_t(v);
    }
    auto block = std::make_unique<uint16_t[]>(kLut16Size);
    for (size_t b = 0; b < correction.blocks.size(); ++b) {
        for (int c = 0; c < 4; ++c) {
            const TChannelCurve curve =
                b < correction.curves.size() ? correction.curves[b].channels[size_t(c)] : TChannelCurve{};
            BuildChannelLut16(correction.blocks[b].Table(c), curve, block.get());
            uint16_t* t = set.Table(c);
            for (uint32_t v = 0; v < kLut16Size; ++v)
                t[v] = block[t[v]];
        }
    }
    return set;
}

void ApplyLut16Rows(const TLut16Set& luts, const TImageDesc16& source, const TImageDesc16& destination,
                    int32_t y0, int32_t y1) {
    const int n = source.channels, colors = std::min<int>(source.colorChannels, std::min(n, 4));
    const uint16_t* t0 = luts.Table(0);
    const uint16_t* t1 = luts.Table(1);
    const uint16_t* t2 = luts.Table(2);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, source.height);
    for (int32_t y = y0; y < y1; ++y) {
        const uint16_t* s = source.pixels + size_t(y) * size_t(source.stride);
        uint16_t* d = destination.pixels + size_t(y) * size_t(destination.stride);
        const int32_t w = source.width;
        if (colors == 3 && n == 3) {
            for (int32_t x = 0; x < w; ++x, s += 3, d += 3) {
                const uint16_t a = t0[s[0]], b = t1[s[1]], c = t2[s[2]];
                d[0] = a, d[1] = b, d[2] = c;
            }
        } else if (colors == 3 && n == 4) {
            for (int32_t x = 0; x < w; ++x, s += 4, d += 4) {
                const uint16_t a = t0[s[0]], b = t1[s[1]], c = t2[s[2]], alpha = s[3];
                d[0] = a, d[1] = b, d[2] = c, d[3] = alpha;
            }
        } else {
            for (int32_t x = 0; x < w; ++x, s += n, d += n)
                for (int k = 0; k < n; ++k)
                    d[k] = k < colors ? luts.Table(k)[s[k]] : s[k];
        }
    }
}
