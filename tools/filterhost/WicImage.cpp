#include "WicImage.h"

#include <windows.h>
// these need windows.h first
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>

namespace {

template <class T> struct TComPtr {
    T* p = nullptr;
    ~TComPtr() {
        if (p) p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    operator T*() const { return p; }
};

std::string HResultText(const char* what, HRESULT hr) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s failed (0x%08lX)", what, static_cast<unsigned long>(hr));
    return buf;
}

bool Factory(TComPtr<IWICImagingFactory>& factory, std::string& error) {
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) error = HResultText("creating the imaging factory", hr);
    return SUCCEEDED(hr);
}

std::wstring LowerExtension(const std::wstring& path) {
    size_t dot = path.rfind(L'.');
    size_t slash = path.find_last_of(L"\\/");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
    std::wstring ext = path.substr(dot + 1);
    for (auto& c : ext)
        c = wchar_t(std::towlower(c));
    return ext;
}

bool ContainerFor(const std::wstring& path, GUID& container, std::string& error) {
    const std::wstring ext = LowerExtension(path);
    if (ext == L"png")
        container = GUID_ContainerFormatPng;
    else if (ext == L"bmp" || ext == L"dib")
        container = GUID_ContainerFormatBmp;
    else if (ext == L"tif" || ext == L"tiff")
        container = GUID_ContainerFormatTiff;
    else if (ext == L"jpg" || ext == L"jpeg")
        container = GUID_ContainerFormatJpeg;
    else {
        error = "unknown output format (use .png, .bmp, .tif or .jpg)";
        return false;
    }
    return true;
}

// Rows a band holds: about 4 MB, at least one.
UINT BandRows(size_t rowBytes) {
    return UINT(std::max<size_t>(1, (size_t(4) << 20) / std::max<size_t>(rowBytes, 1)));
}

} // namespace

bool ReadImageFile(const std::wstring& path, int planes, const TPixelAllocator& allocate,
                   std::string& error) {
    if (planes != 3 && planes != 4) {
        error = "3 or 4 planes";
        return false;
    }
    TComPtr<IWICImagingFactory> factory;
    if (!Factory(factory, error)) return false;
    TComPtr<IWICBitmapDecoder> decoder;
    HRESULT hr = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                    WICDecodeMetadataCacheOnDemand, &decoder);
    if (FAILED(hr)) {
        error = HResultText("opening the image", hr);
        return false;
    }
    TComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(hr = decoder->GetFrame(0, &frame))) {
        error = HResultText("reading the first frame", hr);
        return false;
    }
    TComPtr<IWICBitmapSource> converted;
    if (FAILED(hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, &converted))) {
        error = HResultText("converting the pixels", hr);
        return false;
    }
    UINT w = 0, h = 0;
    if (FAILED(hr = converted->GetSize(&w, &h)) || w == 0 || h == 0 || w > 65535 || h > 65535) {
        error = "the image has no usable size";
        return false;
    }
    uint8_t* pixels = allocate(int32_t(w), int32_t(h));
    if (!pixels) {
        error = "no memory for the image";
        return false;
    }
    // Converted a band at a time straight into the caller's rows.
    const UINT stride = w * 4;
    const UINT band = BandRows(stride);
    std::vector<uint8_t> bgra(size_t(stride) * std::min(band, h));
    for (UINT y0 = 0; y0 < h; y0 += band) {
        const UINT rows = std::min(band, h - y0);
        const WICRect rect = {0, INT(y0), INT(w), INT(rows)};
        if (FAILED(hr = converted->CopyPixels(&rect, stride, UINT(size_t(stride) * rows), bgra.data()))) {
            error = HResultText("copying the pixels", hr);
            return false;
        }
        uint8_t* d = pixels + size_t(y0) * w * planes;
        const uint8_t* s = bgra.data();
        for (size_t i = 0, n = size_t(w) * rows; i < n; ++i, s += 4, d += planes) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (planes == 4) d[3] = s[3];
        }
    }
    return true;
}

