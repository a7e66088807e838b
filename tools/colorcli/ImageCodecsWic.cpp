// PNG, JPEG and TIFF through the Windows Imaging Component, from and to memory: the Windows
// build's counterpart of ImageCodecs.cpp, reading images the way filterhost does.

#include <windows.h>
// these need windows.h first
#include <objidl.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ImageIO.h"

namespace {

template <class T> struct TComPtr {
    T* p = nullptr;
    TComPtr() = default;
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    ~TComPtr() {
        if (p) p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    operator T*() const { return p; }
};

void Check(HRESULT hr, const char* format, const char* what) {
    if (SUCCEEDED(hr)) return;
    char text[128];
    std::snprintf(text, sizeof text, "%s: %s failed (0x%08lX)", format, what, static_cast<unsigned long>(hr));
    throw EImageError(text);
}

// COM for this (the only) thread and one imaging factory, for the life of the program.
IWICImagingFactory* Factory() {
    struct TFactory {
        HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        IWICImagingFactory* factory = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
    };
    static TFactory f;
    Check(f.hr, "WIC", "creating the imaging factory");
    return f.factory;
}

bool HasAlpha(IWICImagingFactory* f, REFWICPixelFormatGUID format) {
    TComPtr<IWICComponentInfo> info;
    if (FAILED(f->CreateComponentInfo(format, &info))) return false;
    TComPtr<IWICPixelFormatInfo2> pixel;
    if (FAILED(info->QueryInterface(IID_IWICPixelFormatInfo2, reinterpret_cast<void**>(&pixel))))
        return false;
    BOOL transparent = FALSE;
    return SUCCEEDED(pixel->SupportsTransparency(&transparent)) && transparent;
}

void Decode(std::span<const uint8_t> bytes, TCliImage& image, const char* format) {
    IWICImagingFactory* f = Factory();
    if (bytes.size() > 0xFFFFFFFFu) throw EImageError(std::string(format) + ": file too large");
    TComPtr<IWICStream> stream;
    Check(f->CreateStream(&stream), format, "creating a stream");
    Check(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size())), format,
          "reading from memory");
    TComPtr<IWICBitmapDecoder> decoder;
    Check(f->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder), format,
          "decoding");
    TComPtr<IWICBitmapFrameDecode> frame;
    Check(decoder->GetFrame(0, &frame), format, "reading the first frame");
    UINT w = 0, h = 0;
    Check(frame->GetSize(&w, &h), format, "reading the size");
    CheckImageSize(w, h);
    WICPixelFormatGUID source{};
    Check(frame->GetPixelFormat(&source), format, "reading the pixel format");
    const bool alpha = HasAlpha(f, source);
    TComPtr<IWICFormatConverter> converter;
    Check(f->CreateFormatConverter(&converter), format, "converting");
    Check(converter->Initialize(frame, alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR,
                                WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom),
          format, "converting");
    TCliImage decoded;
    decoded.Allocate(int32_t(w), int32_t(h), alpha);
    if (!alpha) {
        Check(converter->CopyPixels(nullptr, UINT(decoded.stride), UINT(decoded.pixels.size()),
                                    decoded.pixels.data()),
              format, "reading the pixels");
    } else {
        // In bands, split into the image and its alpha plane.
        const int32_t band = 256;
        std::vector<uint8_t> bgra(size_t(w) * 4 * band);
        for (int32_t y0 = 0; y0 < int32_t(h); y0 += band) {
            const int32_t rows = std::min(band, int32_t(h) - y0);
            const WICRect rect{0, y0, int32_t(w), rows};
            Check(converter->CopyPixels(&rect, w * 4, UINT(size_t(w) * 4 * rows), bgra.data()), format,
                  "reading the pixels");
            for (int32_t r = 0; r < rows; ++r) {
                const uint8_t* s = bgra.data() + size_t(r) * w * 4;
                uint8_t* d = decoded.Row(y0 + r);
                uint8_t* a = decoded.AlphaRow(y0 + r);
                for (UINT x = 0; x < w; ++x, s += 4) {
                    d[3 * x] = s[0];
                    d[3 * x + 1] = s[1];
                    d[3 * x + 2] = s[2];
                    a[x] = s[3];
                }
            }
        }
    }
    image = std::move(decoded);
}

