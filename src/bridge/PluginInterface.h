#pragma once
// Our definitions of the Photoshop filter plug-in interface as hosts lay it out on Windows.
// Shared by the module and by filterhost; offsets are checked for both x86 and x64 below.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define PS_CDECL __cdecl
#else
#define PS_CDECL
#endif

namespace ps {

using Boolean = uint8_t;
using OSType = uint32_t;
using Fixed = int32_t;
using Handle = char**;

constexpr OSType FourCC(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

struct TPSPoint {
    int16_t v, h;
};
struct TPSRect {
    int16_t top, left, bottom, right;
};
struct TPSRGBColor {
    uint16_t red, green, blue;
};
struct TPlugInMonitor {
    Fixed values[10];
};

// Selectors
constexpr int16_t kSelectorAbout = 0;
constexpr int16_t kSelectorParameters = 1;
constexpr int16_t kSelectorPrepare = 2;
constexpr int16_t kSelectorStart = 3;
constexpr int16_t kSelectorContinue = 4;
constexpr int16_t kSelectorFinish = 5;

// Result codes
constexpr int16_t noErr = 0;
constexpr int16_t readErr = -19;
constexpr int16_t writErr = -20;
constexpr int16_t openErr = -23;
constexpr int16_t paramErr = -50;
constexpr int16_t memFullErr = -108;
constexpr int16_t userCanceledErr = -128;
constexpr int16_t filterBadParameters = -30100;
constexpr int16_t filterBadMode = -30101;

// Image modes used here
constexpr int16_t kModeGrayScale = 1;
constexpr int16_t kModeRGB = 3;
constexpr int16_t kModeCMYK = 4;
constexpr int16_t kModeLab = 9;
constexpr int16_t kModeRGB48 = 11; // 16 bits a channel; the editor's samples run 0..32768

// The record's depth field: bits per channel.
constexpr int32_t kDepth8 = 8;
constexpr int32_t kDepth16 = 16;
// Full scale of a 16-bit sample as the editor passes it.
constexpr uint16_t kHostSampleMax16 = 32768;

using TAbortProc = Boolean(PS_CDECL*)();
using TProgressProc = void(PS_CDECL*)(int32_t done, int32_t total);
using THostProc = void(PS_CDECL*)(int16_t selector, intptr_t* data);
using TProcessEventProc = void(PS_CDECL*)(void* event);
using TDisplayPixelsProc = int16_t(PS_CDECL*)(const void* pixelMap, const void* srcRect, int32_t dstRow,
                                              int32_t dstCol, void* platformContext);
using TAdvanceStateProc = int16_t(PS_CDECL*)();
using TGenericProc = void(PS_CDECL*)();

struct TPlatformData {
    intptr_t hwnd; // the window that owns the plug-in's dialogs
};

#pragma pack(push, 4)
struct TFilterRecord {
    int32_t serialNumber;
    TAbortProc abortProc;
    TProgressProc progressProc;
    Handle parameters;
    TPSPoint imageSize;
    int16_t planes;
    TPSRect filterRect;
    TPSRGBColor background;
    TPSRGBColor foreground;
    int32_t maxSpace;
    int32_t bufferSpace;
    TPSRect inRect;
    int16_t inLoPlane;
    int16_t inHiPlane;
    TPSRect outRect;
    int16_t outLoPlane;
    int16_t outHiPlane;
    void* inData;
    int32_t inRowBytes;
    void* outData;
    int32_t outRowBytes;
    Boolean isFloating;
    Boolean haveMask;
    Boolean autoMask;
    TPSRect maskRect;
    void* maskData;
    int32_t maskRowBytes;
    uint8_t backColor[4];
    uint8_t foreColor[4];
    OSType hostSig;
    THostProc hostProc;
    int16_t imageMode;
    Fixed imageHRes;
    Fixed imageVRes;
    TPSPoint floatCoord;
    TPSPoint wholeSize;
    TPlugInMonitor monitor;
    TPlatformData* platformData;
    void* bufferProcs;
    void* resourceProcs;
    TProcessEventProc processEvent;
    TDisplayPixelsProc displayPixels;
    void* handleProcs;
    Boolean supportsDummyChannels;
    Boolean supportsAlternateLayouts;
    int16_t wantLayout;
    int16_t filterCase;
    int16_t dummyPlaneValue;
    void* premiereHook;
    TAdvanceStateProc advanceState;
    Boolean supportsAbsolute;
    Boolean wantsAbsolute;
    TGenericProc getPropertyObsolete;
    Boolean cannotUndo;
    Boolean supportsPadding;
    int16_t inputPadding;
    int16_t outputPadding;
    int16_t maskPadding;
    char samplingSupport;
    char reservedByte;
    Fixed inputRate;
    Fixed maskRate;
    TGenericProc colorServices;
    int16_t planeCounts[15]; // layer, mask and non-layer plane counts; unused here
    int16_t dummyPlanes[4];  // in/out pre/post dummy planes
    int32_t inColumnBytes;
    int32_t inPlaneBytes;
    int32_t outColumnBytes;
    int32_t outPlaneBytes;
    void* imageServicesProcs;
    void* propertyProcs;
    int16_t inTileHeight, inTileWidth;
    TPSPoint inTileOrigin;
    int16_t absTileHeight, absTileWidth;
    TPSPoint absTileOrigin;
    int16_t outTileHeight, outTileWidth;
    TPSPoint outTileOrigin;
    int16_t maskTileHeight, maskTileWidth;
    TPSPoint maskTileOrigin;
    void* descriptorParameters;
    void* errorString;
    void* channelPortProcs;
    void* documentInfo;
    void* sSPBasic;
    void* plugInRef;
    int32_t depth; // bits per channel: 8 or 16 (0 from hosts that predate it)
    // ICC, big-document and later fields; unused here.
    uint8_t tail[5 * sizeof(void*) + 84];
};
#pragma pack(pop)

struct TAboutRecord {
    TPlatformData* platformData;
    void* sSPBasic;
    void* plugInRef;
    uint8_t reserved[244];
};

#define PS_CHECK(field, x86, x64)                                                                            \
    static_assert(offsetof(TFilterRecord, field) == (sizeof(void*) == 8 ? (x64) : (x86)), #field)

static_assert(sizeof(void*) == 4 || sizeof(void*) == 8);
static_assert(sizeof(TFilterRecord) == (sizeof(void*) == 8 ? 608 : 488));
static_assert(sizeof(TPSRect) == 8 && sizeof(TPSPoint) == 4 && sizeof(TPSRGBColor) == 6);
static_assert(sizeof(TPlugInMonitor) == 40 && sizeof(TPlatformData) == sizeof(void*));
PS_CHECK(serialNumber, 0, 0);
PS_CHECK(abortProc, 4, 4);
PS_CHECK(progressProc, 8, 12);
PS_CHECK(parameters, 12, 20);
PS_CHECK(imageSize, 16, 28);
PS_CHECK(planes, 20, 32);
PS_CHECK(filterRect, 22, 34);
PS_CHECK(background, 30, 42);
PS_CHECK(foreground, 36, 48);
PS_CHECK(maxSpace, 44, 56);
PS_CHECK(bufferSpace, 48, 60);
PS_CHECK(inRect, 52, 64);
PS_CHECK(inLoPlane, 60, 72);
PS_CHECK(inHiPlane, 62, 74);
PS_CHECK(outRect, 64, 76);
PS_CHECK(outLoPlane, 72, 84);
PS_CHECK(outHiPlane, 74, 86);
PS_CHECK(inData, 76, 88);
PS_CHECK(inRowBytes, 80, 96);
PS_CHECK(outData, 84, 100);
PS_CHECK(outRowBytes, 88, 108);
PS_CHECK(isFloating, 92, 112);
PS_CHECK(haveMask, 93, 113);
PS_CHECK(autoMask, 94, 114);
PS_CHECK(maskRect, 96, 116);
PS_CHECK(maskData, 104, 124);
PS_CHECK(maskRowBytes, 108, 132);
PS_CHECK(backColor, 112, 136);
PS_CHECK(foreColor, 116, 140);
PS_CHECK(hostSig, 120, 144);
PS_CHECK(hostProc, 124, 148);
PS_CHECK(imageMode, 128, 156);
PS_CHECK(imageHRes, 132, 160);
PS_CHECK(imageVRes, 136, 164);
PS_CHECK(floatCoord, 140, 168);
PS_CHECK(wholeSize, 144, 172);
PS_CHECK(monitor, 148, 176);
PS_CHECK(platformData, 188, 216);
PS_CHECK(bufferProcs, 192, 224);
PS_CHECK(resourceProcs, 196, 232);
PS_CHECK(processEvent, 200, 240);
PS_CHECK(displayPixels, 204, 248);
PS_CHECK(handleProcs, 208, 256);
PS_CHECK(supportsDummyChannels, 212, 264);
PS_CHECK(supportsAlternateLayouts, 213, 265);
PS_CHECK(wantLayout, 214, 266);
PS_CHECK(filterCase, 216, 268);
PS_CHECK(dummyPlaneValue, 218, 270);
PS_CHECK(premiereHook, 220, 272);
PS_CHECK(advanceState, 224, 280);
PS_CHECK(supportsAbsolute, 228, 288);
PS_CHECK(wantsAbsolute, 229, 289);
PS_CHECK(getPropertyObsolete, 232, 292);
PS_CHECK(cannotUndo, 236, 300);
PS_CHECK(supportsPadding, 237, 301);
PS_CHECK(inputPadding, 238, 302);
PS_CHECK(outputPadding, 240, 304);
PS_CHECK(maskPadding, 242, 306);
PS_CHECK(samplingSupport, 244, 308);
PS_CHECK(reservedByte, 245, 309);
PS_CHECK(inputRate, 248, 312);
PS_CHECK(maskRate, 252, 316);
PS_CHECK(colorServices, 256, 320);
PS_CHECK(planeCounts, 260, 328);
PS_CHECK(dummyPlanes, 290, 358);
PS_CHECK(inColumnBytes, 300, 368);
PS_CHECK(inPlaneBytes, 304, 372);
PS_CHECK(outColumnBytes, 308, 376);
PS_CHECK(outPlaneBytes, 312, 380);
PS_CHECK(imageServicesProcs, 316, 384);
PS_CHECK(propertyProcs, 320, 392);
PS_CHECK(inTileHeight, 324, 400);
PS_CHECK(maskTileOrigin, 352, 428);
PS_CHECK(descriptorParameters, 356, 432);
PS_CHECK(documentInfo, 368, 456);
PS_CHECK(sSPBasic, 372, 464);
PS_CHECK(plugInRef, 376, 472);
PS_CHECK(depth, 380, 480);
PS_CHECK(tail, 384, 484);
#undef PS_CHECK

static_assert(offsetof(TAboutRecord, platformData) == 0);
static_assert(offsetof(TAboutRecord, reserved) == 3 * sizeof(void*));
static_assert(sizeof(void*) == 8 || sizeof(TAboutRecord) == 256);

// ENTRYPOINT(selector, record, data, result); record is a TFilterRecord or, for About, a TAboutRecord.
using TEntryPoint = void(PS_CDECL*)(int16_t selector, void* record, intptr_t* data, int16_t* result);

} // namespace ps
