#include "engine/Measurements.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define TINTGATE_X86 1
#endif

namespace {

// The part of a rectangle that lies inside the image; never anything outside the pixels.
struct TArea {
    const uint8_t* pixels = nullptr;
    ptrdiff_t stride = 0;
    int step = 0; // bytes per pixel
    int n = 0;    // channels that carry values (at most 4)
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    uint64_t width = 0; // for the visiting order

    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    const uint8_t* Row(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y) * stride; }
};

TArea Clip(const TImageDesc& image, const std::optional<TRect>& rect) {
    TArea a;
    if (!image.pixels || image.width <= 0 || image.height <= 0 || image.channels == 0) return a;
    a.pixels = image.pixels;
    a.stride = image.stride;
    a.step = image.channels;
    a.n = std::min<int>(image.channels, 4);
    a.width = static_cast<uint64_t>(image.width);
    TRect r = rect.value_or(TRect{0, 0, image.width, image.height});
    a.x0 = std::max<int32_t>(r.left, 0);
    a.x1 = std::min<int32_t>(r.right, image.width);
    a.y0 = std::max<int32_t>(r.top, 0);
    a.y1 = std::min<int32_t>(r.bottom, image.height);
    return a;
}

inline TColorQuad QuadOf(const uint8_t* p, int n) {
    TColorQuad q{0, 0, 0, 0};
    for (int c = 0; c < n; ++c)
        q[c] = p[c];
    return q;
}

struct TClassTables {
    // Order class by the comparison bits (a>=b) | (a>=c)<<1 | (b>=c)<<2.
    uint8_t cls[8];
    TClassTables() {
        // Every combination that can occur is reached by values 0..2.
        std::fill(std::begin(cls), std::end(cls), uint8_t(1));
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                for (int c = 0; c < 3; ++c)
                    cls[(a >= b) | ((a >= c) << 1) | ((b >= c) << 2)] =
                        static_cast<uint8_t>(ChannelOrderClass(uint8_t(a), uint8_t(b), uint8_t(c)));
    }
};
const TClassTables& ClassTables() {
    static const TClassTables t;
    return t;
}
inline unsigned OrderIndex(unsigned a, unsigned b, unsigned c) {
    return unsigned(a >= b) | (unsigned(a >= c) << 1) | (unsigned(b >= c) << 2);
}

bool g_vectorAllowed = true;

#ifdef TINTGATE_X86
bool CpuHasSsse3() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}
bool CpuHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// Shuffle masks that gather channel k of 16 packed 3-byte pixels from three 16-byte loads.
struct TDeinterleave {
    alignas(16) int8_t m[3][3][16]; // [channel][source vector][lane]
    TDeinterleave() {
        for (int k = 0; k < 3; ++k)
            for (int v = 0; v < 3; ++v)
                for (int i = 0; i < 16; ++i) {
                    int byte = 3 * i + k - 16 * v;
                    m[k][v][i] = static_cast<int8_t>(byte >= 0 && byte < 16 ? byte : -128);
                }
    }
};
const TDeinterleave& Masks() {
    static const TDeinterleave d;
    return d;
}

struct TVec3 {
    __m128i c0, c1, c2;
};

// Bytes q[0..15] in the low lane and q[48..63] in the high lane.
__attribute__((target("avx2"))) inline __m256i Load2x16(const uint8_t* q) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 48)), 1);
}

__attribute__((target("ssse3"))) inline TVec3 Load16Pixels(const uint8_t* p, const TDeinterleave& d) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    TVec3 r;
    __m128i* out[3] = {&r.c0, &r.c1, &r.c2};
    for (int k = 0; k < 3; ++k) {
        const __m128i* m = reinterpret_cast<const __m128i*>(d.m[k]);
        *out[k] = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(a, _mm_load_si128(m)), _mm_shuffle_epi8(b, _mm_load_si128(m + 1))),
            _mm_shuffle_epi8(c, _mm_load_si128(m + 2)));
    }
    return r;
}
#endif

bool UseVector() {
#ifdef TINTGATE_X86
    return g_vectorAllowed && CpuHasSsse3();
#else
    return false;
#endif
}

