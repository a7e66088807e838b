#include "workspace/History.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "engine/ApplyCorrection.h"
#include "exchange/FileMapping.h"

namespace {

void ComposeInto(TLutBlock& out, const TLutBlock& next) {
    for (int c = 0; c < 4; ++c) {
        uint8_t* t = out.Table(c);
        const uint8_t* n = next.Table(c);
        for (int i = 0; i < 256; ++i)
            t[i] = n[t[i]];
    }
}

bool SameLayout(const TBgrImage& a, const TBgrImage& b) {
    return a.width == b.width && a.height == b.height && a.stride == b.stride &&
           a.pixels.size() == b.pixels.size();
}

} // namespace

TCorrection ComposeCorrections(const TCorrectionList& list, int first, int last) {
    TCorrection out;
    first = std::max(first, 0);
    last = std::min(last, list.Count());
    if (first >= last) return out;
    TLutBlock lut = TLutBlock::Identity();
    for (int i = first; i < last; ++i)
        for (const TLutBlock& b : list[i]->blocks)
            ComposeInto(lut, b);
    out.blocks.push_back(lut);
    return out;
}

namespace {

// Worker threads for one synchronous operation: all of them joined before it returns.
unsigned Workers() {
    const unsigned n = std::thread::hardware_concurrency();
    return std::clamp(n, 1u, 8u);
}

// `work` must not throw: it runs on threads. A thread that cannot be had (a process short of
// memory) leaves its part to this one.
template <class Work> void InParallel(unsigned count, Work work) {
    std::vector<std::thread> threads;
    try {
        threads.reserve(count);
    } catch (const std::bad_alloc&) {
    }
    std::vector<unsigned> here{0u};
    for (unsigned i = 1; i < count; ++i) {
        try {
            if (threads.size() == threads.capacity()) throw std::bad_alloc();
            threads.emplace_back(work, i);
        } catch (const std::exception&) {
            here.push_back(i);
        }
    }
    for (unsigned i : here)
        work(i);
    for (std::thread& t : threads)
        t.join();
}

} // namespace

TLut16Set CorrectionLut16(const TCorrection& correction) {
    TLut16Set set;
    // Every allocation before the threads start: a thread may not throw.
    std::vector<uint16_t> scratch(3 * kLut16Size);
    // The colour channels apart, each on a thread of its own; the fourth stays the identity (the
    // images here have three channels).
    InParallel(4, [&](unsigned c) {
        uint16_t* t = set.Table(int(c));
        for (uint32_t v = 0; v < kLut16Size; ++v)
            t[v] = uint16_t(v);
        if (c == 3) return;
        uint16_t* block = scratch.data() + size_t(c) * kLut16Size;
        for (size_t b = 0; b < correction.blocks.size(); ++b) {
            const TChannelCurve curve =
                b < correction.curves.size() ? correction.curves[b].channels[c] : TChannelCurve{};
            BuildChannelLut16(correction.blocks[b].Table(int(c)), curve, block);
            for (uint32_t v = 0; v < kLut16Size; ++v)
                t[v] = block[t[v]];
        }
    });
    return set;
}

TLut16Set ComposeCorrections16(const TCorrectionList& list, int first, int last) {
    TLut16Set out;
    for (int c = 0; c < 4; ++c) {
        uint16_t* t = out.Table(c);
        for (size_t v = 0; v < kLut16Size; ++v)
            t[v] = uint16_t(v);
    }
    first = std::max(first, 0);
    last = std::min(last, list.Count());
    for (int i = first; i < last; ++i) {
        const TLut16Set next = CorrectionLut16(*list[i]);
        for (int c = 0; c < 4; ++c) {
            uint16_t* t = out.Table(c);
            const uint16_t* n = next.Table(c);
            for (size_t v = 0; v < kLut16Size; ++v)
                t[v] = n[t[v]];
        }
    }
    return out;
}

void ApplyLut16Image(const TLut16Set& luts, const TBgr16Image& from, TBgr16Image& to, TBgrImage& to8) {
    if (from.width != to.width || from.height != to.height || to.samples.size() != from.samples.size())
        return;
    // The pane's reduction in the same pass: a table of the 8-bit level each input sample ends at.
    std::vector<uint8_t> levels(3 * kLut16Size);
    if (to8.width != to.width || to8.height != to.height) to8.Allocate(to.width, to.height);
    InParallel(3, [&](unsigned c) {
        const uint16_t* t = luts.Table(int(c));
        uint8_t* l = levels.data() + c * kLut16Size;
        for (uint32_t v = 0; v < kLut16Size; ++v)
            l[v] = Reduce16To8(t[v]);
    });
    const unsigned workers = std::min<unsigned>(Workers(), unsigned(std::max(1, from.height / 64)));
    InParallel(workers, [&](unsigned k) {
        const int32_t y0 = int32_t(int64_t(from.height) * k / workers),
                      y1 = int32_t(int64_t(from.height) * (k + 1) / workers);
        const uint16_t *t0 = luts.Table(0), *t1 = luts.Table(1), *t2 = luts.Table(2);
        const uint8_t *l0 = levels.data(), *l1 = l0 + kLut16Size, *l2 = l1 + kLut16Size;
        for (int32_t y = y0; y < y1; ++y) {
            const uint16_t* s = from.Row(y);
            uint16_t* d = to.Row(y);
            uint8_t* e = to8.Row(y);
            for (int32_t x = 0; x < from.width; ++x, s += 3, d += 3, e += 3) {
                const uint16_t b = s[0], g = s[1], r = s[2];
                d[0] = t0[b], d[1] = t1[g], d[2] = t2[r];
                e[0] = l0[b], e[1] = l1[g], e[2] = l2[r];
            }
        }
    });
}