bool ReadImageFile(const std::wstring& path, TRgbaImage& image, std::string& error) {
    TRgbaImage read;
    auto allocate = [&read](int32_t w, int32_t h) {
        read.width = w;
        read.height = h;
        read.rgba.resize(size_t(w) * size_t(h) * 4);
        return read.rgba.data();
    };
    if (!ReadImageFile(path, 4, allocate, error)) return false;
    image = std::move(read);
    return true;
}

bool ImageFormatKnown(const std::wstring& path, std::string& error) {
    GUID container;
    return ContainerFor(path, container, error);
}

bool WriteImageFile(const std::wstring& path, const uint8_t* pixels, int32_t width, int32_t height,
                    int planes, bool withAlpha, std::string& error) {
    GUID container;
    if (!ContainerFor(path, container, error)) return false;
    if (width <= 0 || height <= 0 || !pixels || (planes != 3 && planes != 4)) {
        error = "no image to write";
        return false;
    }
    withAlpha = withAlpha && planes == 4;

    TComPtr<IWICImagingFactory> factory;
    if (!Factory(factory, error)) return false;
    TComPtr<IWICStream> stream;
    HRESULT hr = factory->CreateStream(&stream);
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    if (FAILED(hr)) {
        error = HResultText("creating the output file", hr);
        return false;
    }
    TComPtr<IWICBitmapEncoder> encoder;
    TComPtr<IWICBitmapFrameEncode> frame;
    TComPtr<IPropertyBag2> options;
    hr = factory->CreateEncoder(container, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, &options);
    if (SUCCEEDED(hr)) hr = frame->Initialize(options);
    if (SUCCEEDED(hr)) hr = frame->SetSize(UINT(width), UINT(height));
    WICPixelFormatGUID format = withAlpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    if (FAILED(hr)) {
        error = HResultText("setting up the encoder", hr);
        return false;
    }

    const size_t rowBytes = size_t(width) * planes;
    const bool bgr24 = IsEqualGUID(format, GUID_WICPixelFormat24bppBGR);
    if (bgr24 || IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA) ||
        IsEqualGUID(format, GUID_WICPixelFormat32bppBGR)) {
        // The encoder takes the rows a band at a time, so no whole copy in its layout is needed.
        const int n = bgr24 ? 3 : 4;
        const UINT stride = UINT((size_t(width) * n + 3) & ~size_t(3));
        const UINT band = BandRows(stride);
        std::vector<uint8_t> buffer(size_t(stride) * std::min<UINT>(band, UINT(height)));
        for (UINT y0 = 0; SUCCEEDED(hr) && y0 < UINT(height); y0 += band) {
            const UINT rows = std::min(band, UINT(height) - y0);
            for (UINT r = 0; r < rows; ++r) {
                const uint8_t* s = pixels + size_t(y0 + r) * rowBytes;
                uint8_t* d = buffer.data() + size_t(r) * stride;
                for (int32_t x = 0; x < width; ++x, s += planes, d += n) {
                    d[0] = s[2], d[1] = s[1], d[2] = s[0];
                    if (n == 4) d[3] = withAlpha ? s[3] : 255;
                }
            }
            hr = frame->WritePixels(rows, stride, UINT(size_t(stride) * rows), buffer.data());
        }
    } else {
        // The encoder wants another layout; let WIC convert from a whole copy.
        std::vector<uint8_t> bgra(size_t(width) * height * 4);
        for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
            const uint8_t* s = pixels + i * planes;
            uint8_t* d = &bgra[i * 4];
            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = withAlpha ? s[3] : 255;
        }
        TComPtr<IWICBitmap> bitmap;
        hr = factory->CreateBitmapFromMemory(UINT(width), UINT(height), GUID_WICPixelFormat32bppBGRA,
                                             UINT(width) * 4, UINT(bgra.size()), bgra.data(), &bitmap);
        if (SUCCEEDED(hr)) hr = frame->WriteSource(bitmap, nullptr);
    }
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    if (FAILED(hr)) {
        error = HResultText("writing the image", hr);
        return false;
    }
    return true;
}

bool WriteImageFile(const std::wstring& path, const TRgbaImage& image, bool withAlpha, std::string& error) {
    if (image.rgba.size() != size_t(image.width) * image.height * 4) {
        error = "no image to write";
        return false;
    }
    return WriteImageFile(path, image.rgba.data(), image.width, image.height, 4, withAlpha, error);
}
