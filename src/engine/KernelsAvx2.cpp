// AVX2 kernels of the measurements: 32 pixels at a time, each 128-bit lane deinterleaving its own 16.
// Compiled with -mavx2; see Kernels.h for what this file may include.
#include "engine/Kernels.h"

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>

namespace {

// Bytes q[0..15] in the low lane and q[48..63] in the high lane.
inline __m256i Load2x16(const uint8_t* q) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 48)), 1);
}

// The hardware's prefetch alone leaves a single thread well below the memory's rate on long scans;
// a hint this far ahead of each 96 bytes (it never faults, also past the end) closes most of the gap.
constexpr ptrdiff_t kPrefetchAhead = 2048;
inline void Prefetch(const uint8_t* p) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(p) + kPrefetchAhead;
    _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(at + 64), _MM_HINT_T0);
}

struct TMasks {
    __m256i m[3][3];
};

inline TMasks LoadMasks() {
    TMasks r;
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 3; ++v)
            r.m[k][v] = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(kDeinterleaveMasks.m[k][v])));
    return r;
}

struct TVec3 {
    __m256i c[3];
};

inline TVec3 Load32Pixels(const uint8_t* p, const TMasks& m) {
    const __m256i a = Load2x16(p), b = Load2x16(p + 16), c = Load2x16(p + 32);
    TVec3 r;
    for (int k = 0; k < 3; ++k)
        r.c[k] = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(a, m.m[k][0]), _mm256_shuffle_epi8(b, m.m[k][1])),
            _mm256_shuffle_epi8(c, m.m[k][2]));
    return r;
}

inline unsigned OrderIndex(unsigned a, unsigned b, unsigned c) {
    return unsigned(a >= b) | (unsigned(a >= c) << 1) | (unsigned(b >= c) << 2);
}

inline int16_t Sat16(int32_t v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// The exact test of 32 pixels: bit i set when pixel i could enter a list (as in KernelsSsse3.cpp).
struct TAutoVectors {
    __m256i clipW, clipB, tl, td;
};

inline unsigned AutoHits(const uint8_t* p, const TMasks& m, const TAutoVectors& a) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi8(-1);
    const __m256i low15 = _mm256_set1_epi16(0x7FFF);
    const TVec3 v = Load32Pixels(p, m);
    const __m256i mx = _mm256_max_epu8(v.c[0], _mm256_max_epu8(v.c[1], v.c[2]));
    const __m256i mn = _mm256_min_epu8(v.c[0], _mm256_min_epu8(v.c[1], v.c[2]));
    const __m256i cw = _mm256_and_si256(_mm256_cmpeq_epi8(mx, ones), a.clipW);
    const __m256i cb = _mm256_and_si256(_mm256_cmpeq_epi8(mn, zero), a.clipB);
    const __m256i sLo = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_unpacklo_epi8(v.c[0], zero), _mm256_unpacklo_epi8(v.c[1], zero)),
        _mm256_unpacklo_epi8(v.c[2], zero));
    const __m256i sHi = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_unpackhi_epi8(v.c[0], zero), _mm256_unpackhi_epi8(v.c[1], zero)),
        _mm256_unpackhi_epi8(v.c[2], zero));
    const __m256i lLo = _mm256_cmpgt_epi16(_mm256_or_si256(sLo, _mm256_unpacklo_epi8(cw, cw)), a.tl);
    const __m256i lHi = _mm256_cmpgt_epi16(_mm256_or_si256(sHi, _mm256_unpackhi_epi8(cw, cw)), a.tl);
    const __m256i dLo =
        _mm256_cmpgt_epi16(a.td, _mm256_or_si256(sLo, _mm256_and_si256(_mm256_unpacklo_epi8(cb, cb), low15)));
    const __m256i dHi =
        _mm256_cmpgt_epi16(a.td, _mm256_or_si256(sHi, _mm256_and_si256(_mm256_unpackhi_epi8(cb, cb), low15)));
    // packs works per lane, which puts the pixels back in order: 0-7, 8-15 | 16-23, 24-31.
    return static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_packs_epi16(_mm256_or_si256(lLo, dLo), _mm256_or_si256(lHi, dHi))));
}

