// SSSE3 kernels of the measurements: 16 pixels (48 bytes) at a time, deinterleaved by byte shuffles.
// Compiled with -mssse3; see Kernels.h for what this file may include.
#include "engine/Kernels.h"

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>

namespace {

struct TVec3 {
    __m128i c0, c1, c2;
};

inline __m128i Mask(int channel, int source) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kDeinterleaveMasks.m[channel][source]));
}

inline TVec3 Load16Pixels(const uint8_t* p) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    __m128i ch[3];
    for (int k = 0; k < 3; ++k)
        ch[k] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, Mask(k, 0)), _mm_shuffle_epi8(b, Mask(k, 1))),
                             _mm_shuffle_epi8(c, Mask(k, 2)));
    return {ch[0], ch[1], ch[2]};
}

inline unsigned OrderIndex(unsigned a, unsigned b, unsigned c) {
    return unsigned(a >= b) | (unsigned(a >= c) << 1) | (unsigned(b >= c) << 2);
}

inline __m128i OrderIndex16(const TVec3& v) {
    const __m128i one = _mm_set1_epi8(1), two = _mm_set1_epi8(2), four = _mm_set1_epi8(4);
    const __m128i ab = _mm_cmpeq_epi8(_mm_max_epu8(v.c0, v.c1), v.c0);
    const __m128i ac = _mm_cmpeq_epi8(_mm_max_epu8(v.c0, v.c2), v.c0);
    const __m128i bc = _mm_cmpeq_epi8(_mm_max_epu8(v.c1, v.c2), v.c1);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(ab, one), _mm_and_si128(ac, two)),
                        _mm_and_si128(bc, four));
}

inline void Add3(TCopyHistograms& L, int k, const uint8_t* q, uint32_t w) {
    L.h[k][0][q[0]] += w;
    L.h[k][1][q[1]] += w;
    L.h[k][2][q[2]] += w;
}

inline int16_t Sat16(int32_t v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// See KernelsAvx2.cpp: a hint well ahead of each 48 bytes keeps a long scan near the memory's rate.
constexpr uintptr_t kPrefetchAhead = 2048;
inline void Prefetch(const uint8_t* p) {
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + kPrefetchAhead), _MM_HINT_T0);
}

// A pixel goes to the exact test only when its sum (with the clip tests folded in) could enter a
// list. Thresholds only tighten, so a pixel that fails the vector test cannot enter later.
inline unsigned AutoHits(const TVec3& v, __m128i clipW, __m128i clipB, __m128i tl, __m128i td) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(-1);
    const __m128i low15 = _mm_set1_epi16(0x7FFF);
    const __m128i mx = _mm_max_epu8(v.c0, _mm_max_epu8(v.c1, v.c2));
    const __m128i mn = _mm_min_epu8(v.c0, _mm_min_epu8(v.c1, v.c2));
    const __m128i cw = _mm_and_si128(_mm_cmpeq_epi8(mx, ones), clipW);
    const __m128i cb = _mm_and_si128(_mm_cmpeq_epi8(mn, zero), clipB);
    const __m128i sLo =
        _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(v.c0, zero), _mm_unpacklo_epi8(v.c1, zero)),
                      _mm_unpacklo_epi8(v.c2, zero));
    const __m128i sHi =
        _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(v.c0, zero), _mm_unpackhi_epi8(v.c1, zero)),
                      _mm_unpackhi_epi8(v.c2, zero));
    // Clipped pixels get a key that can beat no threshold: -1 for light, 0x7FFF for dark.
    const __m128i lLo = _mm_cmpgt_epi16(_mm_or_si128(sLo, _mm_unpacklo_epi8(cw, cw)), tl);
    const __m128i lHi = _mm_cmpgt_epi16(_mm_or_si128(sHi, _mm_unpackhi_epi8(cw, cw)), tl);
    const __m128i dLo =
        _mm_cmplt_epi16(_mm_or_si128(sLo, _mm_and_si128(_mm_unpacklo_epi8(cb, cb), low15)), td);
    const __m128i dHi =
        _mm_cmplt_epi16(_mm_or_si128(sHi, _mm_and_si128(_mm_unpackhi_epi8(cb, cb), low15)), td);
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_or_si128(lLo, dLo), _mm_or_si128(lHi, dHi))));
}

