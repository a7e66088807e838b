#include "WicImage.h"

#include <windows.h>
// these need windows.h first
#include <wincodec.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <new>

#include "engine/Image.h"
#include "engine/Stream.h"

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

// The encoder writes into the safe save's stream, so the old file stays whole until the new one is.
class TStreamAdapter final : public IStream {
  public:
    explicit TStreamAdapter(TStream& s) : s_(s) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ISequentialStream) ||
            IsEqualIID(id, IID_IStream)) {
            *out = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the stack for one encoding; counted only to satisfy the interface.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG n, ULONG* read) override {
        try {
            const size_t got = s_.Read(buffer, n);
            if (read) *read = ULONG(got);
            return got == n ? S_OK : S_FALSE;
        } catch (const std::exception&) {
            return Failed(STG_E_READFAULT);
        }
    }
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG n, ULONG* written) override {
        try {
            s_.Write(buffer, n);
            if (written) *written = n;
            return S_OK;
        } catch (const std::exception&) {
            if (written) *written = 0;
            return Failed(STG_E_WRITEFAULT);
        }
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
        try {
            int64_t base = 0;
            if (origin == STREAM_SEEK_CUR)
                base = int64_t(s_.Position());
            else if (origin == STREAM_SEEK_END)
                base = int64_t(s_.Size());
            else if (origin != STREAM_SEEK_SET)
                return STG_E_INVALIDFUNCTION;
            const int64_t to = base + move.QuadPart;
            if (to < 0) return STG_E_INVALIDFUNCTION;
            if (uint64_t(to) > s_.Size()) {
                // Encoders may leave a gap to fill in later; the gap is zeros, as in a file.
                s_.Seek(s_.Size());
                static const uint8_t zeros[4096] = {};
                for (uint64_t left = uint64_t(to) - s_.Size(); left > 0;) {
                    const size_t n = size_t(std::min<uint64_t>(left, sizeof zeros));
                    s_.Write(zeros, n);
                    left -= n;
                }
            } else {
                s_.Seek(uint64_t(to));
            }
            if (position) position->QuadPart = s_.Position();
            return S_OK;
        } catch (const std::exception&) {
            return Failed(STG_E_SEEKERROR);
        }
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = s_.Size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

    // The save's own reason ("disk full", ...) is told by the save; the encoder only learns it failed.
    bool Broken() const { return broken_; }

  private:
    HRESULT Failed(HRESULT hr) {
        broken_ = true;
        return hr;
    }
    TStream& s_;
    ULONG refs_ = 1;
    bool broken_ = false;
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

uint32_t Be(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

uint32_t Le(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The size a PNG, BMP, TIFF or JPEG declares, read from its first bytes, and the most pixel bytes
// its compression can make of one byte of file (1-bit rows at deflate's best; BMP run lengths; a
// JPEG of one bit a block). False when the header is not one of these or has no size in reach.
bool DeclaredSize(const std::vector<uint8_t>& head, uint32_t& w, uint32_t& h, uint64_t& bytesPerByte) {
    const uint8_t* p = head.data();
    const size_t n = head.size();
    if (n >= 24 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0) {
        w = Be(p + 16, 4), h = Be(p + 20, 4);
        bytesPerByte = 36000;
        return true;
    }
    if (n >= 26 && p[0] == 'B' && p[1] == 'M') {
        w = Le(p + 18, 4);
        const int32_t rows = int32_t(Le(p + 22, 4));
        h = rows == INT32_MIN ? 0u : uint32_t(rows < 0 ? -rows : rows);
        bytesPerByte = 400;
        return true;
    }
    if (n >= 8 && ((p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) ||
                   (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42))) {
        // The first directory's width and height, when it lies within the bytes read. Strips that
        // share their bytes could declare more, but no file of a camera or editor does.
        auto get = [&](const uint8_t* q, int k) { return p[0] == 'I' ? Le(q, k) : Be(q, k); };
        const size_t ifd = get(p + 4, 4);
        if (ifd + 2 > n) return false;
        const size_t entries = get(p + ifd, 2);
        w = h = 0;
        for (size_t e = 0; e < entries && ifd + 2 + 12 * (e + 1) <= n; ++e) {
            const uint8_t* q = p + ifd + 2 + 12 * e;
            const uint32_t tag = get(q, 2), type = get(q + 2, 2);
            const uint32_t value = type == 3 ? get(q + 8, 2) : get(q + 8, 4);
            if (tag == 256) w = value;
            if (tag == 257) h = value;
        }
        bytesPerByte = 36000;
        return w && h;
    }
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
        for (size_t i = 2; i + 9 < n;) {
            if (p[i] != 0xFF) return false;
            const uint8_t m = p[i + 1];
            if (m == 0xFF) {
                ++i;
                continue;
            }
            const size_t length = Be(p + i + 2, 2);
            if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
                h = Be(p + i + 5, 2), w = Be(p + i + 7, 2);
                bytesPerByte = 4096;
                return true;
            }
            if (m == 0xDA || length < 2) return false;
            i += 2 + length;
        }
    }
    return false;
}

// Refuses a file whose header declares more pixels than its bytes can hold, before the system's
// decoder, which may size its own buffer from the header alone, is given it.
bool SizeFitsTheFile(const std::wstring& path, std::string& error) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return true; // the decoder says why it cannot open it
    LARGE_INTEGER size{};
    std::vector<uint8_t> head(64 * 1024);
    DWORD got = 0;
    const bool read = GetFileSizeEx(f, &size) && ReadFile(f, head.data(), DWORD(head.size()), &got, nullptr);
    CloseHandle(f);
    if (!read) return true;
    head.resize(got);
    uint32_t w = 0, h = 0;
    uint64_t bytesPerByte = 0;
    if (!DeclaredSize(head, w, h, bytesPerByte)) return true;
    const uint64_t pixels = uint64_t(w) * h;
    const std::string declared = std::to_string(w) + " x " + std::to_string(h) + " pixels";
    if (pixels > kMaxWicImagePixels) {
        error = "the image is too large (" + declared + "; at most " + std::to_string(kMaxWicImagePixels) +
                " pixels are read)";
        return false;
    }
    if (pixels * 3 > uint64_t(size.QuadPart) * bytesPerByte + (uint64_t(1) << 20)) {
        error = "the image is too large for its file: it declares " + declared + " in " +
                std::to_string(size.QuadPart) + " bytes";
        return false;
    }
    return true;
}

