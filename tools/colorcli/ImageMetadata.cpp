// What travels with the pixels: PNG ancillary chunks read by our own bounded chunk walker, JPEG
// application segments, and their writers. Every length in the data is checked against what is
// there before it is used; a block that lies about its size is dropped, never a reason to fail.

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "ImageIO.h"

namespace {

uint32_t GetU32BE(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void PutU32BE(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// A zlib stream inflated to at most `limit` bytes; false when it is damaged or longer.
bool Inflate(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    out.clear();
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    uint8_t buf[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t got = sizeof buf - z.avail_out;
        if (out.size() + got > limit) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), buf, buf + got);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break; // stream ends early
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

std::vector<uint8_t> Deflate(std::span<const uint8_t> in) {
    uLongf size = compressBound(uLong(in.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, in.data(), uLong(in.size()), 9) != Z_OK)
        throw EImageError("PNG: compression failed");
    out.resize(size);
    return out;
}

// Inflated profiles and texts larger than this are not photographs' metadata.
constexpr size_t kMaxInflated = size_t(16) << 20;
// A chunk we read whole; and what all of them may add up to.
constexpr uint32_t kMaxPngMetaChunk = uint32_t(16) << 20;
constexpr uint64_t kMaxPngMetaTotal = uint64_t(64) << 20;

const char kXmpKeyword[] = "XML:com.adobe.xmp";

// keyword\0rest: false when there is no terminator within the 79 bytes a keyword may have.
bool SplitKeyword(std::span<const uint8_t> d, std::string& keyword, std::span<const uint8_t>& rest) {
    const size_t n = std::min<size_t>(d.size(), 80);
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(d.data(), 0, n));
    if (!end || end == d.data()) return false;
    keyword.assign(reinterpret_cast<const char*>(d.data()), size_t(end - d.data()));
    rest = d.subspan(size_t(end - d.data()) + 1);
    return true;
}

void ParsePngChunk(const char type[4], std::span<const uint8_t> d, TImageMetadata& meta) {
    std::string keyword;
    std::span<const uint8_t> rest;
    const std::string t(type, 4);
    if (t == "iCCP") {
        if (!SplitKeyword(d, keyword, rest) || rest.empty() || rest[0] != 0) return;
        std::vector<uint8_t> icc;
        if (Inflate(rest.subspan(1), kMaxInflated, icc)) meta.icc = std::move(icc);
    } else if (t == "eXIf") {
        meta.exif.assign(d.begin(), d.end());
    } else if (t == "pHYs") {
        if (d.size() != 9) return;
        const uint32_t x = GetU32BE(d.data()), y = GetU32BE(d.data() + 4);
        if (x == 0 || y == 0 || x > 0x7FFFFFFF || y > 0x7FFFFFFF) return;
        if (d[8] == 1) {
            meta.xResolution = x / 100.0, meta.yResolution = y / 100.0, meta.resolutionUnit = 2;
        } else if (d[8] == 0) {
            meta.xResolution = x, meta.yResolution = y, meta.resolutionUnit = 0;
        }
    } else if (t == "tEXt") {
        if (!SplitKeyword(d, keyword, rest)) return;
        meta.texts.push_back({keyword, std::string(rest.begin(), rest.end()), false});
    } else if (t == "zTXt") {
        if (!SplitKeyword(d, keyword, rest) || rest.empty() || rest[0] != 0) return;
        std::vector<uint8_t> text;
        if (Inflate(rest.subspan(1), kMaxInflated, text))
            meta.texts.push_back({keyword, std::string(text.begin(), text.end()), false});
    } else if (t == "iTXt") {
        if (!SplitKeyword(d, keyword, rest) || rest.size() < 2) return;
        const bool compressed = rest[0] != 0;
        if (compressed && rest[1] != 0) return;
        rest = rest.subspan(2);
        // Language tag and translated keyword, each up to a terminator.
        for (int i = 0; i < 2; ++i) {
            const uint8_t* end = static_cast<const uint8_t*>(std::memchr(rest.data(), 0, rest.size()));
            if (!end) return;
            rest = rest.subspan(size_t(end - rest.data()) + 1);
        }
        std::vector<uint8_t> text(rest.begin(), rest.end());
        if (compressed && !Inflate(rest, kMaxInflated, text)) return;
        if (keyword == kXmpKeyword)
            meta.xmp = std::move(text);
        else
            meta.texts.push_back({keyword, std::string(text.begin(), text.end()), true});
    }
}

void AppendPngChunk(std::vector<uint8_t>& out, const char type[4], std::span<const uint8_t> data) {
    PutU32BE(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32BE(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Keywords are 1..79 Latin-1 characters without a NUL; others cannot be written as PNG text.
bool PngKeywordOk(const std::string& k) {
    return !k.empty() && k.size() <= 79 && k.find('\0') == std::string::npos;
}

const uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
const char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/"; // with its NUL
const char kIccHeader[] = "ICC_PROFILE";                  // with its NUL
const char kPhotoshopHeader[] = "Photoshop 3.0";          // with its NUL

bool StartsWith(std::span<const uint8_t> d, const void* head, size_t n) {
    return d.size() >= n && std::memcmp(d.data(), head, n) == 0;
}

// The IPTC records (resource 0x0404) of Photoshop's image resources; nothing when they lie.
void IptcFromResources(std::span<const uint8_t> d, TImageMetadata& meta) {
    size_t p = 0;
    while (p + 12 <= d.size() && std::memcmp(d.data() + p, "8BIM", 4) == 0) {
        const uint16_t id = uint16_t(d[p + 4] << 8 | d[p + 5]);
        size_t q = p + 6;
        const size_t nameLen = d[q];
        q += (nameLen + 2) & ~size_t(1); // Pascal string padded to even
        if (q + 4 > d.size()) return;
        const uint32_t size = GetU32BE(d.data() + q);
        q += 4;
        if (size > d.size() - q) return;
        if (id == 0x0404) {
            meta.iptc.assign(d.begin() + std::ptrdiff_t(q), d.begin() + std::ptrdiff_t(q + size));
            return;
        }
        p = q + size + (size & 1);
    }
}

// The largest payload of one JPEG segment.
constexpr size_t kJpegSegmentMax = 65533;

} // namespace

void ReadPngMetadata(TStream& in, TImageMetadata& meta) {
    TImageMetadata found;
    const uint64_t size = in.Size();
    uint64_t pos = 8, total = 0;
    std::vector<uint8_t> data;
    while (pos + 12 <= size) {
        uint8_t head[8];
        in.Seek(pos);
        if (in.Read(head, 8) != 8) break;
        const uint32_t len = GetU32BE(head);
        const char* type = reinterpret_cast<const char*>(head + 4);
        if (len > 0x7FFFFFFF || pos + 12 + len > size) break; // lies about its size: no more chunks
        const bool wanted = !std::memcmp(type, "iCCP", 4) || !std::memcmp(type, "eXIf", 4) ||
                            !std::memcmp(type, "pHYs", 4) || !std::memcmp(type, "tEXt", 4) ||
                            !std::memcmp(type, "zTXt", 4) || !std::memcmp(type, "iTXt", 4);
        if (!std::memcmp(type, "IEND", 4)) break;
        if (wanted && len <= kMaxPngMetaChunk && total + len <= kMaxPngMetaTotal) {
            data.resize(size_t(len) + 4);
            if (in.Read(data.data(), data.size()) != data.size()) break;
            uLong crc = crc32(crc32(0, nullptr, 0), head + 4, 4);
            crc = crc32(crc, data.data(), uInt(len));
            if (uint32_t(crc) == GetU32BE(data.data() + len)) {
                total += len;
                char t[4];
                std::memcpy(t, type, 4);
                ParsePngChunk(t, std::span<const uint8_t>(data.data(), len), found);
            }
        }
        pos += 12 + uint64_t(len);
    }
    found.jpegHSampling = meta.jpegHSampling;
    found.jpegVSampling = meta.jpegVSampling;
    found.jpegQuality = meta.jpegQuality;
    meta = std::move(found);
}

std::vector<uint8_t> PngMetadataChunks(const TImageMetadata& meta) {
    std::vector<uint8_t> out;
    if (!meta.icc.empty()) {
        std::vector<uint8_t> d = {'I', 'C', 'C', ' ', 'P', 'r', 'o', 'f', 'i', 'l', 'e', 0, 0};
        const std::vector<uint8_t> z = Deflate(meta.icc);
        d.insert(d.end(), z.begin(), z.end());
        AppendPngChunk(out, "iCCP", d);
    }
    if (meta.xResolution > 0 && meta.yResolution > 0) {
        // Inch and centimetre become per metre; no unit stays an aspect ratio.
        const double f = meta.resolutionUnit == 1 ? 100 / 2.54 : meta.resolutionUnit == 2 ? 100 : 1;
        const double x = std::nearbyint(meta.xResolution * f), y = std::nearbyint(meta.yResolution * f);
        if (x >= 1 && y >= 1 && x <= 0x7FFFFFFF && y <= 0x7FFFFFFF) {
            std::vector<uint8_t> d;
            PutU32BE(d, uint32_t(x));
            PutU32BE(d, uint32_t(y));
            d.push_back(meta.resolutionUnit == 0 ? 0 : 1);
            AppendPngChunk(out, "pHYs", d);
        }
    }
    if (!meta.exif.empty()) AppendPngChunk(out, "eXIf", meta.exif);
    auto itxt = [&](const std::string& keyword, std::span<const uint8_t> text) {
        std::vector<uint8_t> d(keyword.begin(), keyword.end());
        d.insert(d.end(), {0, 0, 0, 0, 0});
        d.insert(d.end(), text.begin(), text.end());
        AppendPngChunk(out, "iTXt", d);
    };
    if (!meta.xmp.empty()) itxt(kXmpKeyword, meta.xmp);
    for (const TImageText& t : meta.texts) {
        if (!PngKeywordOk(t.keyword)) continue;
        if (t.utf8) {
            itxt(t.keyword, Bytes(t.text));
        } else {
            std::vector<uint8_t> d(t.keyword.begin(), t.keyword.end());
            d.push_back(0);
            d.insert(d.end(), t.text.begin(), t.text.end());
            AppendPngChunk(out, "tEXt", d);
        }
    }
    return out;
}

void MetadataFromJpegSegments(const std::vector<TJpegSegment>& segments, TImageMetadata& meta) {
    // ICC chunks by sequence number; out of order or incomplete ones are joined in file order.
    std::map<int, std::vector<uint8_t>> iccChunks;
    std::vector<uint8_t> iccInOrder;
    int iccCount = -1;
    bool iccConsistent = true;
    for (const TJpegSegment& s : segments) {
        const std::span<const uint8_t> d = s.data;
        if (s.marker == 0xE1 && StartsWith(d, kExifHeader, 6)) {
            if (meta.exif.empty()) meta.exif.assign(d.begin() + 6, d.end());
        } else if (s.marker == 0xE1 && StartsWith(d, kXmpHeader, sizeof kXmpHeader)) {
            if (meta.xmp.empty()) meta.xmp.assign(d.begin() + sizeof kXmpHeader, d.end());
        } else if (s.marker == 0xE2 && StartsWith(d, kIccHeader, sizeof kIccHeader) && d.size() >= 14) {
            const int seq = d[12], count = d[13];
            const std::span<const uint8_t> body = d.subspan(14);
            iccInOrder.insert(iccInOrder.end(), body.begin(), body.end());
            if (iccCount < 0) iccCount = count;
            if (count != iccCount || seq < 1 || seq > count || iccChunks.count(seq)) iccConsistent = false;
            iccChunks[seq].assign(body.begin(), body.end());
        } else if (s.marker == 0xED && StartsWith(d, kPhotoshopHeader, sizeof kPhotoshopHeader)) {
            if (meta.iptc.empty()) IptcFromResources(d.subspan(sizeof kPhotoshopHeader), meta);
        }
    }
    if (iccCount >= 0) {
        if (iccConsistent && int(iccChunks.size()) == iccCount) {
            meta.icc.clear();
            for (const auto& [seq, body] : iccChunks)
                meta.icc.insert(meta.icc.end(), body.begin(), body.end());
        } else {
            meta.icc = std::move(iccInOrder);
        }
    }
}

std::vector<TJpegSegment> JpegSegmentsFromMetadata(const TImageMetadata& meta,
                                                   std::vector<std::string>* dropped) {
    std::vector<TJpegSegment> out;
    if (!meta.exif.empty()) {
        if (meta.exif.size() + 6 <= kJpegSegmentMax) {
            TJpegSegment s{0xE1, std::vector<uint8_t>(kExifHeader, kExifHeader + 6)};
            s.data.insert(s.data.end(), meta.exif.begin(), meta.exif.end());
            out.push_back(std::move(s));
        } else if (dropped) {
            dropped->push_back("EXIF (larger than one JPEG segment)");
        }
    }
    if (!meta.xmp.empty()) {
        if (meta.xmp.size() + sizeof kXmpHeader <= kJpegSegmentMax) {
            TJpegSegment s{0xE1, std::vector<uint8_t>(kXmpHeader, kXmpHeader + sizeof kXmpHeader)};
            s.data.insert(s.data.end(), meta.xmp.begin(), meta.xmp.end());
            out.push_back(std::move(s));
        } else if (dropped) {
            dropped->push_back("XMP (larger than one JPEG segment)");
        }
    }
    if (!meta.icc.empty()) {
        constexpr size_t kBody = kJpegSegmentMax - 14;
        const size_t count = (meta.icc.size() + kBody - 1) / kBody;
        if (count <= 255) {
            for (size_t i = 0; i < count; ++i) {
                TJpegSegment s{0xE2, std::vector<uint8_t>(kIccHeader, kIccHeader + sizeof kIccHeader)};
                s.data.push_back(uint8_t(i + 1));
                s.data.push_back(uint8_t(count));
                const size_t from = i * kBody, to = std::min(meta.icc.size(), from + kBody);
                s.data.insert(s.data.end(), meta.icc.begin() + std::ptrdiff_t(from),
                              meta.icc.begin() + std::ptrdiff_t(to));
                out.push_back(std::move(s));
            }
        } else if (dropped) {
            dropped->push_back("ICC profile (larger than 255 JPEG segments)");
        }
    }
    if (!meta.iptc.empty()) {
        TJpegSegment s{0xED,
                       std::vector<uint8_t>(kPhotoshopHeader, kPhotoshopHeader + sizeof kPhotoshopHeader)};
        const uint8_t head[] = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0};
        s.data.insert(s.data.end(), head, head + sizeof head);
        PutU32BE(s.data, uint32_t(meta.iptc.size()));
        s.data.insert(s.data.end(), meta.iptc.begin(), meta.iptc.end());
        if (meta.iptc.size() & 1) s.data.push_back(0);
        if (s.data.size() <= kJpegSegmentMax)
            out.push_back(std::move(s));
        else if (dropped)
            dropped->push_back("IPTC (larger than one JPEG segment)");
    }
    return out;
}

namespace {

// The quantisation tables of the JPEG standard's example, which libjpeg scales by quality.
const uint16_t kStdLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                               14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                               18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                               49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const uint16_t kStdChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

uint32_t ScaledEntry(uint16_t base, int quality) {
    const long scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    return uint32_t(std::clamp<long>((long(base) * scale + 50) / 100, 1, 255));
}

} // namespace

int EstimateJpegQuality(const uint16_t* luma, const uint16_t* chroma) {
    if (!luma) return 0;
    // The quality whose scaled standard tables are nearest; the higher one on a tie, so that the
    // re-encoded file is never coarser than the one given.
    int best = 0;
    uint64_t bestDistance = UINT64_MAX;
    for (int q = 1; q <= 100; ++q) {
        uint64_t d = 0;
        for (int i = 0; i < 64; ++i) {
            d += uint64_t(std::abs(int(luma[i]) - int(ScaledEntry(kStdLuma[i], q))));
            if (chroma) d += uint64_t(std::abs(int(chroma[i]) - int(ScaledEntry(kStdChroma[i], q))));
        }
        if (d <= bestDistance) {
            bestDistance = d;
            best = q;
        }
    }
    return best;
}
