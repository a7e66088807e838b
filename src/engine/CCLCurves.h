#pragma once
// The tone-curve library: lines and circular arcs through control points, sampled into tables.
// (The curve helper fills in the segment classes; the solver needs only CurveLut.)

#include <cstdint>

struct TCCLPoint {
    int32_t x = 0, y = 0;
};

// Curve through black, colour and white point, largest coordinate 255, radius mode 2, end factor 0.5.
// Returns false (table untouched) when the curve cannot be built.
bool CurveLut(const TCCLPoint& p0, const TCCLPoint& p1, const TCCLPoint& p2, uint8_t table[256]);