inline unsigned ZeroBytes(__m256i v) {
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
}

struct TKeyVectors {
    __m256i lightBase, lightKey, darkMin, darkKey;
};

inline TKeyVectors KeyVectors(const TAutoByteKeys& k) {
    return {_mm256_set1_epi8(static_cast<char>(k.lightBase)), _mm256_set1_epi8(static_cast<char>(k.lightKey)),
            _mm256_set1_epi8(static_cast<char>(k.darkMin)), _mm256_set1_epi8(static_cast<char>(k.darkKey))};
}

// The three bytes of every pixel, in an order the sum does not care about: vector k holds the byte
// at 3i + k of pixel i (as Load32Pixels), gathered by two blends and one shuffle instead of three
// shuffles and two ors, since the 16 lanes (3i + k) mod 16 are all different.
struct TSumMasks {
    __m256i fromB[3], fromC[3], order[3];
};

TSumMasks MakeSumMasks() {
    int8_t b[3][32], c[3][32], o[3][32];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 16; ++i) {
            const int at = 3 * i + k, lane = at & 15;
            for (int h = 0; h < 2; ++h) {
                b[k][16 * h + lane] = static_cast<int8_t>(at >> 4 == 1 ? -1 : 0);
                c[k][16 * h + lane] = static_cast<int8_t>(at >> 4 == 2 ? -1 : 0);
                o[k][16 * h + i] = static_cast<int8_t>(lane);
            }
        }
    TSumMasks m;
    for (int k = 0; k < 3; ++k) {
        m.fromB[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b[k]));
        m.fromC[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c[k]));
        m.order[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o[k]));
    }
    return m;
}

inline TVec3 Load32PixelBytes(const uint8_t* p, const TSumMasks& m) {
    const __m256i a = Load2x16(p), b = Load2x16(p + 16), c = Load2x16(p + 32);
    TVec3 r;
    for (int k = 0; k < 3; ++k)
        r.c[k] = _mm256_shuffle_epi8(_mm256_blendv_epi8(_mm256_blendv_epi8(a, b, m.fromB[k]), c, m.fromC[k]),
                                     m.order[k]);
    return r;
}

// Non-zero in the bytes of the pixels that could enter a list (the test of TAutoByteKeys).
inline __m256i ByteHits(const TVec3& v, const TKeyVectors& k) {
    const __m256i e = _mm256_adds_epu8(
        _mm256_adds_epu8(_mm256_sub_epi8(k.lightBase, v.c[0]), _mm256_sub_epi8(k.lightBase, v.c[1])),
        _mm256_sub_epi8(k.lightBase, v.c[2]));
    const __m256i f = _mm256_adds_epu8(
        _mm256_adds_epu8(_mm256_sub_epi8(v.c[0], k.darkMin), _mm256_sub_epi8(v.c[1], k.darkMin)),
        _mm256_sub_epi8(v.c[2], k.darkMin));
    return _mm256_or_si256(_mm256_subs_epu8(k.lightKey, e), _mm256_subs_epu8(k.darkKey, f));
}

