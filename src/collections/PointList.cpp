#include "collections/PointList.h"

#include <cstring>

#include "collections/ProgramFiles.h"

namespace {

constexpr size_t kMagicLength = 12;
constexpr size_t kReservedLength = 12;

void CopyList(const TSpaceColorList& from, TSpaceColorList& to) {
    to.Clear();
    for (int i = 0; i < from.Count(); ++i)
        to.Add(std::make_unique<TSpaceColor>(*from[i]));
}

void SetPoints(TSpaceColorList& list, const TSpaceColor& first, const TSpaceColor& second) {
    list.Clear();
    list.Add(std::make_unique<TSpaceColor>(first));
    list.Add(std::make_unique<TSpaceColor>(second));
}

} // namespace

bool ReadSpaceColors(TStream& s, TSpaceColorList& list) {
    list.Clear();
    try {
        int32_t count = s.ReadI32();
        if (count <= 0) return true;
        s.Require(static_cast<uint64_t>(count) * kSpaceColorSize);
        TSpaceColorList fresh;
        for (int32_t i = 0; i < count; ++i)
            fresh.Add(fresh.ReadItem(s));
        CopyList(fresh, list);
        return true;
    } catch (const std::exception&) {
        list.Clear();
        return false;
    }
}

void WriteSpaceColors(TStream& s, const TSpaceColorList& list) {
    s.WriteI32(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        WriteSpaceColor(s, *list[i]);
}

TPointListRead ReadPointList(TStream& s, TSpaceColorList& list) {
    try {
        uint32_t length = s.ReadU32();
        if (length != kMagicLength) return TPointListRead::BadMarker;
        char magic[kMagicLength];
        s.ReadExact(magic, kMagicLength);
        if (std::memcmp(magic, kPointListMagic, kMagicLength) != 0) return TPointListRead::BadMarker;
        s.Skip(kReservedLength);
    } catch (const std::exception&) {
        return TPointListRead::ReadError;
    }
    return ReadSpaceColors(s, list) ? TPointListRead::Ok : TPointListRead::BadBody;
}

void WritePointList(TStream& s, const TSpaceColorList& list) {
    s.WriteU32(kMagicLength);
    s.Write(kPointListMagic, kMagicLength);
    const uint8_t zeros[kReservedLength] = {};
    s.Write(zeros, sizeof zeros);
    WriteSpaceColors(s, list);
}

bool LoadPointList(const std::string& path, TSpaceColorList& list) {
    if (path.empty()) return false;
    try {
        TFileStream in(path, TFileStream::Mode::Read);
        TSpaceColorList fresh;
        TPointListRead result = ReadPointList(in, fresh);
        if (result != TPointListRead::Ok && result != TPointListRead::BadBody) return false;
        CopyList(fresh, list);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool SavePointList(const std::string& path, const TSpaceColorList& list) {
    if (path.empty()) return false;
    return SaveFileSafely(path, [&list](TStream& s) {
        WritePointList(s, list);
        return true;
    });
}

void SetDefaultWhitePoints(TSpaceColorList& list) {
    SetPoints(list, TSpaceColor{kModeRGB, {255, 255, 255, 0}}, TSpaceColor{kModeCMYK, {242, 247, 247, 255}});
}

void SetDefaultBlackPoints(TSpaceColorList& list) {
    SetPoints(list, TSpaceColor{kModeRGB, {0, 0, 0, 0}}, TSpaceColor{kModeCMYK, {38, 64, 64, 64}});
}

bool LoadWhitePoints(const std::string& programFolder, TSpaceColorList& list) {
    if (LoadPointList(JoinPath(programFolder, kWhitePointsFile), list)) return true;
    SetDefaultWhitePoints(list);
    return false;
}

bool LoadBlackPoints(const std::string& programFolder, TSpaceColorList& list) {
    if (LoadPointList(JoinPath(programFolder, kBlackPointsFile), list)) return true;
    SetDefaultBlackPoints(list);
    return false;
}

bool SaveWhitePoints(const std::string& programFolder, const TSpaceColorList& list) {
    return SavePointList(JoinPath(programFolder, kWhitePointsFile), list);
}

bool SaveBlackPoints(const std::string& programFolder, const TSpaceColorList& list) {
    return SavePointList(JoinPath(programFolder, kBlackPointsFile), list);
}
