#include "settings/SettingsRecord.h"

#include <cstring>

namespace {

constexpr size_t kSignatureLength = 8;

void PutI32(uint8_t* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                (uint32_t(p[3]) << 24));
}

void Encode(const TSettingsBlob& b, uint8_t* r) {
    std::memset(r, 0, kSettingsRecordSize);
    r[0] = b.WhiteLevel;
    r[1] = b.BlackLevel;
    r[2] = b.WhiteColor;
    r[3] = b.WhiteColorBrightness;
    r[4] = b.BlackColor;
    r[5] = b.BlackColorBrightness;
    r[6] = b.ColorOnly;
    r[7] = b.ColorBrightness;
    PutI32(r + 8, b.WhitePoint);
    PutI32(r + 12, b.BlackPoint);
    r[16] = b.Synchronize;
    r[17] = b.Autocorrection;
    r[18] = b.Reserved[0];
    r[19] = b.Reserved[1];
    PutI32(r + 20, b.PlaySpeed);
    PutI32(r + 24, b.Experience);
}

TSettingsBlob Decode(const uint8_t* r) {
    TSettingsBlob b;
    b.WhiteLevel = r[0];
    b.BlackLevel = r[1];
    b.WhiteColor = r[2] != 0;
    b.WhiteColorBrightness = r[3] != 0;
    b.BlackColor = r[4] != 0;
    b.BlackColorBrightness = r[5] != 0;
    b.ColorOnly = r[6] != 0;
    b.ColorBrightness = r[7] != 0;
    b.WhitePoint = GetI32(r + 8);
    b.BlackPoint = GetI32(r + 12);
    b.Synchronize = r[16] != 0;
    b.Autocorrection = r[17] != 0;
    b.Reserved[0] = r[18];
    b.Reserved[1] = r[19];
    b.PlaySpeed = GetI32(r + 20);
    b.Experience = GetI32(r + 24);
    const TSettingsBlob defaults;
    if (b.WhiteLevel > kLevelDeep) b.WhiteLevel = defaults.WhiteLevel;
    if (b.BlackLevel > kLevelDeep) b.BlackLevel = defaults.BlackLevel;
    if (b.PlaySpeed < 1 || b.PlaySpeed > 20) b.PlaySpeed = defaults.PlaySpeed;
    return b;
}

} // namespace

void WriteSettingsRecord(TStream& s, const TSettingsBlob& blob) {
    uint8_t r[kSettingsRecordSize];
    Encode(blob, r);
    s.Write(r, sizeof r);
}

void ReadSettingsRecord(TStream& s, uint32_t length, TSettingsBlob& blob) {
    s.Require(length);
    uint8_t r[kSettingsRecordSize];
    Encode(TSettingsBlob{}, r);
    const size_t take = length < kSettingsRecordSize ? length : kSettingsRecordSize;
    s.ReadExact(r, take);
    s.Skip(length - take);
    blob = Decode(r);
}

TSettingsRead ReadSettingsBlock(TStream& s, TSettingsBlob& blob) {
    try {
        uint32_t signatureLength = s.ReadU32();
        // Only a signature of the right length can match; its bytes need not be read.
        if (signatureLength != kSignatureLength) return TSettingsRead::BadSignature;
        char signature[kSignatureLength];
        s.ReadExact(signature, kSignatureLength);
        if (std::memcmp(signature, kSettingsSignature, kSignatureLength) != 0)
            return TSettingsRead::BadSignature;
        uint32_t length = s.ReadU32();
        TSettingsBlob fresh;
        ReadSettingsRecord(s, length, fresh);
        blob = fresh;
        return length == kSettingsRecordSize ? TSettingsRead::Ok : TSettingsRead::OtherSize;
    } catch (const std::exception&) {
        return TSettingsRead::ReadError;
    }
}

void WriteSettingsBlock(TStream& s, const TSettingsBlob& blob) {
    s.WriteU32(kSignatureLength);
    s.Write(kSettingsSignature, kSignatureLength);
    s.WriteU32(kSettingsRecordSize);
    WriteSettingsRecord(s, blob);
}