// ---------------------------------------------------------------------------------------------
// Candidate lists of the automatic white and black search. The n best candidates are kept in a
// heap whose top is the current last entry; ties in the sum rank by visiting order, so the result
// is the same as inserting into a sorted list behind every entry of at least (at most) the same sum.
struct TCandidate {
    int32_t sum;
    uint64_t seq;
    TColorQuad color;
};

class TCandidateList {
  public:
    TCandidateList(size_t n, bool light, int32_t emptySum) : n_(n), light_(light) {
        heap_.reserve(n);
        threshold_ = n == 0 ? (light ? INT32_MAX : INT32_MIN) : emptySum;
    }
    // A sum must beat this to enter: larger for the light list, smaller for the dark list.
    int32_t Threshold() const { return threshold_; }
    bool Beats(int32_t sum) const { return light_ ? sum > threshold_ : sum < threshold_; }

    void Insert(int32_t sum, uint64_t seq, const TColorQuad& color) {
        auto ahead = [this](const TCandidate& x, const TCandidate& y) {
            if (x.sum != y.sum) return light_ ? x.sum > y.sum : x.sum < y.sum;
            return x.seq < y.seq;
        };
        if (heap_.size() < n_) {
            heap_.push_back({sum, seq, color});
            std::push_heap(heap_.begin(), heap_.end(), ahead);
        } else {
            std::pop_heap(heap_.begin(), heap_.end(), ahead);
            heap_.back() = {sum, seq, color};
            std::push_heap(heap_.begin(), heap_.end(), ahead);
        }
        if (heap_.size() == n_) threshold_ = heap_.front().sum;
    }
    // The last entry that holds a pixel.
    bool Last(TColorQuad& out) const {
        if (heap_.empty()) return false;
        out = heap_.front().color;
        return true;
    }

  private:
    size_t n_;
    bool light_;
    int32_t threshold_;
    std::vector<TCandidate> heap_;
};

struct TAutoSearch {
    TCandidateList light, dark;
    bool unclippedWhite, unclippedBlack;
    int n;

    void Offer(const uint8_t* p, uint64_t seq) {
        int sum = 0;
        bool anyMax = false, anyZero = false;
        for (int c = 0; c < n; ++c) {
            sum += p[c];
            anyMax |= p[c] == 255;
            anyZero |= p[c] == 0;
        }
        if ((!unclippedWhite || !anyMax) && light.Beats(sum)) light.Insert(sum, seq, QuadOf(p, n));
        if ((!unclippedBlack || !anyZero) && dark.Beats(sum)) dark.Insert(sum, seq, QuadOf(p, n));
    }