// The byte test of TAutoByteKeys: non-zero in the bytes of the pixels that could enter a list.
inline __m128i ByteHits(const TVec3& v, const TAutoByteKeys& keys) {
    const __m128i base = _mm_set1_epi8(static_cast<char>(keys.lightBase));
    const __m128i vmin = _mm_set1_epi8(static_cast<char>(keys.darkMin));
    const __m128i e = _mm_adds_epu8(_mm_adds_epu8(_mm_sub_epi8(base, v.c0), _mm_sub_epi8(base, v.c1)),
                                    _mm_sub_epi8(base, v.c2));
    const __m128i f = _mm_adds_epu8(_mm_adds_epu8(_mm_sub_epi8(v.c0, vmin), _mm_sub_epi8(v.c1, vmin)),
                                    _mm_sub_epi8(v.c2, vmin));
    return _mm_or_si128(_mm_subs_epu8(_mm_set1_epi8(static_cast<char>(keys.lightKey)), e),
                        _mm_subs_epu8(_mm_set1_epi8(static_cast<char>(keys.darkKey)), f));
}

void AutoRow3(const uint8_t* p, int32_t width, uint64_t seq, TAutoScan& s) {
    TAutoByteKeys keys = AutoByteKeys(s);
    if (keys.None()) return;
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(-1);
    const __m128i clipW = s.unclippedWhite ? ones : zero;
    const __m128i clipB = s.unclippedBlack ? ones : zero;
    __m128i tl = _mm_set1_epi16(Sat16(s.lightThreshold));
    __m128i td = _mm_set1_epi16(Sat16(s.darkThreshold));
    int32_t x = 0;
    for (; x + 16 <= width; x += 16, p += 48, seq += 16) {
        Prefetch(p);
        const TVec3 v = Load16Pixels(p);
        unsigned hits;
        if (keys.exact) {
            hits =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(ByteHits(v, keys), zero))) ^ 0xFFFFu;
        } else {
            hits = AutoHits(v, clipW, clipB, tl, td);
        }
        if (!hits) continue;
        while (hits) {
            const int i = __builtin_ctz(hits);
            hits &= hits - 1;
            s.offer(s, p + 3 * i, seq + static_cast<unsigned>(i));
        }
        keys = AutoByteKeys(s);
        if (keys.None()) return;
        tl = _mm_set1_epi16(Sat16(s.lightThreshold));
        td = _mm_set1_epi16(Sat16(s.darkThreshold));
    }
    for (; x < width; ++x, p += 3, ++seq) {
        const int sum = p[0] + p[1] + p[2];
        if (sum > s.lightThreshold || sum < s.darkThreshold) s.offer(s, p, seq);
    }
}

// Byte counters per row are emptied into the totals before they can wrap.
void CountClasses3(const TPixelArea& a, uint64_t idxCount[8]) {
    const __m128i zero = _mm_setzero_si128();
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* p = a.pixels + static_cast<ptrdiff_t>(y) * a.stride + static_cast<ptrdiff_t>(a.x0) * 3;
        int32_t x = a.x0;
        while (x + 16 <= a.x1) {
            __m128i acc[8];
            for (auto& v : acc)
                v = zero;
            for (int k = 0; k < 255 && x + 16 <= a.x1; ++k, x += 16, p += 48) {
                Prefetch(p);
                const __m128i idx = OrderIndex16(Load16Pixels(p));
                for (int i = 0; i < 8; ++i)
                    acc[i] = _mm_sub_epi8(acc[i], _mm_cmpeq_epi8(idx, _mm_set1_epi8(static_cast<char>(i))));
            }
            for (int i = 0; i < 8; ++i) {
                const __m128i s = _mm_sad_epu8(acc[i], zero);
                idxCount[i] += static_cast<uint64_t>(_mm_cvtsi128_si32(s)) +
                               static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(s, s)));
            }
        }
        for (; x < a.x1; ++x, p += 3)
            ++idxCount[OrderIndex(p[0], p[1], p[2])];
    }
}

