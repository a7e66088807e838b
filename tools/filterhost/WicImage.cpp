#include "WicImage.h"

#include <windows.h>
// these need windows.h first
#include <wincodec.h>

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

} // namespace

bool ReadImageFile(const std::wstring& path, TRgbaImage& image, std::string& error) {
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
    const UINT stride = w * 4;
    std::vector<uint8_t> bgra(size_t(stride) * h);
    if (FAILED(hr = converted->CopyPixels(nullptr, stride, UINT(bgra.size()), bgra.data()))) {
        error = HResultText("copying the pixels", hr);
        return false;
    }
    image.width = int32_t(w);
    image.height = int32_t(h);
    image.rgba.resize(bgra.size());
    for (size_t i = 0; i < bgra.size(); i += 4) {
        image.rgba[i + 0] = bgra[i + 2];
        image.rgba[i + 1] = bgra[i + 1];
        image.rgba[i + 2] = bgra[i + 0];
        image.rgba[i + 3] = bgra[i + 3];
    }
    return true;
}

bool WriteImageFile(const std::wstring& path, const TRgbaImage& image, bool withAlpha, std::string& error) {
    const std::wstring ext = LowerExtension(path);
    GUID container;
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
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != size_t(image.width) * image.height * 4) {
        error = "no image to write";
        return false;
    }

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
    if (SUCCEEDED(hr)) hr = frame->SetSize(UINT(image.width), UINT(image.height));
    WICPixelFormatGUID format = withAlpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    if (FAILED(hr)) {
        error = HResultText("setting up the encoder", hr);
        return false;
    }

    const size_t pixels = size_t(image.width) * image.height;
    if (IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
        const UINT stride = UINT((image.width * 3 + 3) & ~3);
        std::vector<uint8_t> bgr(size_t(stride) * image.height);
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x) {
                const uint8_t* s = &image.rgba[(size_t(y) * image.width + x) * 4];
                uint8_t* d = &bgr[size_t(y) * stride + size_t(x) * 3];
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
            }
        hr = frame->WritePixels(UINT(image.height), stride, UINT(bgr.size()), bgr.data());
    } else {
        std::vector<uint8_t> bgra(pixels * 4);
        for (size_t i = 0; i < pixels * 4; i += 4) {
            bgra[i + 0] = image.rgba[i + 2];
            bgra[i + 1] = image.rgba[i + 1];
            bgra[i + 2] = image.rgba[i + 0];
            bgra[i + 3] = withAlpha ? image.rgba[i + 3] : 255;
        }
        const UINT stride = UINT(image.width) * 4;
        if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA) ||
            IsEqualGUID(format, GUID_WICPixelFormat32bppBGR)) {
            hr = frame->WritePixels(UINT(image.height), stride, UINT(bgra.size()), bgra.data());
        } else {
            // The encoder wants another layout; let WIC convert.
            TComPtr<IWICBitmap> bitmap;
            hr = factory->CreateBitmapFromMemory(UINT(image.width), UINT(image.height),
                                                 GUID_WICPixelFormat32bppBGRA, stride, UINT(bgra.size()),
                                                 bgra.data(), &bitmap);
            if (SUCCEEDED(hr)) hr = frame->WriteSource(bitmap, nullptr);
        }
    }
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    if (FAILED(hr)) {
        error = HResultText("writing the image", hr);
        return false;
    }
    return true;
}
