#pragma once
// The white and black point lists and their files ("PointsWhite.pcl", "PointsBlack.pcl").

#include <string>

#include "engine/MyLists.h"
#include "engine/Stream.h"

inline constexpr const char* kPointListMagic = "FCPOINT01.00";
inline constexpr const char* kWhitePointsFile = "PointsWhite.pcl";
inline constexpr const char* kBlackPointsFile = "PointsBlack.pcl";

enum class TPointListRead {
    Ok,
    BadMarker, // the length-prefixed magic is not "FCPOINT01.00"
    ReadError, // the stream ends inside the magic or the reserved bytes
    BadBody,   // the marker was right but the count and points cannot be read; the list is empty
};

// Point-list layout at the stream's position: u32 12, "FCPOINT01.00", 12 reserved bytes, then the
// TSpaceColorList stream (i32 count, 0 or negative meaning none, then 12 bytes per point).
// The list is replaced only when the marker was right (BadBody leaves it empty); otherwise it is
// left as it was. A count the data cannot hold fails before any point is read.
TPointListRead ReadPointList(TStream& s, TSpaceColorList& list);
void WritePointList(TStream& s, const TSpaceColorList& list); // throws EStreamError

// The TSpaceColorList stream alone (count and points).
bool ReadSpaceColors(TStream& s, TSpaceColorList& list);
void WriteSpaceColors(TStream& s, const TSpaceColorList& list);

// File operations of the main window. LoadPointList: false for an empty path, a missing file, a
// wrong marker or a read error in the envelope (the list is then untouched); an unreadable body
// gives an empty list and still counts as loaded. SavePointList replaces the file only on success.
bool LoadPointList(const std::string& path, TSpaceColorList& list);
bool SavePointList(const std::string& path, const TSpaceColorList& list);

void SetDefaultWhitePoints(TSpaceColorList& list);
void SetDefaultBlackPoints(TSpaceColorList& list);

// Start-up: folder\PointsWhite.pcl (PointsBlack.pcl) or, when it cannot be loaded, the two defaults.
// Return whether the file was loaded.
bool LoadWhitePoints(const std::string& programFolder, TSpaceColorList& list);
bool LoadBlackPoints(const std::string& programFolder, TSpaceColorList& list);
bool SaveWhitePoints(const std::string& programFolder, const TSpaceColorList& list);
bool SaveBlackPoints(const std::string& programFolder, const TSpaceColorList& list);