TWorkspaceHistory::TWorkspaceHistory(TEntryText entryText, TReload reload)
    : entryText_(std::move(entryText)), reload_(std::move(reload)) {
    Reset();
}

std::string TWorkspaceHistory::DefaultEntryText(int index) {
    return std::to_string(index);
}

void TWorkspaceHistory::Reset() {
    corrections_.Clear();
    entries_.clear();
    entries_.push_back(entryText_ ? entryText_(0) : DefaultEntryText(0));
    currentStep_ = 0;
    shownStep_ = -1;
}

void TWorkspaceHistory::TrimEntriesFrom(int first) {
    if (first >= 0 && first < EntryCount()) entries_.resize(static_cast<size_t>(first));
}

TStepMove TWorkspaceHistory::GoToStep(int32_t n, TBgrImage& initial, TRefRegionList& regions,
                                      TBgr16Image* deep) {
    if (n < 0 || n >= EntryCount() || n == currentStep_) return TStepMove::None;
    return Rebuild(n, initial, regions, deep);
}

TStepMove TWorkspaceHistory::Rebuild(int32_t n, TBgrImage& initial, TRefRegionList& regions,
                                     TBgr16Image* deep) {
    // A step exists only as long as the corrections that lead to it.
    if (n < 0 || n > corrections_.Count() || n == currentStep_) return TStepMove::None;
    if (deep && !deep->Empty()) {
        // The 16-bit samples are the document; the 8-bit image only shows them.
        if (n < currentStep_) {
            if (!reload16_ || !reload16_(ComposeCorrections16(corrections_, 0, n), *deep))
                return TStepMove::ReloadFailed;
            ReduceTo8Bits(*deep, initial);
        } else {
            ApplyLut16Image(ComposeCorrections16(corrections_, currentStep_, n), *deep, *deep, initial);
        }
    } else if (n < currentStep_) {
        // The reload and the corrections up to n in one pass, however many steps lie on the way.
        const TCorrection through = ComposeCorrections(corrections_, 0, n);
        const TLutBlock lut = through.blocks.empty() ? TLutBlock::Identity() : through.blocks[0];
        if (!reload_ || !reload_(lut, initial)) return TStepMove::ReloadFailed;
    } else {
        ApplyCorrection(initial.Desc(), initial.Desc(), ComposeCorrections(corrections_, currentStep_, n));
    }
    regions.Clear();
    currentStep_ = n;
    return TStepMove::Moved;
}

TStepMove TWorkspaceHistory::AddStep(TBgrImage& initial, TRefRegionList& regions, TBgr16Image* deep) {
    const int index = EntryCount();
    const TStepMove r = Rebuild(index, initial, regions, deep);
    // An entry whose image could not be made would stand for an image nobody has.
    if (r == TStepMove::Moved) entries_.push_back(entryText_ ? entryText_(index) : DefaultEntryText(index));
    return r;
}

void TWorkspaceHistory::RecordCorrection(std::unique_ptr<TCorrection> correction) {
    corrections_.TrimTo(currentStep_);
    TrimEntriesFrom(currentStep_ + 1);
    corrections_.Add(std::move(correction));
    shownStep_ = currentStep_ + 1;
}

TStepMove TWorkspaceHistory::ReplaceImage(TBgrImage& initial, TRefRegionList& regions, TBgr16Image* deep) {
    // Without a processed image there is nothing to take over.
    if (shownStep_ < 0 || shownStep_ == currentStep_ || shownStep_ > corrections_.Count())
        return TStepMove::None;
    // The image is made before anything is trimmed, so a failed reload loses no step.
    const int index = std::min(shownStep_, EntryCount());
    const TStepMove r = Rebuild(index, initial, regions, deep);
    if (r != TStepMove::Moved) return r;
    corrections_.TrimTo(shownStep_);
    TrimEntriesFrom(index);
    entries_.push_back(entryText_ ? entryText_(index) : DefaultEntryText(index));
    return r;
}

