#include "experiences/CorrectionList.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

std::unique_ptr<TCorrection> ReadCorrection(TStream& s) {
    auto c = std::make_unique<TCorrection>();
    s.Skip(kCorrectionReservedSize); // used by nothing
    uint32_t m = s.ReadU32();
    s.Require(uint64_t(m) * kLutBlockSize);
    c->blocks.resize(m);
    for (TLutBlock& b : c->blocks)
        s.ReadExact(b.bytes.data(), b.bytes.size());
    return c;
}

void WriteCorrection(TStream& s, const TCorrection& correction) {
    // The reserved block is used by nothing; new files carry zeros there.
    static const std::array<uint8_t, kCorrectionReservedSize> zeros{};
    s.Write(zeros.data(), zeros.size());
    s.WriteU32(static_cast<uint32_t>(correction.blocks.size()));
    for (const TLutBlock& b : correction.blocks)
        s.Write(b.bytes.data(), b.bytes.size());
}

bool TCorrectionList::ReadHeader(TStream& s) {
    Status = kExpOk;
    try {
        char sig[4] = {};
        if (s.Read(sig, 4) != 4 || std::memcmp(sig, kExperienceSignature, 4) != 0) {
            Status = kExpNotExperience;
            return false;
        }
        if (s.ReadU32() != kExperienceVersion) {
            Status = kExpBadVersion;
            return false;
        }
        std::string title = ReadString(s);
        std::string comment = ReadString(s);
        Title = std::move(title);
        Comment = std::move(comment);
        return true;
    } catch (const std::exception&) {
        if (Status == kExpOk) Status = kExpReadError;
        return false;
    }
}

bool TCorrectionList::WriteHeader(TStream& s) {
    s.Write(kExperienceSignature, 4);
    s.WriteU32(kExperienceVersion);
    WriteString(s, Title);
    WriteString(s, Comment);
    return true;
}

bool TCorrectionList::LoadFromStream(TStream& s) {
    Clear();
    Title.clear();
    Comment.clear();
    TCorrectionList fresh;
    bool ok = false;
    try {
        ok = fresh.TMyList<TCorrection>::LoadFromStream(s);
    } catch (const std::exception&) {
        ok = false;
    }
    Status = fresh.Status;
    if (!ok) {
        if (Status == kExpOk) Status = kExpReadError;
        return false;
    }
    items_.swap(fresh.items_);
    Title = std::move(fresh.Title);
    Comment = std::move(fresh.Comment);
    return true;
}

bool TCorrectionList::SaveToStream(TStream& s) {
    Status = kExpOk;
    bool ok = false;
    try {
        ok = TMyList<TCorrection>::SaveToStream(s);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) Status = kExpWriteError;
    return ok;
}

bool TCorrectionList::LoadFromFile(const std::string& path) {
    try {
        TFileStream in(path, TFileStream::Mode::Read);
        return LoadFromStream(in);
    } catch (const std::exception&) {
        Clear();
        Title.clear();
        Comment.clear();
        Status = kExpReadError;
        return false;
    }
}

bool TCorrectionList::SaveToFile(const std::string& path) {
    Status = kExpOk;
    bool ok = SaveFileSafely(path, [this](TStream& s) { return SaveToStream(s); });
    if (!ok) Status = kExpWriteError;
    return ok;
}

bool TCorrectionList::LoadHeaderFromFile(const std::string& path) {
    try {
        TFileStream in(path, TFileStream::Mode::Read);
        return ReadHeader(in);
    } catch (const std::exception&) {
        Status = kExpReadError;
        return false;
    }
}

void TCorrectionList::AppendCopies(const TCorrectionList& source) {
    // Copies first, so that appending a list to itself copies each correction once.
    std::vector<std::unique_ptr<TCorrection>> copies;
    copies.reserve(source.items_.size());
    for (const auto& c : source.items_)
        copies.push_back(std::make_unique<TCorrection>(*c));
    for (auto& c : copies)
        items_.push_back(std::move(c));
}

int TCorrectionList::AddCopy(const TCorrection& correction) {
    return Add(std::make_unique<TCorrection>(correction));
}

TLutBlock TCorrectionList::Composed() const {
    TLutBlock out = TLutBlock::Identity();
    for (const auto& c : items_)
        for (const TLutBlock& b : c->blocks)
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < 256; ++i)
                    out.Table(ch)[i] = b.Table(ch)[out.Table(ch)[i]];
    return out;
}

std::string NewExperienceName(const std::string& folder) {
    const std::filesystem::path dir(folder);
    for (unsigned n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "exp%.5u.exp", n);
        std::error_code ec;
        if (!std::filesystem::exists(dir / name, ec)) return name;
    }
}
