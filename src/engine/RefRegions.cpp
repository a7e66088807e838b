#include "engine/RefRegions.h"

#include <cstdint>

#include <utility>

std::unique_ptr<TRefRegion> TRefRegionList::ReadItem(TStream&) {
    throw EStreamError("reference regions are not streamed");
}

void TRefRegionList::WriteItem(TStream&, const TRefRegion&) {
    throw EStreamError("reference regions are not streamed");
}

TRefRegion* TRefRegionList::FindKind(uint8_t kind) const {
    for (const auto& r : items_)
        if (r->kind == kind) return r.get();
    return nullptr;
}

bool TRefRegionList::AddSingle(std::unique_ptr<TRefRegion> region, TRect& oldRect) {
    if (!region) return false;
    if (region->kind == kRegionColor) {
        // Colour points are never single; keep them in drawing order.
        Add(std::move(region));
        return false;
    }
    bool replaced = false;
    if (TRefRegion* old = FindKind(region->kind)) {
        oldRect = old->Rect();
        Remove(old);
        replaced = true;
    }
    Insert(0, std::move(region));
    return replaced;
}

TRefRegion* TRefRegionList::ClearActive() {
    TRefRegion* last = nullptr;
    for (const auto& r : items_) {
        if (r->active) last = r.get();
        r->active = false;
    }
    return last;
}

TRefRegion* TRefRegionList::SetActive(TRefRegion* region) {
    TRefRegion* previous = ClearActive();
    if (region) region->active = true;
    return previous != region ? previous : nullptr;
}

TRefRegion* TRefRegionList::GetActive() const {
    for (const auto& r : items_)
        if (r->active) return r.get();
    return nullptr;
}

TRegionCreation CreateRegionFromRect(TRefRegionList& list, TRect rect, uint8_t kind,
                                     const TSpaceColor& activeColor) {
    if (rect.left > rect.right) std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
    // A click without drag still marks the pixel under it.
    if (rect.left == rect.right || rect.top == rect.bottom) {
        // At the end of the coordinate range the pixel is taken on the other side instead.
        if (rect.right < INT32_MAX)
            ++rect.right;
        else
            --rect.left;
        if (rect.bottom < INT32_MAX)
            ++rect.bottom;
        else
            --rect.top;
    }
    auto region = std::make_unique<TRefRegion>();
    region->left = rect.left;
    region->top = rect.top;
    region->right = rect.right;
    region->bottom = rect.bottom;
    region->kind = kind;
    if (kind == kRegionColor) {
        region->target[0] = activeColor.c[2];
        region->target[1] = activeColor.c[1];
        region->target[2] = activeColor.c[0];
        region->target[3] = activeColor.c[3];
    }
    region->active = false;

    TRegionCreation result;
    result.region = region.get();
    if (kind == kRegionColor)
        list.Add(std::move(region));
    else
        result.replaced = list.AddSingle(std::move(region), result.oldRect);
    result.previousActive = list.SetActive(result.region);
    return result;
}