    void ScalarRow3(const uint8_t* p, int32_t x, int32_t x1, uint64_t seq) {
        for (; x < x1; ++x, p += 3, ++seq) {
            const int sum = p[0] + p[1] + p[2];
            if (sum > light.Threshold() || sum < dark.Threshold()) Offer(p, seq);
        }
    }

#ifdef TINTGATE_X86
    // Sixteen pixels per step; a pixel goes to the exact test only when its sum (with the clip
    // tests folded in) could enter a list. Thresholds only tighten, so a pixel that fails the
    // vector test cannot enter later in the same block.
    __attribute__((target("ssse3"))) void VectorRow3(const uint8_t* p, int32_t x, int32_t x1, uint64_t seq) {
        const TDeinterleave& d = Masks();
        const __m128i zero = _mm_setzero_si128();
        const __m128i ones = _mm_set1_epi8(-1);
        const __m128i low15 = _mm_set1_epi16(0x7FFF);
        const __m128i clipW = unclippedWhite ? ones : zero;
        const __m128i clipB = unclippedBlack ? ones : zero;
        auto sat16 = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); };
        __m128i tl = _mm_set1_epi16(sat16(light.Threshold()));
        __m128i td = _mm_set1_epi16(sat16(dark.Threshold()));
        for (; x + 16 <= x1; x += 16, p += 48, seq += 16) {
            const TVec3 v = Load16Pixels(p, d);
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
            unsigned hits = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_packs_epi16(_mm_or_si128(lLo, dLo), _mm_or_si128(lHi, dHi))));
            if (!hits) continue;
            while (hits) {
                const int i = __builtin_ctz(hits);
                hits &= hits - 1;
                Offer(p + 3 * i, seq + static_cast<unsigned>(i));
            }
            tl = _mm_set1_epi16(sat16(light.Threshold()));
            td = _mm_set1_epi16(sat16(dark.Threshold()));
        }
        ScalarRow3(p, x, x1, seq);
    }

    // The same test on 32 pixels: each 128-bit lane deinterleaves its own 16 pixels.
    __attribute__((target("avx2"))) void VectorRow3Avx2(const uint8_t* p, int32_t x, int32_t x1,
                                                        uint64_t seq) {
        const TDeinterleave& d = Masks();
        __m256i m[3][3];
        for (int k = 0; k < 3; ++k)
            for (int v = 0; v < 3; ++v)
                m[k][v] =
                    _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(d.m[k][v])));
        const __m256i zero = _mm256_setzero_si256();
        const __m256i ones = _mm256_set1_epi8(-1);
        const __m256i low15 = _mm256_set1_epi16(0x7FFF);
        const __m256i clipW = unclippedWhite ? ones : zero;
        const __m256i clipB = unclippedBlack ? ones : zero;
        auto sat16 = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); };
        __m256i tl = _mm256_set1_epi16(sat16(light.Threshold()));
        __m256i td = _mm256_set1_epi16(sat16(dark.Threshold()));
        for (; x + 32 <= x1; x += 32, p += 96, seq += 32) {
            const __m256i a = Load2x16(p), b = Load2x16(p + 16), c = Load2x16(p + 32);
            __m256i ch[3];
            for (int k = 0; k < 3; ++k)
                ch[k] = _mm256_or_si256(
                    _mm256_or_si256(_mm256_shuffle_epi8(a, m[k][0]), _mm256_shuffle_epi8(b, m[k][1])),
                    _mm256_shuffle_epi8(c, m[k][2]));
            const __m256i mx = _mm256_max_epu8(ch[0], _mm256_max_epu8(ch[1], ch[2]));
            const __m256i mn = _mm256_min_epu8(ch[0], _mm256_min_epu8(ch[1], ch[2]));
            const __m256i cw = _mm256_and_si256(_mm256_cmpeq_epi8(mx, ones), clipW);
            const __m256i cb = _mm256_and_si256(_mm256_cmpeq_epi8(mn, zero), clipB);
            const __m256i sLo = _mm256_add_epi16(
                _mm256_add_epi16(_mm256_unpacklo_epi8(ch[0], zero), _mm256_unpacklo_epi8(ch[1], zero)),
                _mm256_unpacklo_epi8(ch[2], zero));
            const __m256i sHi = _mm256_add_epi16(
                _mm256_add_epi16(_mm256_unpackhi_epi8(ch[0], zero), _mm256_unpackhi_epi8(ch[1], zero)),
                _mm256_unpackhi_epi8(ch[2], zero));
            const __m256i lLo = _mm256_cmpgt_epi16(_mm256_or_si256(sLo, _mm256_unpacklo_epi8(cw, cw)), tl);
            const __m256i lHi = _mm256_cmpgt_epi16(_mm256_or_si256(sHi, _mm256_unpackhi_epi8(cw, cw)), tl);
            const __m256i dLo = _mm256_cmpgt_epi16(
                td, _mm256_or_si256(sLo, _mm256_and_si256(_mm256_unpacklo_epi8(cb, cb), low15)));
            const __m256i dHi = _mm256_cmpgt_epi16(
                td, _mm256_or_si256(sHi, _mm256_and_si256(_mm256_unpackhi_epi8(cb, cb), low15)));
            // packs works per lane, which puts the pixels back in order: 0-7, 8-15 | 16-23, 24-31.
            unsigned hits = static_cast<unsigned>(_mm256_movemask_epi8(
                _mm256_packs_epi16(_mm256_or_si256(lLo, dLo), _mm256_or_si256(lHi, dHi))));
            if (!hits) continue;
            while (hits) {
                const int i = __builtin_ctz(hits);
                hits &= hits - 1;
                Offer(p + 3 * i, seq + static_cast<unsigned>(i));
            }
            tl = _mm256_set1_epi16(sat16(light.Threshold()));
            td = _mm256_set1_epi16(sat16(dark.Threshold()));
        }
        VectorRow3(p, x, x1, seq);
    }
