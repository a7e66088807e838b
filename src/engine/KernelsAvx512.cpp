// AVX-512 kernels (F, BW, VBMI): the correction's table lookup by byte permutes and the tails of the
// light and dark points, 64 bytes at a time; rows end in a masked load and store, so no byte outside
// a row's pixels is read or written. Compiled with -mavx512f -mavx512bw -mavx512vbmi; see Kernels.h
// for what this file may include.
#include "engine/Kernels.h"

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>

namespace {

// Byte i of a vector that starts at byte offset o of a row of 3-byte pixels holds channel (o + i) mod 3.
// kEvery3[k] marks the bytes with i mod 3 == k; 64 = 1 mod 3, so the vectors at 0, 64 and 128 of every
// 192 bytes start at offsets 0, 1 and 2 mod 3.
constexpr uint64_t kEvery3[3] = {0x9249249249249249ull, 0x2492492492492492ull, 0x4924924924924924ull};

// The bytes of channel c in a vector at offset r mod 3.
constexpr __mmask64 ChannelBytes(int c, int r) {
    return kEvery3[(c - r + 3) % 3];
}

// The bytes of a row from offset o on, at most 64.
inline __mmask64 RestMask(ptrdiff_t left) {
    return left >= 64 ? ~__mmask64(0) : (__mmask64(1) << left) - 1;
}

// One channel's 256-entry table in four 64-byte quarters.
struct TTable {
    __m512i q0, q1, q2, q3;
};

inline TTable LoadTable(const uint8_t* t) {
    return {_mm512_loadu_si512(t), _mm512_loadu_si512(t + 64), _mm512_loadu_si512(t + 128),
            _mm512_loadu_si512(t + 192)};
}

// Entries 0..127 and 128..255 each by one two-source permute on the low 7 bits, chosen by bit 7.
inline __m512i Lookup(__m512i v, __mmask64 high, const TTable& t) {
    const __m512i lo = _mm512_permutex2var_epi8(t.q0, v, t.q1);
    const __m512i hi = _mm512_permutex2var_epi8(t.q2, v, t.q3);
    return _mm512_mask_blend_epi8(high, lo, hi);
}

inline __m512i Apply64(__m512i v, int r, const TTable& t0, const TTable& t1, const TTable& t2) {
    const __mmask64 high = _mm512_movepi8_mask(v);
    const __m512i r01 = _mm512_mask_blend_epi8(ChannelBytes(1, r), Lookup(v, high, t0), Lookup(v, high, t1));
    return _mm512_mask_blend_epi8(ChannelBytes(2, r), r01, Lookup(v, high, t2));
}

void Apply3(const TPixelArea& a, uint8_t* dst, ptrdiff_t dstStride, const uint8_t* tables) {
    const TTable t0 = LoadTable(tables), t1 = LoadTable(tables + 256), t2 = LoadTable(tables + 512);
    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(a.x1 - a.x0) * 3;
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* s = a.pixels + static_cast<ptrdiff_t>(y) * a.stride + static_cast<ptrdiff_t>(a.x0) * 3;
        uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstStride + static_cast<ptrdiff_t>(a.x0) * 3;
        ptrdiff_t o = 0;
        for (; o + 192 <= rowBytes; o += 192) {
            const __m512i v0 = _mm512_loadu_si512(s + o);
            const __m512i v1 = _mm512_loadu_si512(s + o + 64);
            const __m512i v2 = _mm512_loadu_si512(s + o + 128);
            _mm512_storeu_si512(d + o, Apply64(v0, 0, t0, t1, t2));
            _mm512_storeu_si512(d + o + 64, Apply64(v1, 1, t0, t1, t2));
            _mm512_storeu_si512(d + o + 128, Apply64(v2, 2, t0, t1, t2));
        }
        for (int r = 0; o < rowBytes; o += 64, ++r) {
            const __mmask64 m = RestMask(rowBytes - o);
            const __m512i v = _mm512_maskz_loadu_epi8(m, s + o);
            _mm512_mask_storeu_epi8(d + o, m, Apply64(v, r, t0, t1, t2));
        }
    }
}

// The bounds of the tails for a vector at offset r mod 3.
struct TTailVectors {
    __m512i darkBelow, lightAbove;
};

inline TTailVectors Phase(const TTailScan& s, int r) {
    TTailVectors t{_mm512_setzero_si512(), _mm512_setzero_si512()};
    for (int c = 0; c < 3; ++c) {
        const __mmask64 bytes = ChannelBytes(c, r);
        t.darkBelow =
            _mm512_mask_mov_epi8(t.darkBelow, bytes, _mm512_set1_epi8(static_cast<char>(s.darkBelow[c])));
        t.lightAbove =
            _mm512_mask_mov_epi8(t.lightAbove, bytes, _mm512_set1_epi8(static_cast<char>(s.lightAbove[c])));
    }
    return t;
}

inline __mmask64 Hits(__m512i v, const TTailVectors& t) {
    return _mm512_cmplt_epu8_mask(v, t.darkBelow) | _mm512_cmpgt_epu8_mask(v, t.lightAbove);
}
inline void Take(TTailScan& s, const uint8_t* p, uint64_t bits, int r) {
    while (bits) {
        const int i = __builtin_ctzll(bits);
        bits &= bits - 1;
        s.count(s, (r + i) % 3, p[i]);
    }
}

void Tails3(const TPixelArea& a, TTailScan& s) {
    TTailVectors t0 = Phase(s, 0), t1 = Phase(s, 1), t2 = Phase(s, 2);
    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(a.x1 - a.x0) * 3;
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* p = a.pixels + static_cast<ptrdiff_t>(y) * a.stride + static_cast<ptrdiff_t>(a.x0) * 3;
        ptrdiff_t o = 0;
        for (; o + 192 <= rowBytes; o += 192) {
            const __mmask64 h0 = Hits(_mm512_loadu_si512(p + o), t0);
            const __mmask64 h1 = Hits(_mm512_loadu_si512(p + o + 64), t1);
            const __mmask64 h2 = Hits(_mm512_loadu_si512(p + o + 128), t2);
            if ((h0 | h1 | h2) == 0) continue;
            Take(s, p + o, h0, 0);
            Take(s, p + o + 64, h1, 1);
            Take(s, p + o + 128, h2, 2);
            t0 = Phase(s, 0);
            t1 = Phase(s, 1);
            t2 = Phase(s, 2);
        }
        for (int r = 0; o < rowBytes; o += 64, ++r) {
            const __mmask64 m = RestMask(rowBytes - o);
            const TTailVectors& t = r == 0 ? t0 : r == 1 ? t1 : t2;
            const __mmask64 h = Hits(_mm512_maskz_loadu_epi8(m, p + o), t) & m;
            if (h == 0) continue;
            Take(s, p + o, h, r);
            t0 = Phase(s, 0);
            t1 = Phase(s, 1);
            t2 = Phase(s, 2);
        }
    }
}

} // namespace

void FillAvx512Kernels(TEngineKernels& k) {
    k.apply3 = Apply3;
    k.tails3 = Tails3;
}

#else
void FillAvx512Kernels(TEngineKernels&) {}
#endif
