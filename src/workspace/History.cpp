#include "History.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "ApplyCorrection.h"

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

TStepMove TWorkspaceHistory::GoToStep(int32_t n, TBgrImage& initial, TRefRegionList& regions) {
    if (n < 0 || n >= EntryCount() || n == currentStep_) return TStepMove::None;
    return Rebuild(n, initial, regions);
}

TStepMove TWorkspaceHistory::Rebuild(int32_t n, TBgrImage& initial, TRefRegionList& regions) {
    // A step exists only as long as the corrections that lead to it.
    if (n < 0 || n > corrections_.Count() || n == currentStep_) return TStepMove::None;
    if (n < currentStep_) {
        if (!reload_) return TStepMove::ReloadFailed;
        TBgrImage host;
        if (!reload_(host) || !SameLayout(host, initial)) return TStepMove::ReloadFailed;
        // Straight from the reloaded pixels into the initial image's own memory, whose address the
        // panes may hold: one pass however many corrections lie on the way.
        if (n == 0) {
            if (!host.pixels.empty())
                std::memcpy(initial.pixels.data(), host.pixels.data(), host.pixels.size());
        } else {
            ApplyCorrection(host.Desc(), initial.Desc(), ComposeCorrections(corrections_, 0, n));
        }
    } else {
        ApplyCorrection(initial.Desc(), initial.Desc(), ComposeCorrections(corrections_, currentStep_, n));
    }
    regions.Clear();
    currentStep_ = n;
    return TStepMove::Moved;
}

TStepMove TWorkspaceHistory::AddStep(TBgrImage& initial, TRefRegionList& regions) {
    const int index = EntryCount();
    const TStepMove r = Rebuild(index, initial, regions);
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

TStepMove TWorkspaceHistory::ReplaceImage(TBgrImage& initial, TRefRegionList& regions) {
    // Without a processed image there is nothing to take over.
    if (shownStep_ < 0 || shownStep_ == currentStep_ || shownStep_ > corrections_.Count())
        return TStepMove::None;
    // The image is made before anything is trimmed, so a failed reload loses no step.
    const int index = std::min(shownStep_, EntryCount());
    const TStepMove r = Rebuild(index, initial, regions);
    if (r != TStepMove::Moved) return r;
    corrections_.TrimTo(shownStep_);
    TrimEntriesFrom(index);
    entries_.push_back(entryText_ ? entryText_(index) : DefaultEntryText(index));
    return r;
}

void TWorkspaceHistory::AppendExperience(const TCorrectionList& source, const TBgrImage& initial,
                                         TBgrImage& result) {
    corrections_.TrimTo(currentStep_);
    TrimEntriesFrom(currentStep_ + 1);
    const int first = corrections_.Count();
    corrections_.AppendCopies(source);
    for (int i = first; i < corrections_.Count(); ++i)
        entries_.push_back(entryText_ ? entryText_(i + 1) : DefaultEntryText(i + 1));
    if (SameLayout(initial, result)) {
        if (first == corrections_.Count()) {
            if (!initial.pixels.empty())
                std::memcpy(result.pixels.data(), initial.pixels.data(), initial.pixels.size());
        } else
            ApplyCorrection(initial.Desc(), result.Desc(),
                            ComposeCorrections(corrections_, first, corrections_.Count()));
    }
    shownStep_ = corrections_.Count();
}

TWorkspaceHistory::TReload ExchangeFileReload(std::string path) {
    return [path = std::move(path)](TBgrImage& into) {
        return LoadPhotoshopData(path, into) == TExchangeStatus::Ok;
    };
}
