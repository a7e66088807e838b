#pragma once
// A settings record with every field away from its default, the block around it and the blob it
// reads as: shared by the tests of the record and of its registry values.

#include "ByteBuilder.h"
#include "settings/SettingsRecord.h"

// The record with every field away from its default.
inline TBytes Record() {
    TBytes r;
    r.u8(4).u8(1);                   // levels "deep", "supersoft"
    r.u8(1).u8(0).u8(1).u8(0);       // white and black: colour only
    r.u8(0).u8(1);                   // colour points: with brightness
    r.i32(5).i32(-1);                // list selections
    r.u8(1).u8(1).u8(0xAA).u8(0x55); // synchronize, autocorrection, reserved
    r.i32(20).i32(7);                // speed, experience
    return r;
}

inline TBytes Block(const TBytes& record, uint32_t length, const std::string& signature = "QZPLUGIN") {
    TBytes b;
    b.text(signature).u32(length).raw(record.bytes());
    return b;
}

inline TSettingsBlob Expected() {
    TSettingsBlob b;
    b.WhiteLevel = kLevelDeep;
    b.BlackLevel = kLevelSuperSoft;
    b.WhiteColor = true;
    b.WhiteColorBrightness = false;
    b.BlackColor = true;
    b.BlackColorBrightness = false;
    b.ColorOnly = false;
    b.ColorBrightness = true;
    b.WhitePoint = 5;
    b.BlackPoint = -1;
    b.Synchronize = true;
    b.Autocorrection = true;
    b.Reserved[0] = 0xAA;
    b.Reserved[1] = 0x55;
    b.PlaySpeed = 20;
    b.Experience = 7;
    return b;
}
