#pragma once
#include "engine/CorrectionData.h"
#include "engine/ImageDesc.h"

// Sends every pixel of source through the correction's blocks into destination. Padding bytes of
// destination rows are not written. Always returns true.
bool ApplyCorrection(const TImageDesc& source, const TImageDesc& destination, const TCorrection& correction);