void AutoRow3(const uint8_t* p, int32_t width, uint64_t seq, TAutoScan& s) {
    TAutoByteKeys keys = AutoByteKeys(s);
    if (keys.None()) return;
    const TMasks m = LoadMasks();
    const __m256i ones = _mm256_set1_epi8(-1), zero = _mm256_setzero_si256();
    TAutoVectors a{s.unclippedWhite ? ones : zero, s.unclippedBlack ? ones : zero,
                   _mm256_set1_epi16(Sat16(s.lightThreshold)), _mm256_set1_epi16(Sat16(s.darkThreshold))};
    TKeyVectors k = KeyVectors(keys);
    const TSumMasks sm = MakeSumMasks();
    int32_t x = 0;
    for (; x + 32 <= width; x += 32, p += 96, seq += 32) {
        unsigned hits;
        Prefetch(p);
        if (keys.exact) {
            const __m256i h = ByteHits(Load32PixelBytes(p, sm), k);
            if (_mm256_testz_si256(h, h)) continue;
            hits = ~ZeroBytes(h);
        } else {
            hits = AutoHits(p, m, a);
            if (!hits) continue;
        }
        while (hits) {
            const int i = __builtin_ctz(hits);
            hits &= hits - 1;
            s.offer(s, p + 3 * i, seq + static_cast<unsigned>(i));
        }
        keys = AutoByteKeys(s);
        if (keys.None()) return;
        k = KeyVectors(keys);
        a.tl = _mm256_set1_epi16(Sat16(s.lightThreshold));
        a.td = _mm256_set1_epi16(Sat16(s.darkThreshold));
    }
    for (; x < width; ++x, p += 3, ++seq) {
        const int sum = p[0] + p[1] + p[2];
        if (sum > s.lightThreshold || sum < s.darkThreshold) s.offer(s, p, seq);
    }
}

inline __m256i OrderIndex32(const TVec3& v) {
    const __m256i one = _mm256_set1_epi8(1), two = _mm256_set1_epi8(2), four = _mm256_set1_epi8(4);
    const __m256i ab = _mm256_cmpeq_epi8(_mm256_max_epu8(v.c[0], v.c[1]), v.c[0]);
    const __m256i ac = _mm256_cmpeq_epi8(_mm256_max_epu8(v.c[0], v.c[2]), v.c[0]);
    const __m256i bc = _mm256_cmpeq_epi8(_mm256_max_epu8(v.c[1], v.c[2]), v.c[1]);
    return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(ab, one), _mm256_and_si256(ac, two)),
                           _mm256_and_si256(bc, four));
}

void CountClasses3(const TPixelArea& a, uint64_t idxCount[8]) {
    const TMasks m = LoadMasks();
    const __m256i zero = _mm256_setzero_si256();
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* p = a.pixels + static_cast<ptrdiff_t>(y) * a.stride + static_cast<ptrdiff_t>(a.x0) * 3;
        int32_t x = a.x0;
        while (x + 32 <= a.x1) {
            __m256i acc[8];
            for (auto& v : acc)
                v = zero;
            for (int k = 0; k < 255 && x + 32 <= a.x1; ++k, x += 32, p += 96) {
                Prefetch(p);
                const __m256i idx = OrderIndex32(Load32Pixels(p, m));
                for (int i = 0; i < 8; ++i)
                    acc[i] = _mm256_sub_epi8(acc[i],
                                             _mm256_cmpeq_epi8(idx, _mm256_set1_epi8(static_cast<char>(i))));
            }
            for (int i = 0; i < 8; ++i) {
                const __m256i s = _mm256_sad_epu8(acc[i], zero);
                const __m128i t = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
                idxCount[i] += static_cast<uint64_t>(_mm_cvtsi128_si32(t)) +
                               static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(t, t)));
            }
        }
        for (; x < a.x1; ++x, p += 3)
            ++idxCount[OrderIndex(p[0], p[1], p[2])];
    }
}

// For each set of 8 bits, the lanes of the set bits in order: the words of the matching pixels of a
// group of 8 are packed by one permute.
struct TCompressTable {
    uint32_t lanes[256][8];
    constexpr TCompressTable() : lanes{} {
        for (int m = 0; m < 256; ++m) {
            int n = 0;
            for (int i = 0; i < 8; ++i)
                if ((m >> i) & 1) lanes[m][n++] = static_cast<uint32_t>(i);
        }
    }
};
alignas(32) constexpr TCompressTable kCompress;

