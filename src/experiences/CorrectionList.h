#pragma once
// The list of corrections: the workspace's undo history and the content of an experience file.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/CorrectionData.h"
#include "engine/MyLists.h"
#include "engine/Stream.h"

// Status of the last load or save of a TCorrectionList.
enum : uint8_t {
    kExpOk = 0,
    kExpNotExperience = 1, // the file does not begin with "EXPE"
    kExpBadVersion = 2,    // the version is not 1
    kExpReadError = 3,
    kExpWriteError = 4,
};

constexpr char kExperienceSignature[4] = {'E', 'X', 'P', 'E'};
constexpr uint32_t kExperienceVersion = 1;
constexpr size_t kLutBlockSize = 1024;

// One correction as stored: 2060 reserved bytes, u32 block count, the blocks of 1024 bytes.
// Reading checks that the blocks are there before allocating for them.
std::unique_ptr<TCorrection> ReadCorrection(TStream& s);
void WriteCorrection(TStream& s, const TCorrection& correction);

class TCorrectionList : public TMyList<TCorrection> {
  public:
    std::string Title;
    std::string Comment;

    bool ReadHeader(TStream& s) override;
    bool WriteHeader(TStream& s) override;
    // Reads into a fresh list and takes it over only when the whole stream was read, so a failed
    // load leaves the list, title and comment empty and never half-built.
    bool LoadFromStream(TStream& s) override;
    bool SaveToStream(TStream& s) override;
    std::unique_ptr<TCorrection> ReadItem(TStream& s) override { return ReadCorrection(s); }
    void WriteItem(TStream& s, const TCorrection& c) override { WriteCorrection(s, c); }

    bool LoadFromFile(const std::string& path);
    // Replaces the file only when the whole list was written; the old file survives a failure.
    bool SaveToFile(const std::string& path);
    // Reads only signature, version, title and comment (for the list of experiences).
    bool LoadHeaderFromFile(const std::string& path);

    // Deep copies of every correction of source, appended in order.
    void AppendCopies(const TCorrectionList& source);
    // Appends a copy of one correction (a history step, or a solved correction to store).
    int AddCopy(const TCorrection& correction);

    // Every block of every correction composed in application order (identity when empty).
    TLutBlock Composed() const;
};

// "exp00000.exp" when no such file is in folder, else the first free "exp%.5d.exp" for 1, 2, 3 ...
// Only the bare name is returned.
std::string NewExperienceName(const std::string& folder);
