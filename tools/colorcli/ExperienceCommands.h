#pragma once
// `apply` and `export-cube`: the experience store on the command line.

#include <string>

#include "experiences/ExperienceFile.h"

// The composed tables as a 1D .cube file: TITLE, LUT_1D_SIZE 256, the unit domain, then 256 lines
// "R G B" of values in 0..1, red first.
// The .cube text: the 1D table, or with size3d > 0 a 3D table of that edge.
// Largest difference of a 3D table from the correction's own levels, for readers that interpolate
// (trilinear or tetrahedral) and then truncate or round to a level.
struct TCubeError {
    int truncating = 0, rounding = 0;
};
std::string CubeText(const TExperienceLut& experience, int32_t size3d = 0, TCubeError* error = nullptr);

// Throws std::runtime_error naming the file and the store's status text.
TExperienceLut LoadExperienceOrThrow(const std::string& path);