std::vector<uint8_t> Encode(const TCliImage& image, REFGUID container, const char* format, bool keepAlpha,
                            float quality = 0) {
    CheckImageSize(image.width, image.height);
    IWICImagingFactory* f = Factory();
    const bool alpha = keepAlpha && image.hasAlpha;
    // The pixels as a bitmap the encoder converts from: blue-green-red rows, or with alpha.
    std::vector<uint8_t> bgra;
    TComPtr<IWICBitmap> bitmap;
    if (alpha) {
        bgra.resize(size_t(image.width) * 4 * image.height);
        for (int32_t y = 0; y < image.height; ++y) {
            const uint8_t* s = image.Row(y);
            const uint8_t* a = image.AlphaRow(y);
            uint8_t* d = bgra.data() + size_t(y) * image.width * 4;
            for (int32_t x = 0; x < image.width; ++x, d += 4) {
                d[0] = s[3 * x];
                d[1] = s[3 * x + 1];
                d[2] = s[3 * x + 2];
                d[3] = a[x];
            }
        }
        Check(f->CreateBitmapFromMemory(UINT(image.width), UINT(image.height), GUID_WICPixelFormat32bppBGRA,
                                        UINT(image.width) * 4, UINT(bgra.size()), bgra.data(), &bitmap),
              format, "preparing the pixels");
    } else {
        Check(f->CreateBitmapFromMemory(UINT(image.width), UINT(image.height), GUID_WICPixelFormat24bppBGR,
                                        UINT(image.stride), UINT(image.pixels.size()),
                                        const_cast<BYTE*>(image.pixels.data()), &bitmap),
              format, "preparing the pixels");
    }
    TComPtr<IStream> stream;
    Check(CreateStreamOnHGlobal(nullptr, TRUE, &stream), format, "creating a stream");
    TComPtr<IWICBitmapEncoder> encoder;
    Check(f->CreateEncoder(container, nullptr, &encoder), format, "creating the encoder");
    Check(encoder->Initialize(stream, WICBitmapEncoderNoCache), format, "starting the encoder");
    TComPtr<IWICBitmapFrameEncode> frame;
    TComPtr<IPropertyBag2> options;
    Check(encoder->CreateNewFrame(&frame, &options), format, "creating a frame");
    if (quality > 0 && options) {
        PROPBAG2 name{};
        name.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R4;
        value.fltVal = quality;
        options->Write(1, &name, &value);
    }
    Check(frame->Initialize(options), format, "starting the frame");
    Check(frame->SetSize(UINT(image.width), UINT(image.height)), format, "setting the size");
    WICPixelFormatGUID pixel = alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    Check(frame->SetPixelFormat(&pixel), format, "setting the pixel format");
    Check(frame->WriteSource(bitmap, nullptr), format, "writing the pixels");
    Check(frame->Commit(), format, "finishing the frame");
    Check(encoder->Commit(), format, "finishing the file");
    STATSTG stat{};
    Check(stream->Stat(&stat, STATFLAG_NONAME), format, "measuring the file");
    HGLOBAL memory = nullptr;
    Check(GetHGlobalFromStream(stream, &memory), format, "reading the file");
    std::vector<uint8_t> out(size_t(stat.cbSize.QuadPart));
    if (!out.empty()) {
        const void* p = GlobalLock(memory);
        if (!p) throw EImageError(std::string(format) + ": reading the file failed");
        std::memcpy(out.data(), p, out.size());
        GlobalUnlock(memory);
    }
    return out;
}

// The imaging component decodes from memory: the whole file, up to a bound that keeps a huge
// file from being read whole before the decoder has looked at it.
void DecodeStream(TStream& in, TCliImage& image, const char* format) {
    constexpr uint64_t kMaxEncodedBytes = uint64_t(1) << 30;
    if (in.Size() > kMaxEncodedBytes) throw EImageError(std::string(format) + " file larger than 1 GB");
    in.Seek(0);
    const std::vector<uint8_t> bytes = in.ReadBytes(in.Size());
    Decode(bytes, image, format);
}

} // namespace

void DecodePng(TStream& in, TCliImage& image) {
    DecodeStream(in, image, "PNG");
}
void DecodeJpeg(TStream& in, TCliImage& image) {
    DecodeStream(in, image, "JPEG");
}
void DecodeTiff(TStream& in, TCliImage& image) {
    DecodeStream(in, image, "TIFF");
}
// The imaging component chooses its own compression.
std::vector<uint8_t> EncodePng(const TCliImage& image, TPngCompression, int) {
    return Encode(image, GUID_ContainerFormatPng, "PNG", true);
}
std::vector<uint8_t> EncodeJpeg(const TCliImage& image, int quality) {
    return Encode(image, GUID_ContainerFormatJpeg, "JPEG", false, std::clamp(quality, 1, 100) / 100.0f);
}
std::vector<uint8_t> EncodeTiff(const TCliImage& image) {
    return Encode(image, GUID_ContainerFormatTiff, "TIFF", true);
}