#endif
};

// ---------------------------------------------------------------------------------------------
// Histogram helpers: four copies per channel break the store-to-load chains of runs of equal values.
constexpr int kCopies = 4;
struct TLocalHistograms {
    uint32_t h[kCopies][4][256];
    TLocalHistograms() { std::memset(h, 0, sizeof h); }
    void AddTo(THistograms& out, int n) const {
        for (int c = 0; c < n; ++c)
            for (int v = 0; v < 256; ++v) {
                uint32_t sum = 0;
                for (int k = 0; k < kCopies; ++k)
                    sum += h[k][c][v];
                out[c][v] += sum;
            }
    }
};

// Adds w to the bins of one 3-byte pixel in copy k.
inline void Add3(TLocalHistograms& L, int k, const uint8_t* q, uint32_t w) {
    L.h[k][0][q[0]] += w;
    L.h[k][1][q[1]] += w;
    L.h[k][2][q[2]] += w;
}

void CountAll3(const TArea& a, TLocalHistograms& L) {
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* p = a.Row(y) + static_cast<ptrdiff_t>(a.x0) * 3;
        int32_t x = a.x0;
        for (; x + 4 <= a.x1; x += 4, p += 12) {
            Add3(L, 0, p, 1);
            Add3(L, 1, p + 3, 1);
            Add3(L, 2, p + 6, 1);
            Add3(L, 3, p + 9, 1);
        }
        for (int k = 0; x < a.x1; ++x, p += 3, ++k)
            Add3(L, k, p, 1);
    }
}

#ifdef TINTGATE_X86
// Per-row counting of comparison indices; byte counters are emptied into the totals before they can wrap.
__attribute__((target("ssse3"))) int32_t CountClassesRow16(const uint8_t*& p, int32_t x, int32_t x1,
                                                           uint64_t idxCount[8]) {
    const TDeinterleave& d = Masks();
    const __m128i one = _mm_set1_epi8(1), two = _mm_set1_epi8(2), four = _mm_set1_epi8(4);
    const __m128i zero = _mm_setzero_si128();
    while (x + 16 <= x1) {
        __m128i acc[8];
        for (auto& v : acc)
            v = zero;
        for (int k = 0; k < 255 && x + 16 <= x1; ++k, x += 16, p += 48) {
            const TVec3 v = Load16Pixels(p, d);
            const __m128i ab = _mm_cmpeq_epi8(_mm_max_epu8(v.c0, v.c1), v.c0);
            const __m128i ac = _mm_cmpeq_epi8(_mm_max_epu8(v.c0, v.c2), v.c0);
            const __m128i bc = _mm_cmpeq_epi8(_mm_max_epu8(v.c1, v.c2), v.c1);
            const __m128i idx = _mm_or_si128(_mm_or_si128(_mm_and_si128(ab, one), _mm_and_si128(ac, two)),
                                             _mm_and_si128(bc, four));
            for (int i = 0; i < 8; ++i)
                acc[i] = _mm_sub_epi8(acc[i], _mm_cmpeq_epi8(idx, _mm_set1_epi8(static_cast<char>(i))));
        }
        for (int i = 0; i < 8; ++i) {
            const __m128i s = _mm_sad_epu8(acc[i], zero);
            idxCount[i] += static_cast<uint64_t>(_mm_cvtsi128_si32(s)) +
                           static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(s, s)));
        }
    }
    return x;
}