// The source's sides, refused when empty, over 65535 or over the pixel limit; checked before the
// caller allocates, so that no product of the sides can wrap.
bool UsableSize(IWICBitmapSource* source, size_t bytesPerPixel, UINT& w, UINT& h, std::string& error) {
    if (FAILED(source->GetSize(&w, &h)) || w == 0 || h == 0 || w > 65535 || h > 65535) {
        error = "the image has no usable size";
        return false;
    }
    size_t bytes = 0;
    if (uint64_t(w) * h > kMaxWicImagePixels || !CheckedBytes(w, h, bytesPerPixel, bytes)) {
        error = "the image is too large (" + std::to_string(w) + " x " + std::to_string(h) +
                " pixels; at most " + std::to_string(kMaxWicImagePixels) + " pixels are read)";
        return false;
    }
    return true;
}

} // namespace

bool ReadImageFile(const std::wstring& path, int planes, const TPixelAllocator& allocate,
                   std::string& error) {
    if (planes != 3 && planes != 4) {
        error = "3 or 4 planes";
        return false;
    }
    if (!SizeFitsTheFile(path, error)) return false;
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
    if (!UsableSize(converted, 4, w, h, error)) return false;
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
        size_t bytes = 0;
        if (!CheckedBytes(w, h, 4, bytes)) throw std::bad_alloc();
        read.rgba.resize(bytes);
        return read.rgba.data();
    };
    if (!ReadImageFile(path, 4, allocate, error)) return false;
    image = std::move(read);
    return true;
}

