#include "engine/Measurements.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/Kernels.h"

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
    TAutoScan scan;

    TAutoSearch(TCandidateList l, TCandidateList d, bool uw, bool ub, int channels)
        : light(std::move(l)), dark(std::move(d)), unclippedWhite(uw), unclippedBlack(ub), n(channels) {
        scan.unclippedWhite = uw;
        scan.unclippedBlack = ub;
        scan.search = this;
        scan.offer = [](TAutoScan& s, const uint8_t* p, uint64_t seq) {
            static_cast<TAutoSearch*>(s.search)->Offer(p, seq);
        };
        Sync();
    }
    TAutoSearch(const TAutoSearch&) = delete;
    TAutoSearch& operator=(const TAutoSearch&) = delete;

    void Sync() {
        scan.lightThreshold = light.Threshold();
        scan.darkThreshold = dark.Threshold();
    }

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
        Sync();
    }

    // The clip tests come before the offer: in a clipped sky most light sums belong to clipped pixels.
    void ScalarRow3(const uint8_t* p, int32_t x, int32_t x1, uint64_t seq) {
        for (; x < x1; ++x, p += 3, ++seq) {
            const int sum = p[0] + p[1] + p[2];
            const bool light =
                sum > scan.lightThreshold && !(unclippedWhite && (p[0] == 255 || p[1] == 255 || p[2] == 255));
            const bool dark =
                sum < scan.darkThreshold && !(unclippedBlack && (p[0] == 0 || p[1] == 0 || p[2] == 0));
            if (light || dark) Offer(p, seq);
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Histogram helpers: copies per channel break the store-to-load chains of runs of equal values.
constexpr int kCopies = TCopyHistograms::kCopies;
struct TLocalHistograms : TCopyHistograms {
    TLocalHistograms() { Clear(); }
    void Clear() { std::memset(h, 0, sizeof h); }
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

TPixelArea Area3(const TArea& a) {
    return {a.pixels, a.stride, a.x0, a.x1, a.y0, a.y1};
}

void CountClasses(const TArea& a, uint64_t idxCount[8]) {
    if (a.step == 3) {
        if (const auto kernel = EngineKernels().countClasses3) {
            kernel(Area3(a), idxCount);
            return;
        }
    }
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* p = a.Row(y) + static_cast<ptrdiff_t>(a.x0) * a.step;
        for (int32_t x = a.x0; x < a.x1; ++x, p += a.step) {
            const unsigned v0 = p[0], v1 = a.n > 1 ? p[1] : 0u, v2 = a.n > 2 ? p[2] : 0u;
            ++idxCount[OrderIndex(v0, v1, v2)];
        }
    }
}

// The comparison indices of the order class that most pixels have (the lower class on a tie).
unsigned DominantMatch(const uint64_t idxCount[8]) {
    const uint8_t* cls = ClassTables().cls;
    uint64_t classCount[7] = {};
    for (int i = 0; i < 8; ++i)
        classCount[cls[i]] += idxCount[i];
    int dominant = 1;
    for (int k = 2; k <= 6; ++k)
        if (classCount[k] > classCount[dominant]) dominant = k;
    unsigned match = 0;
    for (int i = 0; i < 8; ++i)
        if (cls[i] == dominant) match |= 1u << i;
    return match;
}

// Areas from this size on guess the dominant class from a sample of rows (see OrderFilteredHistogram).
constexpr int64_t kGuessMinPixels = int64_t(1) << 16;
constexpr int32_t kGuessRowStep = 8;

// Adds the pixels whose comparison index has its bit set in `match`.
void CountMatching(const TArea& a, unsigned match, TLocalHistograms& L) {
    if (a.step == 3) {
        if (const auto kernel = EngineKernels().countMatching3) {
            kernel(Area3(a), match, L, nullptr);
            return;
        }
    }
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

// The light and dark points need only the kLightDarkTail darkest and lightest values of each channel.
// A value is counted while it lies below the dark bound (above the light bound); once kLightDarkTail
// counted values lie below the bound, the bound moves to the level where they reach kLightDarkTail.
// Every value below the final bound is counted, and the count up to the bound reaches kLightDarkTail,
// so the edge level of the counted values is that of the full histogram. Each move follows at most
// kLightDarkTail counted values and lowers the bound by at least one level, so few values are counted.
constexpr uint32_t kLightDarkTail = 50;

struct TTailSearch {
    TTailScan scan;
    THistograms darkCount{}, lightCount{};
    uint32_t belowDark[4] = {}, aboveLight[4] = {};
    // For the portable loop: 1 for the values of channel c that lie outside its bounds.
    uint8_t candidate[4][256];

    TTailSearch() {
        scan.search = this;
        scan.count = [](TTailScan& s, int c, uint8_t v) { static_cast<TTailSearch*>(s.search)->Count(c, v); };
        std::memset(candidate, 1, sizeof candidate);
    }
    TTailSearch(const TTailSearch&) = delete;
    TTailSearch& operator=(const TTailSearch&) = delete;

    void Count(int c, uint8_t v) {
        if (v < scan.darkBelow[c]) {
            ++darkCount[c][v];
            if (++belowDark[c] >= kLightDarkTail) {
                uint32_t n = 0;
                int level = 0;
                while ((n += darkCount[c][level]) < kLightDarkTail)
                    ++level;
                std::memset(candidate[c] + level, 0, static_cast<size_t>(scan.darkBelow[c] - level));
                scan.darkBelow[c] = static_cast<int16_t>(level);
                belowDark[c] = n - darkCount[c][level];
                KeepLightCandidates(c);
            }
        }
        if (v > scan.lightAbove[c]) {
            ++lightCount[c][v];
            if (++aboveLight[c] >= kLightDarkTail) {
                uint32_t n = 0;
                int level = 255;
                while ((n += lightCount[c][level]) < kLightDarkTail)
                    --level;
                std::memset(candidate[c] + scan.lightAbove[c] + 1, 0,
                            static_cast<size_t>(level - scan.lightAbove[c]));
                scan.lightAbove[c] = static_cast<int16_t>(level);
                aboveLight[c] = n - lightCount[c][level];
                KeepDarkCandidates(c);
            }
        }
    }

    // The two tails may overlap while few values are counted; a value above the light bound stays.
    void KeepLightCandidates(int c) {
        for (int v = scan.lightAbove[c] + 1; v < 256; ++v)
            candidate[c][v] = 1;
    }
    void KeepDarkCandidates(int c) {
        for (int v = 0; v < scan.darkBelow[c]; ++v)
            candidate[c][v] = 1;
    }

    bool BoundsSet(int n) const {
        for (int c = 0; c < n; ++c)
            if (scan.darkBelow[c] > 255 || scan.lightAbove[c] < 0) return false;
        return true;
    }

    void Result(int n, TColorQuad& light, TColorQuad& dark) const {
        for (int c = 0; c < n; ++c) {
            dark[c] = HistogramEdgeLevel(darkCount[c], kLightDarkTail, true);
            light[c] = HistogramEdgeLevel(lightCount[c], kLightDarkTail, false);
        }
    }
};

} // namespace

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
    const TEngineKernels& kernels = EngineKernels();
    const bool large = static_cast<int64_t>(a.x1 - a.x0) * (a.y1 - a.y0) >= kGuessMinPixels;
    if (!filter && a.step == 3) {
        CountAll3(a, local);
    } else if (filter && a.step == 3 && large && kernels.countClasses3 && kernels.countMatching3) {
        // The dominant class guessed from every kGuessRowStep-th row; the pass that counts the guessed
        // class also counts the classes of the whole area, so a right guess saves the pass that would
        // count them first, and a wrong one costs one more pass.
        uint64_t sample[8] = {}, idxCount[8] = {};
        for (int32_t y = a.y0; y < a.y1; y += kGuessRowStep) {
            TPixelArea row = Area3(a);
            row.y0 = y;
            row.y1 = y + 1;
            kernels.countClasses3(row, sample);
        }
        const unsigned guess = DominantMatch(sample);
        kernels.countMatching3(Area3(a), guess, local, idxCount);
        const unsigned match = DominantMatch(idxCount);
        if (match != guess) {
            local.Clear();
            kernels.countMatching3(Area3(a), match, local, nullptr);
        }
    } else {
        unsigned match = 0xFF;
        if (filter) {
            uint64_t idxCount[8] = {};
            CountClasses(a, idxCount);
            match = DominantMatch(idxCount);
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
    const auto row3 = a.step == 3 ? EngineKernels().autoRow3 : nullptr;
    for (int32_t y = a.y0; y < a.y1; ++y) {
        const uint8_t* p = a.Row(y);
        const uint64_t seq = static_cast<uint64_t>(y) * a.width;
        if (row3) {
            row3(p, a.x1, seq, s.scan);
        } else if (a.step == 3) {
            s.ScalarRow3(p, 0, a.x1, seq);
        } else {
            for (int32_t x = 0; x < a.x1; ++x, p += a.step)
                s.Offer(p, seq + static_cast<uint64_t>(x));
        }
    }
    s.light.Last(white);
    s.dark.Last(black);
}

void ImageLightDarkPoints(const TImageDesc& image, TColorQuad& light, TColorQuad& dark) {
    light = {255, 255, 255, 255};
    dark = {0, 0, 0, 0};
    const TArea a = Clip(image, std::nullopt);
    if (a.Empty()) return;
    TTailSearch s;
    const auto kernel = a.step == 3 ? EngineKernels().tails3 : nullptr;
    for (int32_t y = a.y0; y < a.y1; ++y) {
        // The kernels take over once the first kLightDarkTail values of each channel have set its bounds.
        if (kernel && s.BoundsSet(3)) {
            TPixelArea rest = Area3(a);
            rest.y0 = y;
            kernel(rest, s.scan);
            break;
        }
        const uint8_t* p = a.Row(y);
        if (a.step == 3) {
            const uint8_t *t0 = s.candidate[0], *t1 = s.candidate[1], *t2 = s.candidate[2];
            int32_t x = 0;
            for (; x + 4 <= a.x1; x += 4, p += 12)
                if (t0[p[0]] | t1[p[1]] | t2[p[2]] | t0[p[3]] | t1[p[4]] | t2[p[5]] | t0[p[6]] | t1[p[7]] |
                    t2[p[8]] | t0[p[9]] | t1[p[10]] | t2[p[11]])
                    for (int i = 0; i < 12; ++i)
                        s.Count(i % 3, p[i]);
            for (; x < a.x1; ++x, p += 3)
                for (int c = 0; c < 3; ++c)
                    s.Count(c, p[c]);
        } else {
            for (int32_t x = 0; x < a.x1; ++x, p += a.step)
                for (int c = 0; c < a.n; ++c)
                    s.Count(c, p[c]);
        }
    }
    s.Result(a.n, light, dark);
}
