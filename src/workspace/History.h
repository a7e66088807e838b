#pragma once
// The undo history of the workspace without a window: the corrections, the entries of cmbUndo,
// the step of the initial image and the step of the processed one, and the moves between steps.
// The history keeps corrections, not images: a step is rebuilt from the host's image.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Lut16.h"
#include "engine/RefRegions.h"
#include "exchange/ExchangeFile.h"
#include "experiences/CorrectionList.h"

// What a history move did.
enum class TStepMove : uint8_t {
    None,         // not a move: out of range, already there, or nothing to do
    Moved,        // the initial image now shows the step; the regions were removed
    ReloadFailed, // the host's image could not be read again (or came back another size): nothing changed
};

class TWorkspaceHistory {
  public:
    // Text of the cmbUndo entry with the given index (the window formats its message 21).
    using TEntryText = std::function<std::string(int index)>;
    // Reads the host's image again, every channel value sent through `through`, into `image`'s
    // own memory (the panes paint from it). False, with `image` untouched, when the host's image
    // cannot be read or no longer has image's size.
    using TReload = std::function<bool(const TLutBlock& through, TBgrImage& image)>;
    // The same for a 16-bit document: the host's samples through 16-bit tables.
    using TReload16 = std::function<bool(const TLut16Set& through, TBgr16Image& image)>;

    explicit TWorkspaceHistory(TEntryText entryText = DefaultEntryText, TReload reload = {});

    static std::string DefaultEntryText(int index);
    void SetEntryText(TEntryText entryText) { entryText_ = std::move(entryText); }
    // Entry i takes the text of position i again (another language file was chosen).
    void RenewEntryTexts();
    void SetReload(TReload reload) { reload_ = std::move(reload); }
    void SetReload16(TReload16 reload) { reload16_ = std::move(reload); }

    // Step 0, the image as it came from the host: no corrections, one entry, nothing shown.
    void Reset();

    // Correction i leads from step i to step i + 1.
    TCorrectionList& Corrections() { return corrections_; }
    const TCorrectionList& Corrections() const { return corrections_; }
    // Texts of the cmbUndo entries; entry k stands for step k.
    const std::vector<std::string>& Entries() const { return entries_; }
    int EntryCount() const { return static_cast<int>(entries_.size()); }

    // The step of the initial image; it is the selected cmbUndo entry.
    int32_t CurrentStep() const { return currentStep_; }
    // The step the processed image shows; -1 while there is none.
    int32_t ShownStep() const { return shownStep_; }
    void SetShownStep(int32_t step) { shownStep_ = step; }

    bool CanGoBack() const { return currentStep_ >= 1; }
    bool CanGoForward() const { return currentStep_ < EntryCount() - 1; }

    // Makes step n the initial image. Going back reloads the host's image; either way the
    // corrections on the way are composed into one table first, so a move of any length is one
    // pass over the image. The regions belong to the image they were drawn on and are removed.
    // A failed reload or a reloaded image of another size changes nothing.
    // With `deep` (a 16-bit document) the steps are made at 16 bits in `deep` and `initial` is its
    // reduction to 8 bits; so for every operation below.
    TStepMove GoToStep(int32_t n, TBgrImage& initial, TRefRegionList& regions, TBgr16Image* deep = nullptr);
    TStepMove Back(TBgrImage& initial, TRefRegionList& regions) {
        return GoToStep(currentStep_ - 1, initial, regions);
    }
    TStepMove Forward(TBgrImage& initial, TRefRegionList& regions) {
        return GoToStep(currentStep_ + 1, initial, regions);
    }
    // Adds an entry for the next step and goes to it.
    TStepMove AddStep(TBgrImage& initial, TRefRegionList& regions, TBgr16Image* deep = nullptr);

    // Start: the corrections after the current step and the entries above it go, the new
    // correction leads from the current step to the next, which the processed image shows.
    void RecordCorrection(std::unique_ptr<TCorrection> correction);
    // Replace image: when the processed image shows another step, the corrections beyond it and
    // the entries from it on go, and AddStep makes it the initial image.
    TStepMove ReplaceImage(TBgrImage& initial, TRefRegionList& regions, TBgr16Image* deep = nullptr);
    // Applying an experience: keeps the corrections up to the current step and the entries up to
    // it, appends copies of the source's corrections with an entry for each new step, and writes
    // into result the initial image taken through the appended corrections. The processed image
    // then shows the last step.
    void AppendExperience(const TCorrectionList& source, const TBgrImage& initial, TBgrImage& result,
                          const TBgr16Image* initial16 = nullptr, TBgr16Image* result16 = nullptr);

  private:
    void TrimEntriesFrom(int first);
    // The pixels of step n into the initial image, without looking at the entries.
    TStepMove Rebuild(int32_t n, TBgrImage& initial, TRefRegionList& regions, TBgr16Image* deep);

    TEntryText entryText_;
    TReload reload_;
    TReload16 reload16_;
    TCorrectionList corrections_;
    std::vector<std::string> entries_;
    int32_t currentStep_ = 0;
    int32_t shownStep_ = -1;
};

// The corrections first .. last-1 of a list composed into one correction of one block (an empty
// correction when the range is empty). Per-channel tables compose exactly, so applying it gives
// the pixels of applying each correction in turn.
TCorrection ComposeCorrections(const TCorrectionList& list, int first, int last);
// A correction's 16-bit tables (those of the engine, channels 0-2, built side by side).
TLut16Set CorrectionLut16(const TCorrection& correction);
// The same at 16 bits: each correction's 16-bit tables, composed in order (identity when empty).
TLut16Set ComposeCorrections16(const TCorrectionList& list, int first, int last);
// The 16-bit image through the tables into `to` (same size), and `to8` made its reduction.
void ApplyLut16Image(const TLut16Set& luts, const TBgr16Image& from, TBgr16Image& to, TBgrImage& to8);

// The reload of the workspace: the exchange file as the host left it, read through the table in
// the same pass that turns its red-green-blue rows into the image's blue-green-red ones.
TWorkspaceHistory::TReload ExchangeFileReload(std::string path);
// The 16-bit document's reload: the host's samples widened and sent through the tables.
TWorkspaceHistory::TReload16 ExchangeFileReload16(std::string path);
// A reload from any loader of a fresh image (a copy kept in memory, another file).
TWorkspaceHistory::TReload ImageReload(std::function<bool(TBgrImage& into)> load);