namespace {

bool OpenFrame(const std::wstring& path, TComPtr<IWICImagingFactory>& factory,
               TComPtr<IWICBitmapDecoder>& decoder, TComPtr<IWICBitmapFrameDecode>& frame,
               std::string& error) {
    // The declared size first, as for every file the decoder is given.
    if (!SizeFitsTheFile(path, error)) return false;
    if (!Factory(factory, error)) return false;
    HRESULT hr = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                    WICDecodeMetadataCacheOnDemand, &decoder);
    if (FAILED(hr)) {
        error = HResultText("opening the image", hr);
        return false;
    }
    if (FAILED(hr = decoder->GetFrame(0, &frame))) {
        error = HResultText("reading the first frame", hr);
        return false;
    }
    return true;
}

} // namespace

bool ImageHasDeepSamples(const std::wstring& path, bool& deep, std::string& error) {
    TComPtr<IWICImagingFactory> factory;
    TComPtr<IWICBitmapDecoder> decoder;
    TComPtr<IWICBitmapFrameDecode> frame;
    if (!OpenFrame(path, factory, decoder, frame, error)) return false;
    WICPixelFormatGUID format;
    HRESULT hr = frame->GetPixelFormat(&format);
    if (FAILED(hr)) {
        error = HResultText("reading the pixel format", hr);
        return false;
    }
    deep = IsEqualGUID(format, GUID_WICPixelFormat48bppRGB) ||
           IsEqualGUID(format, GUID_WICPixelFormat48bppBGR) ||
           IsEqualGUID(format, GUID_WICPixelFormat64bppRGBA) ||
           IsEqualGUID(format, GUID_WICPixelFormat64bppBGRA) ||
           IsEqualGUID(format, GUID_WICPixelFormat64bppPRGBA) ||
           IsEqualGUID(format, GUID_WICPixelFormat16bppGray) ||
           IsEqualGUID(format, GUID_WICPixelFormat64bppRGB);
    return true;
}

bool ReadImageFile16(const std::wstring& path, int planes, const TSampleAllocator& allocate,
                     std::string& error) {
    if (planes != 3 && planes != 4) {
        error = "3 or 4 planes";
        return false;
    }
    TComPtr<IWICImagingFactory> factory;
    TComPtr<IWICBitmapDecoder> decoder;
    TComPtr<IWICBitmapFrameDecode> frame;
    if (!OpenFrame(path, factory, decoder, frame, error)) return false;
    WICPixelFormatGUID format;
    HRESULT hr = frame->GetPixelFormat(&format);
    if (FAILED(hr)) {
        error = HResultText("reading the pixel format", hr);
        return false;
    }
    // Taken as they are where the layout is ours already; anything else converted to 64-bit RGBA.
    IWICBitmapSource* source = frame;
    TComPtr<IWICBitmapSource> converted;
    int n = 0;
    if (IsEqualGUID(format, GUID_WICPixelFormat48bppRGB)) {
        n = 3;
    } else if (IsEqualGUID(format, GUID_WICPixelFormat64bppRGBA)) {
        n = 4;
    } else {
        if (FAILED(hr = WICConvertBitmapSource(GUID_WICPixelFormat64bppRGBA, frame, &converted))) {
            error = HResultText("converting the pixels", hr);
            return false;
        }
        source = converted;
        n = 4;
    }
    UINT w = 0, h = 0;
    if (!UsableSize(source, 8, w, h, error)) return false;
    uint16_t* samples = allocate(int32_t(w), int32_t(h));
    if (!samples) {
        error = "no memory for the image";
        return false;
    }
    const UINT stride = w * UINT(n) * 2;
    const UINT band = BandRows(stride);
    std::vector<uint16_t> rows(size_t(w) * n * std::min(band, h));
    for (UINT y0 = 0; y0 < h; y0 += band) {
        const UINT count = std::min(band, h - y0);
        const WICRect rect = {0, INT(y0), INT(w), INT(count)};
        if (FAILED(hr = source->CopyPixels(&rect, stride, UINT(size_t(stride) * count),
                                           reinterpret_cast<BYTE*>(rows.data())))) {
            error = HResultText("copying the pixels", hr);
            return false;
        }
        uint16_t* d = samples + size_t(y0) * w * planes;
        const uint16_t* s = rows.data();
        for (size_t i = 0, total = size_t(w) * count; i < total; ++i, s += n, d += planes) {
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
            if (planes == 4) d[3] = n == 4 ? s[3] : 65535;
        }
    }
    return true;
}