__attribute__((target("avx2"))) int32_t CountClassesRow32(const uint8_t*& p, int32_t x, int32_t x1,
                                                          uint64_t idxCount[8]) {
    const TDeinterleave& d = Masks();
    __m256i m[3][3];
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 3; ++v)
            m[k][v] =
                _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(d.m[k][v])));
    const __m256i one = _mm256_set1_epi8(1), two = _mm256_set1_epi8(2), four = _mm256_set1_epi8(4);
    const __m256i zero = _mm256_setzero_si256();
    while (x + 32 <= x1) {
        __m256i acc[8];
        for (auto& v : acc)
            v = zero;
        for (int k = 0; k < 255 && x + 32 <= x1; ++k, x += 32, p += 96) {
            const __m256i a = Load2x16(p), b = Load2x16(p + 16), c = Load2x16(p + 32);
            __m256i ch[3];
            for (int j = 0; j < 3; ++j)
                ch[j] = _mm256_or_si256(
                    _mm256_or_si256(_mm256_shuffle_epi8(a, m[j][0]), _mm256_shuffle_epi8(b, m[j][1])),
                    _mm256_shuffle_epi8(c, m[j][2]));
            const __m256i ab = _mm256_cmpeq_epi8(_mm256_max_epu8(ch[0], ch[1]), ch[0]);
            const __m256i ac = _mm256_cmpeq_epi8(_mm256_max_epu8(ch[0], ch[2]), ch[0]);
            const __m256i bc = _mm256_cmpeq_epi8(_mm256_max_epu8(ch[1], ch[2]), ch[1]);
            const __m256i idx =
                _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(ab, one), _mm256_and_si256(ac, two)),
                                _mm256_and_si256(bc, four));
            for (int i = 0; i < 8; ++i)
                acc[i] =
                    _mm256_sub_epi8(acc[i], _mm256_cmpeq_epi8(idx, _mm256_set1_epi8(static_cast<char>(i))));
        }
        for (int i = 0; i < 8; ++i) {
            const __m256i s = _mm256_sad_epu8(acc[i], zero);
            alignas(32) uint64_t lanes[4];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), s);
            idxCount[i] += lanes[0] + lanes[1] + lanes[2] + lanes[3];
        }
    }
    return x;
}
#endif

void CountClasses(const TArea& a, uint64_t idxCount[8]) {
#ifdef TINTGATE_X86
    if (a.step == 3 && UseVector()) {
        const bool avx2 = CpuHasAvx2();
        for (int32_t y = a.y0; y < a.y1; ++y) {
            const uint8_t* p = a.Row(y) + static_cast<ptrdiff_t>(a.x0) * 3;
            int32_t x = a.x0;
            if (avx2) x = CountClassesRow32(p, x, a.x1, idxCount);
            x = CountClassesRow16(p, x, a.x1, idxCount);
            for (; x < a.x1; ++x, p += 3)
                ++idxCount[OrderIndex(p[0], p[1], p[2])];
        }
        return;
    }
#endif
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* p = a.Row(y) + static_cast<ptrdiff_t>(a.x0) * a.step;
        for (int32_t x = a.x0; x < a.x1; ++x, p += a.step) {
            const unsigned v0 = p[0], v1 = a.n > 1 ? p[1] : 0u, v2 = a.n > 2 ? p[2] : 0u;
            ++idxCount[OrderIndex(v0, v1, v2)];
        }
    }
}