// One load for the three bytes (and the next pixel's first, which the caller guarantees is there).
inline void AddPixel(TCopyHistograms& L, int k, const uint8_t* q) {
    uint32_t w;
    __builtin_memcpy(&w, q, 4);
    ++L.h[k][0][w & 0xFF];
    ++L.h[k][1][(w >> 8) & 0xFF];
    ++L.h[k][2][(w >> 16) & 0xFF];
}

inline uint32_t Bits16(unsigned v) {
    v = v - ((v >> 1) & 0x5555u);
    v = (v & 0x3333u) + ((v >> 2) & 0x3333u);
    v = (v + (v >> 4)) & 0x0F0Fu;
    return (v + (v >> 8)) & 0x1Fu;
}

inline void AddCounts(const __m128i acc[8], uint64_t idxCount[8]) {
    for (int i = 0; i < 8; ++i) {
        const __m128i s = _mm_sad_epu8(acc[i], _mm_setzero_si128());
        idxCount[i] += static_cast<uint64_t>(_mm_cvtsi128_si32(s)) +
                       static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(s, s)));
    }
}

// Only the matching pixels are counted; pixels white or black in all three channels (a clipped sky,
// a black border) are only counted, since runs of them would chain their adds.
template <bool kCount>
void CountMatchingT(const TPixelArea& a, unsigned match, TCopyHistograms& L, uint64_t* idxCount) {
    int8_t table[16] = {};
    for (int i = 0; i < 8; ++i)
        table[i] = (match >> i) & 1 ? -1 : 0;
    const __m128i lut = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
    const __m128i ones = _mm_set1_epi8(-1), zero = _mm_setzero_si128();
    constexpr int kMask = TCopyHistograms::kCopies - 1;
    uint32_t whites = 0, blacks = 0;
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* p = a.pixels + static_cast<ptrdiff_t>(y) * a.stride + static_cast<ptrdiff_t>(a.x0) * 3;
        int32_t x = a.x0;
        // Byte counters of each index, emptied before they can wrap.
        __m128i acc[8];
        int blocks = 0;
        if (kCount)
            for (auto& c : acc)
                c = zero;
        for (; x + 17 <= a.x1; x += 16, p += 48) {
            Prefetch(p);
            const TVec3 v = Load16Pixels(p);
            const __m128i idx = OrderIndex16(v);
            if (kCount) {
                for (int i = 0; i < 8; ++i)
                    acc[i] = _mm_sub_epi8(acc[i], _mm_cmpeq_epi8(idx, _mm_set1_epi8(static_cast<char>(i))));
                if (++blocks == 255) {
                    AddCounts(acc, idxCount);
                    for (auto& c : acc)
                        c = zero;
                    blocks = 0;
                }
            }
            unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_shuffle_epi8(lut, idx)));
            if (bits == 0) continue;
            const __m128i all = _mm_and_si128(_mm_and_si128(v.c0, v.c1), v.c2);
            const __m128i any = _mm_or_si128(_mm_or_si128(v.c0, v.c1), v.c2);
            const unsigned w = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(all, ones))) & bits;
            const unsigned b = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero))) & bits;
            if (w | b) {
                whites += Bits16(w);
                blacks += Bits16(b);
                bits &= ~(w | b);
            }
            if (bits == 0xFFFF) {
                for (int i = 0; i < 16; ++i)
                    AddPixel(L, i & kMask, p + 3 * i);
                continue;
            }
            while (bits) {
                const int i = __builtin_ctz(bits);
                bits &= bits - 1;
                AddPixel(L, i & kMask, p + 3 * i);
            }
        }
        if (kCount) AddCounts(acc, idxCount);
        for (int k = 0; x < a.x1; ++x, p += 3, ++k) {
            const unsigned idx = OrderIndex(p[0], p[1], p[2]);
            if (kCount) ++idxCount[idx];
            Add3(L, k & kMask, p, (match >> idx) & 1);
        }
    }
    for (int c = 0; c < 3; ++c) {
        L.h[0][c][255] += whites;
        L.h[0][c][0] += blacks;
    }
}