inline void AddWord(TCopyHistograms& L, int k, uint32_t w) {
    ++L.h[k][0][w & 0xFF];
    ++L.h[k][1][(w >> 8) & 0xFF];
    ++L.h[k][2][w >> 16];
}

// Adds the byte counters of each index to the totals.
inline void AddCounts(const __m256i acc[8], uint64_t idxCount[8]) {
    for (int i = 0; i < 8; ++i) {
        const __m256i s = _mm256_sad_epu8(acc[i], _mm256_setzero_si256());
        const __m128i t = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
        idxCount[i] += static_cast<uint64_t>(_mm_cvtsi128_si32(t)) +
                       static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(t, t)));
    }
}

// Only the matching pixels are counted, without a branch that depends on the pixels: each is widened
// to a 32-bit word, the words of the matching ones packed into a list a few blocks long by one permute
// per 8, and the list counted in one straight run. Pixels that are white or black in all three
// channels (a clipped sky, a black border) are only counted, since runs of them would chain their adds.
template <bool kCount>
void CountMatchingT(const TPixelArea& a, unsigned match, TCopyHistograms& L, uint64_t* idxCount) {
    const TMasks m = LoadMasks();
    int8_t table[32] = {}, widen[32];
    for (int i = 0; i < 8; ++i)
        table[i] = table[16 + i] = static_cast<int8_t>((match >> i) & 1 ? -1 : 0);
    for (int i = 0; i < 16; ++i)
        widen[i] = widen[16 + i] = static_cast<int8_t>(i % 4 == 3 ? -128 : i / 4 * 3 + i % 4);
    const __m256i lut = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table));
    const __m256i toWords = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(widen));
    const __m256i ones = _mm256_set1_epi8(-1), zero = _mm256_setzero_si256();
    static_assert(TCopyHistograms::kCopies == 8, "the list is counted in steps of eight");
    constexpr int kListBlocks = 32;
    uint32_t list[kListBlocks * 32 + 8];
    uint32_t whites = 0, blacks = 0;
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* p = a.pixels + static_cast<ptrdiff_t>(y) * a.stride + static_cast<ptrdiff_t>(a.x0) * 3;
        int32_t x = a.x0;
        // The words of the last 8 pixels of a block are read 16 bytes at a time: two more pixels follow.
        while (x + 34 <= a.x1) {
            int n = 0;
            // Byte counters of each index over at most kListBlocks blocks, below 256.
            __m256i acc[8];
            if (kCount)
                for (auto& c : acc)
                    c = zero;
            for (int k = 0; k < kListBlocks && x + 34 <= a.x1; ++k, x += 32, p += 96) {
                Prefetch(p);
                const TVec3 v = Load32Pixels(p, m);
                const __m256i idx = OrderIndex32(v);
                if (kCount)
                    for (int i = 0; i < 8; ++i)
                        acc[i] = _mm256_sub_epi8(
                            acc[i], _mm256_cmpeq_epi8(idx, _mm256_set1_epi8(static_cast<char>(i))));
                unsigned bits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_shuffle_epi8(lut, idx)));
                const __m256i all = _mm256_and_si256(_mm256_and_si256(v.c[0], v.c[1]), v.c[2]);
                const __m256i any = _mm256_or_si256(_mm256_or_si256(v.c[0], v.c[1]), v.c[2]);
                const unsigned w =
                    static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(all, ones))) & bits;
                const unsigned b =
                    static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(any, zero))) & bits;
                whites += static_cast<uint32_t>(__builtin_popcount(w));
                blacks += static_cast<uint32_t>(__builtin_popcount(b));
                bits &= ~(w | b);
                if (bits == 0) continue;
                for (int g = 0; g < 4; ++g, bits >>= 8) {
                    const uint8_t* q = p + 24 * g;
                    const __m256i words = _mm256_shuffle_epi8(
                        _mm256_inserti128_si256(
                            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 12)), 1),
                        toWords);
                    const __m256i pick =
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kCompress.lanes[bits & 0xFF]));
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(list + n),
                                        _mm256_permutevar8x32_epi32(words, pick));
                    n += __builtin_popcount(bits & 0xFF);
                }
            }
            if (kCount) AddCounts(acc, idxCount);
            int j = 0;
            for (; j + 8 <= n; j += 8) {
#pragma GCC unroll 8
                for (int i = 0; i < 8; ++i)
                    AddWord(L, i, list[j + i]);
            }
            for (int i = 0; j < n; ++j, ++i)
                AddWord(L, i, list[j]);
        }
        for (int k = 0; x < a.x1; ++x, p += 3, ++k) {
            const unsigned idx = OrderIndex(p[0], p[1], p[2]);
            if (kCount) ++idxCount[idx];
            const uint32_t w = (match >> idx) & 1;
            L.h[k & 7][0][p[0]] += w;
            L.h[k & 7][1][p[1]] += w;
            L.h[k & 7][2][p[2]] += w;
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

// The tails test of KernelsSsse3.cpp on 32 bytes: a vector at byte offset o of a row holds channel
// (o + i) mod 3 in byte i, and 32 = 2 mod 3, so the three vectors of 96 bytes start at 0, 2 and 1.
struct TTailBounds {
    uint8_t darkBelow[34], lightAbove[34];
};

void LoadBounds(const TTailScan& s, TTailBounds& b) {
    for (int j = 0; j < 34; ++j) {
        b.darkBelow[j] = static_cast<uint8_t>(s.darkBelow[j % 3]);
        b.lightAbove[j] = static_cast<uint8_t>(s.lightAbove[j % 3]);
    }
}

struct TTailVectors {
    __m256i darkBelow, lightAbove;
};

inline TTailVectors Phase(const TTailBounds& b, int r) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.darkBelow + r)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.lightAbove + r))};
}