// Adds the pixels whose comparison index has its bit set in `match`.
void CountMatching(const TArea& a, unsigned match, TLocalHistograms& L) {
#ifdef TINTGATE_X86
    if (a.step == 3 && UseVector()) {
        struct K {
            __attribute__((target("ssse3"))) static void Run(const TArea& a, unsigned match,
                                                             TLocalHistograms& L) {
                const TDeinterleave& d = Masks();
                alignas(16) int8_t table[16] = {};
                for (int i = 0; i < 8; ++i)
                    table[i] = (match >> i) & 1 ? -1 : 0;
                const __m128i lut = _mm_load_si128(reinterpret_cast<const __m128i*>(table));
                const __m128i one = _mm_set1_epi8(1), two = _mm_set1_epi8(2), four = _mm_set1_epi8(4);
                for (int32_t y = a.y0; y < a.y1; ++y) {
                    const uint8_t* p = a.Row(y) + static_cast<ptrdiff_t>(a.x0) * 3;
                    int32_t x = a.x0;
                    for (; x + 16 <= a.x1; x += 16, p += 48) {
                        const TVec3 v = Load16Pixels(p, d);
                        const __m128i ab = _mm_cmpeq_epi8(_mm_max_epu8(v.c0, v.c1), v.c0);
                        const __m128i ac = _mm_cmpeq_epi8(_mm_max_epu8(v.c0, v.c2), v.c0);
                        const __m128i bc = _mm_cmpeq_epi8(_mm_max_epu8(v.c1, v.c2), v.c1);
                        const __m128i idx =
                            _mm_or_si128(_mm_or_si128(_mm_and_si128(ab, one), _mm_and_si128(ac, two)),
                                         _mm_and_si128(bc, four));
                        const unsigned m =
                            static_cast<unsigned>(_mm_movemask_epi8(_mm_shuffle_epi8(lut, idx)));
                        if (m == 0) continue;
                        if (m == 0xFFFF) {
                            for (int i = 0; i < 16; ++i)
                                Add3(L, i & 3, p + 3 * i, 1);
                            continue;
                        }
                        for (int i = 0; i < 16; ++i)
                            Add3(L, i & 3, p + 3 * i, (m >> i) & 1);
                    }
                    for (int k = 0; x < a.x1; ++x, p += 3, ++k)
                        Add3(L, k & 3, p, (match >> OrderIndex(p[0], p[1], p[2])) & 1);
                }
            }
        };
        K::Run(a, match, L);
        return;
    }
#endif
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* p = a.Row(y) + static_cast<ptrdiff_t>(a.x0) * a.step;
        for (int32_t x = a.x0; x < a.x1; ++x, p += a.step) {
            const unsigned v0 = p[0], v1 = a.n > 1 ? p[1] : 0u, v2 = a.n > 2 ? p[2] : 0u;
            const uint32_t w = (match >> OrderIndex(v0, v1, v2)) & 1;
            const int k = x & (kCopies - 1);
            for (int c = 0; c < a.n; ++c)
                L.h[k][c][p[c]] += w;
        }
    }
}

} // namespace

bool UseVectorMeasurements(bool allowed) {
    g_vectorAllowed = allowed;
    return UseVector();
}

uint8_t ChannelMax(const TColorQuad& q, int channels) {
    const int n = std::clamp(channels, 0, 4);
    uint8_t m = 0;
    for (int c = 0; c < n; ++c)
        m = std::max(m, q[c]);
    return m;
}

uint8_t ChannelMin(const TColorQuad& q, int channels) {
    const int n = std::clamp(channels, 0, 4);
    uint8_t m = 255;
    for (int c = 0; c < n; ++c)
        m = std::min(m, q[c]);
    return m;
}

int ChannelOrderClass(uint8_t a, uint8_t b, uint8_t c) {
    if (a >= b && b >= c) return 1;
    if (a >= c && c >= b) return 2;
    if (b >= a && a >= c) return 3;
    if (b >= c && c >= a) return 4;
    if (c >= a && a >= b) return 5;
    return 6;
}

TColorQuad RegionExtremePixel(const TImageDesc& image, const std::optional<TRect>& rect, TExtremeMode mode,
                              bool unclippedOnly) {
    const TArea a = Clip(image, rect);
    const bool darkest = mode == TExtremeMode::Darkest;
    TColorQuad best = darkest ? TColorQuad{255, 255, 255, 255} : TColorQuad{0, 0, 0, 0};
    if (a.Empty()) return best;
    int bestSum = darkest ? 255 * a.n : 0;
    const uint8_t* bestPixel = nullptr;
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* p = a.Row(y) + static_cast<ptrdiff_t>(a.x0) * a.step;
        for (int32_t x = a.x0; x < a.x1; ++x, p += a.step) {
            int sum = 0;
            bool clipped = false;
            for (int c = 0; c < a.n; ++c) {
                sum += p[c];
                clipped |= darkest ? p[c] == 0 : p[c] == 255;
            }
            if (unclippedOnly && clipped) continue;
            if (darkest ? sum < bestSum : sum > bestSum) {
                bestSum = sum;
                bestPixel = p;
            }
        }
    }
    return bestPixel ? QuadOf(bestPixel, a.n) : best;
}