void TWorkspaceHistory::AppendExperience(const TCorrectionList& source, const TBgrImage& initial,
                                         TBgrImage& result, const TBgr16Image* initial16,
                                         TBgr16Image* result16) {
    corrections_.TrimTo(currentStep_);
    TrimEntriesFrom(currentStep_ + 1);
    const int first = corrections_.Count();
    corrections_.AppendCopies(source);
    for (int i = first; i < corrections_.Count(); ++i)
        entries_.push_back(entryText_ ? entryText_(i + 1) : DefaultEntryText(i + 1));
    if (initial16 && result16 && !initial16->Empty()) {
        ApplyLut16Image(ComposeCorrections16(corrections_, first, corrections_.Count()), *initial16,
                        *result16, result);
    } else if (SameLayout(initial, result)) {
        if (first == corrections_.Count()) {
            if (!initial.pixels.empty())
                std::memcpy(result.pixels.data(), initial.pixels.data(), initial.pixels.size());
        } else
            ApplyCorrection(initial.Desc(), result.Desc(),
                            ComposeCorrections(corrections_, first, corrections_.Count()));
    }
    shownStep_ = corrections_.Count();
}

static bool ReadExchangeThrough(const std::string& path, const TLutBlock& lut, TBgrImage& image) {
    TFileMapping mapping(path, TFileOpen::ReadExisting);
    const TMappedView mapped = mapping.Map(0, 0, false);
    if (!mapped) return false;
    const std::span<const uint8_t> view = mapped.Bytes();
    TExchangeHeader h;
    const uint8_t* rows = nullptr;
    if (ParseExchange(view, h, rows) != TExchangeStatus::Ok || h.Mode != kExchangeModeRGB) return false;
    // Every row of the file lies inside the view (checked above), every row of the image in its memory.
    if (h.Width != image.width || h.Height != image.height || image.stride < int64_t(image.width) * 3 ||
        image.pixels.size() < size_t(image.stride) * size_t(image.height))
        return false;
    const uint8_t *t0 = lut.Table(0), *t1 = lut.Table(1), *t2 = lut.Table(2);
    const size_t planes = size_t(h.Planes);
    for (int32_t y = 0; y < h.Height; ++y) {
        const uint8_t* s = rows + size_t(y) * size_t(h.RowBytes);
        uint8_t* d = image.pixels.data() + size_t(y) * size_t(image.stride);
        for (int32_t x = 0; x < h.Width; ++x, s += planes, d += 3) {
            const uint8_t r = s[0], g = s[1], b = s[2];
            d[0] = t0[b];
            d[1] = t1[g];
            d[2] = t2[r];
        }
    }
    return true;
}

TWorkspaceHistory::TReload ExchangeFileReload(std::string path) {
    return [path = std::move(path)](const TLutBlock& through, TBgrImage& image) {
        return ReadExchangeThrough(path, through, image);
    };
}

// Read straight from the mapped file, so that a back move of a large document needs no second copy.
static bool ReadExchangeThrough16(const std::string& path, const TLut16Set& lut, TBgr16Image& image) {
    TFileMapping mapping(path, TFileOpen::ReadExisting);
    const TMappedView mapped = mapping.Map(0, 0, false);
    if (!mapped) return false;
    TExchangeHeader h;
    const uint8_t* rows = nullptr;
    if (ParseExchange(mapped.Bytes(), h, rows) != TExchangeStatus::Ok || h.Mode != kExchangeModeRGB48)
        return false;
    if (h.Width != image.width || h.Height != image.height ||
        image.samples.size() != size_t(image.width) * size_t(image.height) * 3)
        return false;
    const uint16_t *t0 = lut.Table(0), *t1 = lut.Table(1), *t2 = lut.Table(2);
    const size_t step = size_t(h.Planes) * 2;
    auto sample = [](const uint8_t* p) { return WidenHostSample(uint16_t(p[0] | p[1] << 8)); };
    for (int32_t y = 0; y < h.Height; ++y) {
        const uint8_t* s = rows + size_t(y) * size_t(h.RowBytes);
        uint16_t* d = image.Row(y);
        for (int32_t x = 0; x < h.Width; ++x, s += step, d += 3) {
            d[0] = t0[sample(s + 4)];
            d[1] = t1[sample(s + 2)];
            d[2] = t2[sample(s)];
        }
    }
    return true;
}

TWorkspaceHistory::TReload16 ExchangeFileReload16(std::string path) {
    return [path = std::move(path)](const TLut16Set& through, TBgr16Image& image) {
        return ReadExchangeThrough16(path, through, image);
    };
}

TWorkspaceHistory::TReload ImageReload(std::function<bool(TBgrImage& into)> load) {
    return [load = std::move(load)](const TLutBlock& through, TBgrImage& image) {
        TBgrImage host;
        if (!load || !load(host) || !SameLayout(host, image)) return false;
        TCorrection c;
        c.blocks.push_back(through);
        ApplyCorrection(host.Desc(), image.Desc(), c);
        return true;
    };
}

void TWorkspaceHistory::RenewEntryTexts() {
    for (size_t i = 0; i < entries_.size(); ++i)
        entries_[i] = entryText_ ? entryText_(static_cast<int>(i)) : DefaultEntryText(static_cast<int>(i));
}