namespace {

// Wine's PNG encoder stores 16-bit samples in the machine's byte order, where PNG wants the most
// significant byte first; its decoder reads them correctly. One pixel encoded and decoded again
// tells whether the samples must be turned round before the encoder gets them.
bool PngEncoderSwapsSamples(IWICImagingFactory* factory) {
    static const int answer = [factory] {
        const uint16_t probe[3] = {0x0102, 0x0304, 0x0506};
        TComPtr<IStream> stream;
        if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return 0;
        TComPtr<IWICBitmapEncoder> encoder;
        TComPtr<IWICBitmapFrameEncode> frame;
        TComPtr<IPropertyBag2> options;
        WICPixelFormatGUID format = GUID_WICPixelFormat48bppRGB;
        HRESULT hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
        if (SUCCEEDED(hr)) hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
        if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, &options);
        if (SUCCEEDED(hr)) hr = frame->Initialize(options);
        if (SUCCEEDED(hr)) hr = frame->SetSize(1, 1);
        if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
        if (SUCCEEDED(hr))
            hr = frame->WritePixels(1, 6, 6, reinterpret_cast<BYTE*>(const_cast<uint16_t*>(probe)));
        if (SUCCEEDED(hr)) hr = frame->Commit();
        if (SUCCEEDED(hr)) hr = encoder->Commit();
        LARGE_INTEGER zero{};
        if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        TComPtr<IWICBitmapDecoder> decoder;
        TComPtr<IWICBitmapFrameDecode> decoded;
        if (SUCCEEDED(hr))
            hr = factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
        if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &decoded);
        uint16_t back[3] = {};
        const WICRect rect = {0, 0, 1, 1};
        if (SUCCEEDED(hr)) hr = decoded->CopyPixels(&rect, 6, 6, reinterpret_cast<BYTE*>(back));
        return SUCCEEDED(hr) && back[0] == 0x0201 && back[1] == 0x0403 && back[2] == 0x0605 ? 1 : 0;
    }();
    return answer != 0;
}

} // namespace

bool WriteImageFile16(const std::wstring& path, const uint16_t* samples, int32_t width, int32_t height,
                      int planes, bool withAlpha, std::string& error) {
    GUID container;
    if (!ContainerFor(path, container, error)) return false;
    if (!IsEqualGUID(container, GUID_ContainerFormatPng) &&
        !IsEqualGUID(container, GUID_ContainerFormatTiff)) {
        error = "16-bit samples need a .png or .tif file";
        return false;
    }
    if (width <= 0 || height <= 0 || !samples || (planes != 3 && planes != 4)) {
        error = "no image to write";
        return false;
    }
    withAlpha = withAlpha && planes == 4;
    TComPtr<IWICImagingFactory> factory;
    if (!Factory(factory, error)) return false;
    const bool swap = IsEqualGUID(container, GUID_ContainerFormatPng) && PngEncoderSwapsSamples(factory);
    std::string encodeError, reason;
    bool writeFailed = false;
    const bool saved = SaveFileSafely(
        path,
        [&](TStream& out) {
            TStreamAdapter stream(out);
            TComPtr<IWICBitmapEncoder> encoder;
            HRESULT hr = factory->CreateEncoder(container, nullptr, &encoder);
            TComPtr<IWICBitmapFrameEncode> frame;
            TComPtr<IPropertyBag2> options;
            if (SUCCEEDED(hr)) hr = encoder->Initialize(&stream, WICBitmapEncoderNoCache);
            if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, &options);
            if (SUCCEEDED(hr)) hr = frame->Initialize(options);
            if (SUCCEEDED(hr)) hr = frame->SetSize(UINT(width), UINT(height));
            const WICPixelFormatGUID wanted =
                withAlpha ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat48bppRGB;
            WICPixelFormatGUID format = wanted;
            if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
            if (FAILED(hr)) {
                encodeError = HResultText("setting up the encoder", hr);
                return false;
            }
            if (!IsEqualGUID(format, wanted)) {
                encodeError = "the encoder does not keep 16-bit samples";
                return false;
            }
            const int n = withAlpha ? 4 : 3;
            const UINT stride = UINT(size_t(width) * n * 2);
            const UINT band = BandRows(stride);
            std::vector<uint16_t> buffer(size_t(width) * n * std::min<UINT>(band, UINT(height)));
            for (UINT y0 = 0; SUCCEEDED(hr) && y0 < UINT(height); y0 += band) {
                const UINT rows = std::min(band, UINT(height) - y0);
                for (UINT r = 0; r < rows; ++r) {
                    const uint16_t* s = samples + size_t(y0 + r) * width * planes;
                    uint16_t* d = buffer.data() + size_t(r) * width * n;
                    for (int32_t x = 0; x < width; ++x, s += planes, d += n)
                        for (int c = 0; c < n; ++c)
                            d[c] = swap ? uint16_t(s[c] << 8 | s[c] >> 8) : s[c];
                }
                hr = frame->WritePixels(rows, stride, UINT(size_t(stride) * rows),
                                        reinterpret_cast<BYTE*>(buffer.data()));
            }
            if (SUCCEEDED(hr)) hr = frame->Commit();
            if (SUCCEEDED(hr)) hr = encoder->Commit();
            if (FAILED(hr)) encodeError = HResultText("writing the image", hr);
            writeFailed = stream.Broken();
            return encodeError.empty() && !writeFailed;
        },
        reason);
    if (saved) return true;
    error = writeFailed || encodeError.empty() ? reason : encodeError;
    return false;
}