void OrderFilteredHistogram(const TImageDesc& image, const std::optional<TRect>& rect, bool filter,
                            bool clear, THistograms& histograms) {
    const TArea a = Clip(image, rect);
    const int n = image.pixels ? std::min<int>(image.channels, 4) : 0;
    if (clear)
        for (int c = 0; c < n; ++c)
            histograms[c].fill(0);
    if (a.Empty()) return;

    TLocalHistograms local;
    if (!filter && a.step == 3) {
        CountAll3(a, local);
    } else {
        unsigned match = 0xFF;
        if (filter) {
            uint64_t idxCount[8] = {};
            CountClasses(a, idxCount);
            const uint8_t* cls = ClassTables().cls;
            uint64_t classCount[7] = {};
            for (int i = 0; i < 8; ++i)
                classCount[cls[i]] += idxCount[i];
            int dominant = 1;
            for (int k = 2; k <= 6; ++k)
                if (classCount[k] > classCount[dominant]) dominant = k;
            match = 0;
            for (int i = 0; i < 8; ++i)
                if (cls[i] == dominant) match |= 1u << i;
        }
        CountMatching(a, match, local);
    }
    local.AddTo(histograms, a.n);
}

uint8_t HistogramMean(const THistogram& h) {
    double weighted = 0, total = 0;
    for (int i = 0; i < 256; ++i) {
        weighted += static_cast<double>(i) * static_cast<double>(h[i]);
        total += static_cast<double>(h[i]);
    }
    if (total == 0) return 0;
    const long double mean = static_cast<long double>(weighted) / static_cast<long double>(total);
    return static_cast<uint8_t>(std::clamp<long double>(std::nearbyint(mean), 0, 255));
}

uint8_t HistogramEdgeLevel(const THistogram& h, uint16_t threshold, bool fromDark) {
    uint64_t count = 0;
    if (fromDark) {
        for (int v = 0; v < 256; ++v) {
            count += h[v];
            if (count >= threshold) return static_cast<uint8_t>(v);
        }
        return 0;
    }
    for (int v = 255; v >= 0; --v) {
        count += h[v];
        if (count >= threshold) return static_cast<uint8_t>(v);
    }
    return 255;
}

TColorQuad RegionAverage(const TImageDesc& image, const std::optional<TRect>& rect) {
    THistograms h{};
    OrderFilteredHistogram(image, rect, true, true, h);
    TColorQuad q{0, 0, 0, 0};
    const int n = std::min<int>(image.channels, 4);
    for (int c = 0; c < n; ++c)
        q[c] = HistogramMean(h[c]);
    return q;
}

void AutoWhiteBlack(const TImageDesc& image, uint16_t nWhite, uint16_t nBlack, bool unclippedWhite,
                    bool unclippedBlack, TColorQuad& white, TColorQuad& black) {
    const TArea a = Clip(image, std::nullopt);
    if (a.Empty() || (nWhite == 0 && nBlack == 0)) return;
    TAutoSearch s{TCandidateList(nWhite, true, -1), TCandidateList(nBlack, false, 255 * a.n + 1),
                  unclippedWhite, unclippedBlack, a.n};
    const bool vector = a.step == 3 && UseVector();
#ifdef TINTGATE_X86
    const bool avx2 = vector && CpuHasAvx2();
#endif
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* p = a.Row(y);
        const uint64_t seq = static_cast<uint64_t>(y) * a.width;
        if (a.step == 3) {
#ifdef TINTGATE_X86
            if (vector) {
                if (avx2)
                    s.VectorRow3Avx2(p, 0, a.x1, seq);
                else
                    s.VectorRow3(p, 0, a.x1, seq);
                continue;
            }
#endif
            s.ScalarRow3(p, 0, a.x1, seq);
        } else {
            for (int32_t x = 0; x < a.x1; ++x, p += a.step)
                s.Offer(p, seq + static_cast<uint64_t>(x));
        }
    }
    (void)vector;
    s.light.Last(white);
    s.dark.Last(black);
}

void ImageLightDarkPoints(const TImageDesc& image, TColorQuad& light, TColorQuad& dark) {
    light = {255, 255, 255, 255};
    dark = {0, 0, 0, 0};
    THistograms h{};
    OrderFilteredHistogram(image, std::nullopt, false, true, h);
    const int n = image.pixels ? std::min<int>(image.channels, 4) : 0;
    for (int c = 0; c < n; ++c) {
        dark[c] = HistogramEdgeLevel(h[c], 50, true);
        light[c] = HistogramEdgeLevel(h[c], 50, false);
    }
}
