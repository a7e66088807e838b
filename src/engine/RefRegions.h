#pragma once
// The reference regions the user marks on the source image.

#include <cstdint>
#include <memory>

#include "engine/ImageDesc.h"
#include "engine/MyLists.h"

enum TRegionKind : uint8_t { kRegionBlack = 0, kRegionWhite = 1, kRegionGray = 2, kRegionColor = 3 };

struct TRefRegion {
    int32_t left = 0, top = 0, right = 0, bottom = 0; // half-open, normalised
    uint8_t kind = kRegionColor;
    uint16_t target[4] = {0, 0, 0, 0}; // colour points only, in channel order
    bool active = false;

    TRect Rect() const { return {left, top, right, bottom}; }
};

// Not streamed.
class TRefRegionList : public TMyList<TRefRegion> {
  public:
    std::unique_ptr<TRefRegion> ReadItem(TStream&) override;
    void WriteItem(TStream&, const TRefRegion&) override;

    TRefRegion* FindKind(uint8_t kind) const;
    // Kinds 0..2: replaces a region of the same kind (its rectangle goes to oldRect) and
    // inserts the new one at the front. Returns whether one was replaced.
    bool AddSingle(std::unique_ptr<TRefRegion> region, TRect& oldRect);
    TRefRegion* ClearActive();
    TRefRegion* SetActive(TRefRegion* region);
    TRefRegion* GetActive() const;
};

// What a caller repaints after a region was created.
struct TRegionCreation {
    TRefRegion* region = nullptr;
    bool replaced = false;
    TRect oldRect;
    TRefRegion* previousActive = nullptr;
};

// Creates a region of `kind` from a drawn rectangle (image coordinates, any corner order).
// activeColor is the active target colour record; its components 2, 1, 0, 3 become the target.
TRegionCreation CreateRegionFromRect(TRefRegionList& list, TRect rect, uint8_t kind,
                                     const TSpaceColor& activeColor);