bool ImageFormatKnown(const std::wstring& path, std::string& error) {
    GUID container;
    return ContainerFor(path, container, error);
}

namespace {

// Encodes the pixels into `stream`; returns what failed, or nothing.
std::string Encode(IWICImagingFactory* factory, const GUID& container, TStreamAdapter& stream,
                   const uint8_t* pixels, int32_t width, int32_t height, int planes, bool withAlpha) {
    TComPtr<IWICBitmapEncoder> encoder;
    HRESULT hr = factory->CreateEncoder(container, nullptr, &encoder);
    TComPtr<IWICBitmapFrameEncode> frame;
    TComPtr<IPropertyBag2> options;
    if (SUCCEEDED(hr)) hr = encoder->Initialize(&stream, WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, &options);
    if (SUCCEEDED(hr)) hr = frame->Initialize(options);
    if (SUCCEEDED(hr)) hr = frame->SetSize(UINT(width), UINT(height));
    WICPixelFormatGUID format = withAlpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    if (FAILED(hr)) return HResultText("setting up the encoder", hr);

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
        size_t bytes = 0;
        if (!CheckedBytes(width, height, 4, bytes) || bytes > UINT32_MAX)
            return "the image is too large to encode";
        std::vector<uint8_t> bgra(bytes);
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
    if (FAILED(hr)) return HResultText("writing the image", hr);
    return {};
}

} // namespace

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
    std::string encodeError, reason;
    bool writeFailed = false;
    const bool saved = SaveFileSafely(
        path,
        [&](TStream& out) {
            TStreamAdapter stream(out);
            encodeError = Encode(factory, container, stream, pixels, width, height, planes, withAlpha);
            writeFailed = stream.Broken();
            return encodeError.empty() && !writeFailed;
        },
        reason);
    if (saved) return true;
    // A failed write also fails the encoder; then the save's reason ("disk full", ...) is the one.
    error = writeFailed || encodeError.empty() ? reason : encodeError;
    return false;
}

bool WriteImageFile(const std::wstring& path, const TRgbaImage& image, bool withAlpha, std::string& error) {
    if (image.rgba.size() != size_t(image.width) * image.height * 4) {
        error = "no image to write";
        return false;
    }
    return WriteImageFile(path, image.rgba.data(), image.width, image.height, 4, withAlpha, error);
}