inline __m256i Outside(__m256i v, const TTailVectors& t) {
    return _mm256_or_si256(_mm256_subs_epu8(t.darkBelow, v), _mm256_subs_epu8(v, t.lightAbove));
}

inline unsigned Marked(__m256i outside) {
    return ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(outside, _mm256_setzero_si256())));
}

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
    TTailVectors t0 = Phase(b, 0), t2 = Phase(b, 2), t1 = Phase(b, 1);
    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(a.x1 - a.x0) * 3;
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* p = a.pixels + static_cast<ptrdiff_t>(y) * a.stride + static_cast<ptrdiff_t>(a.x0) * 3;
        ptrdiff_t o = 0;
        for (; o + 96 <= rowBytes; o += 96) {
            Prefetch(p + o);
            const __m256i* q = reinterpret_cast<const __m256i*>(p + o);
            const __m256i h0 = Outside(_mm256_loadu_si256(q), t0);
            const __m256i h1 = Outside(_mm256_loadu_si256(q + 1), t2);
            const __m256i h2 = Outside(_mm256_loadu_si256(q + 2), t1);
            const __m256i any = _mm256_or_si256(_mm256_or_si256(h0, h1), h2);
            if (_mm256_testz_si256(any, any)) continue;
            Take(s, p + o, Marked(h0), 0);
            Take(s, p + o + 32, Marked(h1), 2);
            Take(s, p + o + 64, Marked(h2), 1);
            LoadBounds(s, b);
            t0 = Phase(b, 0);
            t2 = Phase(b, 2);
            t1 = Phase(b, 1);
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
            t2 = Phase(b, 2);
            t1 = Phase(b, 1);
        }
    }
}

} // namespace

void FillAvx2Kernels(TEngineKernels& k) {
    k.autoRow3 = AutoRow3;
    k.countClasses3 = CountClasses3;
    k.countMatching3 = CountMatching3;
    k.tails3 = Tails3;
}

#else
void FillAvx2Kernels(TEngineKernels&) {}
#endif