void CountMatching3(const TPixelArea& a, unsigned match, TCopyHistograms& L, uint64_t* idxCount) {
    if (idxCount)
        CountMatchingT<true>(a, match, L, idxCount);
    else
        CountMatchingT<false>(a, match, L, nullptr);
}

// The bounds of the tails as byte patterns: byte j holds the bound of channel j mod 3, so the 16
// bytes from j = r are the bounds of a vector that starts at a byte offset of r mod 3 in a row.
struct TTailBounds {
    uint8_t darkBelow[18], lightAbove[18];
};

void LoadBounds(const TTailScan& s, TTailBounds& b) {
    for (int j = 0; j < 18; ++j) {
        b.darkBelow[j] = static_cast<uint8_t>(s.darkBelow[j % 3]);
        b.lightAbove[j] = static_cast<uint8_t>(s.lightAbove[j % 3]);
    }
}

struct TTailVectors {
    __m128i darkBelow, lightAbove;
};

inline TTailVectors Phase(const TTailBounds& b, int r) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(b.darkBelow + r)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.lightAbove + r))};
}

// Non-zero in the bytes below the dark bound or above the light bound.
inline __m128i Outside(__m128i v, const TTailVectors& t) {
    return _mm_or_si128(_mm_subs_epu8(t.darkBelow, v), _mm_subs_epu8(v, t.lightAbove));
}

inline unsigned Marked(__m128i outside) {
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(outside, _mm_setzero_si128()))) & 0xFFFFu;
}

// Hands the bytes of one 16-byte vector at byte offset r mod 3 that the mask marks to the exact count.
inline void Take(TTailScan& s, const uint8_t* p, unsigned bits, int r) {
    while (bits) {
        const int i = __builtin_ctz(bits);
        bits &= bits - 1;
        s.count(s, (r + i) % 3, p[i]);
    }
}

void Tails3(const TPixelArea& a, TTailScan& s) {
    TTailBounds b;
    LoadBounds(s, b);
    TTailVectors t0 = Phase(b, 0), t1 = Phase(b, 1), t2 = Phase(b, 2);
    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(a.x1 - a.x0) * 3;
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* p = a.pixels + static_cast<ptrdiff_t>(y) * a.stride + static_cast<ptrdiff_t>(a.x0) * 3;
        ptrdiff_t o = 0;
        for (; o + 48 <= rowBytes; o += 48) {
            Prefetch(p + o);
            const __m128i* q = reinterpret_cast<const __m128i*>(p + o);
            const __m128i h0 = Outside(_mm_loadu_si128(q), t0);
            const __m128i h1 = Outside(_mm_loadu_si128(q + 1), t1);
            const __m128i h2 = Outside(_mm_loadu_si128(q + 2), t2);
            if (!Marked(_mm_or_si128(_mm_or_si128(h0, h1), h2))) continue;
            Take(s, p + o, Marked(h0), 0);
            Take(s, p + o + 16, Marked(h1), 1);
            Take(s, p + o + 32, Marked(h2), 2);
            LoadBounds(s, b);
            t0 = Phase(b, 0);
            t1 = Phase(b, 1);
            t2 = Phase(b, 2);
        }
        bool moved = false;
        for (int c = 0; o < rowBytes; ++o, c = c == 2 ? 0 : c + 1)
            if (p[o] < s.darkBelow[c] || p[o] > s.lightAbove[c]) {
                s.count(s, c, p[o]);
                moved = true;
            }
        if (moved) {
            LoadBounds(s, b);
            t0 = Phase(b, 0);
            t1 = Phase(b, 1);
            t2 = Phase(b, 2);
        }
    }
}

} // namespace

void FillSsse3Kernels(TEngineKernels& k) {
    k.autoRow3 = AutoRow3;
    k.countClasses3 = CountClasses3;
    k.countMatching3 = CountMatching3;
    k.tails3 = Tails3;
}

#else
void FillSsse3Kernels(TEngineKernels&) {}
#endif
