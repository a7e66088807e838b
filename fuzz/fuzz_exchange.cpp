// The exchange readers over arbitrary bytes: the header parser, the workspace's image reader and
// the module's read-back into a host buffer of exactly rowBytes*height bytes.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "exchange/ExchangeFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so a read one byte past the view is caught.
    std::vector<uint8_t> view(data, data + size);

    TExchangeHeader header;
    const uint8_t* rows = nullptr;
    if (ParseExchange(view, header, rows) == TExchangeStatus::Ok) {
        // The parser promises that the last row's pixels lie inside the view.
        if (header.Width > 0 && header.Height > 0) {
            const uint8_t* last =
                rows + size_t(header.Height - 1) * size_t(header.RowBytes) +
                size_t(header.Width) * size_t(header.Planes) * size_t(ExchangeSampleBytes(header.Mode)) - 1;
            volatile uint8_t probe = *last;
            (void)probe;
        }
    }

    TBgrImage image;
    TBgr16Image deep;
    try {
        (void)LoadExchangeImage(view, image);
        (void)LoadExchangeImage(view, image, &deep); // 16-bit documents too
    } catch (const std::bad_alloc&) {
    }

    // Host buffers shaped after the file's own header, so the copy itself is reached; the host's
    // plane count and stride vary with the last byte.
    TExchangeHeader h;
    if (ReadExchangeHeader(view, h) != TExchangeStatus::Ok || h.Width < 0 || h.Height < 0) return 0;
    const uint8_t knob = size ? data[size - 1] : 0;
    const int32_t planes = (knob & 1) ? h.Planes : 3 + ((knob >> 1) & 1);
    if (planes < 1 || planes > 8) return 0;
    const int64_t rowBytes = int64_t(h.Width) * planes * ExchangeSampleBytes(h.Mode) + ((knob >> 2) & 7);
    if (rowBytes > INT32_MAX || rowBytes * h.Height > (int64_t(1) << 20)) return 0;
    std::vector<uint8_t> out(size_t(rowBytes * h.Height), 0x5A);
    THostBuffer host{out.data(), int32_t(rowBytes), h.Width, h.Height, planes, h.Mode};
    (void)CopyExchangeToHost(view, host);
    return 0;
}
