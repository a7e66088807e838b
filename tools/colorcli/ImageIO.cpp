#include "ImageIO.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <memory>

#include "CliFiles.h"
#include "engine/Stream.h"

TImageFormat DetectImageFormat(std::span<const uint8_t> b) {
    auto starts = [&](std::initializer_list<uint8_t> magic) {
        return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin());
    };
    if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return TImageFormat::Png;
    if (starts({0xFF, 0xD8, 0xFF})) return TImageFormat::Jpeg;
    if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42}) || starts({'I', 'I', 43, 0}) ||
        starts({'M', 'M', 0, 43}))
        return TImageFormat::Tiff;
    if (starts({'B', 'M'})) return TImageFormat::Bmp;
    if (starts({'P', '6'})) return TImageFormat::Ppm;
    return TImageFormat::Unknown;
}

TImageFormat FormatFromExtension(const std::string& path) {
    std::string ext = CliPathText(CliPath(path).extension());
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".png") return TImageFormat::Png;
    if (ext == ".jpg" || ext == ".jpeg") return TImageFormat::Jpeg;
    if (ext == ".tif" || ext == ".tiff") return TImageFormat::Tiff;
    if (ext == ".bmp") return TImageFormat::Bmp;
    if (ext == ".ppm" || ext == ".pnm") return TImageFormat::Ppm;
    return TImageFormat::Unknown;
}

const char* ImageFormatName(TImageFormat format) {
    switch (format) {
    case TImageFormat::Png:
        return "PNG";
    case TImageFormat::Jpeg:
        return "JPEG";
    case TImageFormat::Tiff:
        return "TIFF";
    case TImageFormat::Bmp:
        return "BMP";
    case TImageFormat::Ppm:
        return "PPM";
    case TImageFormat::Unknown:
        break;
    }
    return "unknown";
}

bool FormatHolds16(TImageFormat format) {
    return format == TImageFormat::Png || format == TImageFormat::Tiff;
}

std::vector<std::string> MetadataNotHeld(const TImageMetadata& meta, TImageFormat format) {
    const bool png = format == TImageFormat::Png, jpeg = format == TImageFormat::Jpeg,
               tiff = format == TImageFormat::Tiff, rich = png || jpeg || tiff;
    std::vector<std::string> out;
    if (!meta.icc.empty() && !rich) out.push_back("ICC profile");
    if (!meta.exif.empty() && !rich) out.push_back("EXIF");
    if (!meta.xmp.empty() && !rich) out.push_back("XMP");
    if (!meta.iptc.empty() && !(jpeg || tiff)) out.push_back("IPTC");
    if (!meta.texts.empty() && !png) out.push_back("PNG text");
    if (meta.xResolution > 0 && !rich) out.push_back("resolution");
    if (meta.tiffExifNotRead) out.push_back("EXIF directory of the TIFF input (it does not read soundly)");
    return out;
}

void DecodeImage(TStream& in, TCliImage& image) {
    uint8_t magic[kFormatMagicBytes];
    in.Seek(0);
    const size_t got = in.Read(magic, sizeof magic);
    const std::span<const uint8_t> head(magic, got);
    try {
        switch (DetectImageFormat(head)) {
        case TImageFormat::Png:
            return DecodePng(in, image);
        case TImageFormat::Jpeg:
            return DecodeJpeg(in, image);
        case TImageFormat::Tiff:
            return DecodeTiff(in, image);
        case TImageFormat::Bmp:
            return DecodeBmp(in, image);
        case TImageFormat::Ppm:
            return DecodePpm(in, image);
        case TImageFormat::Unknown:
            break;
        }
    } catch (const EStreamError& e) {
        throw EImageError(std::string("cannot read the data: ") + e.what());
    }
    if (got >= 2 && magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '7')
        throw EImageError("only binary RGB PPM (P6) is supported");
    throw EImageError("not a PNG, JPEG, TIFF, BMP or PPM image");
}

void DecodeImage(std::span<const uint8_t> bytes, TCliImage& image) {
    TSpanStream in(bytes);
    DecodeImage(in, image);
}

std::vector<uint8_t> EncodeImage(const TCliImage& image, TImageFormat format, const TEncodeOptions& options) {
    switch (format) {
    case TImageFormat::Png:
        return EncodePng(image, options.png, options.threads);
    case TImageFormat::Jpeg:
        return EncodeJpeg(image, JpegQualityFor(image, options), options.dropped);
    case TImageFormat::Tiff:
        return EncodeTiff(image, options);
    case TImageFormat::Bmp:
        return EncodeBmp(image);
    case TImageFormat::Ppm:
        return EncodePpm(image);
    case TImageFormat::Unknown:
        break;
    }
    throw EImageError("unknown image format");
}

std::unique_ptr<TFileStream> OpenImageFile(const std::string& path) {
    std::error_code ec;
    // A directory or a device would report a size that means nothing.
    const std::filesystem::path where = CliPath(path);
    if (std::filesystem::exists(where, ec) && !std::filesystem::is_regular_file(where, ec))
        throw EImageError("cannot read " + path + ": not a regular file");
    try {
        return OpenCliFile(path);
    } catch (const std::exception&) {
        throw EImageError("cannot read " + path);
    }
}

void LoadImageFile(const std::string& path, TCliImage& image, TImageFormat* format) {
    const std::unique_ptr<TFileStream> in = OpenImageFile(path);
    if (format) {
        uint8_t magic[kFormatMagicBytes];
        const size_t got = in->Read(magic, sizeof magic);
        *format = DetectImageFormat(std::span<const uint8_t>(magic, got));
    }
    try {
        DecodeImage(*in, image);
    } catch (const EImageError& e) {
        throw EImageError(path + ": " + e.what());
    } catch (const std::bad_alloc&) {
        throw EImageError(path + ": not enough memory for the image");
    }
}

void SaveImageFile(const std::string& path, const TCliImage& image, TImageFormat format, bool* alphaDropped,
                   const TEncodeOptions& options) {
    if (alphaDropped)
        *alphaDropped = image.hasAlpha && (format == TImageFormat::Jpeg || format == TImageFormat::Ppm);
    std::string reason;
    bool saved;
    if (format == TImageFormat::Tiff) {
        std::exception_ptr encodeError;
        saved = SaveCliFile(
            path,
            [&](TStream& s) {
                try {
                    WriteTiff(image, s, options);
                } catch (const EImageError&) {
                    encodeError = std::current_exception();
                    return false;
                }
                return true;
            },
            reason);
        if (encodeError) std::rethrow_exception(encodeError);
    } else if (format == TImageFormat::Png) {
        // Straight into the file as the pieces are compressed: no second copy, and the writing
        // overlaps the compressing. An encoding error is told apart from a failed save.
        std::exception_ptr encodeError;
        saved = SaveCliFile(
            path,
            [&](TStream& s) {
                try {
                    WritePng(image, PngSettingsFor(options.png), options.threads,
                             [&s](const uint8_t* data, size_t n) { s.Write(data, n); });
                } catch (const EImageError&) {
                    encodeError = std::current_exception();
                    return false;
                }
                return true;
            },
            reason);
        if (encodeError) std::rethrow_exception(encodeError);
    } else {
        const std::vector<uint8_t> bytes = EncodeImage(image, format, options);
        saved = SaveCliFile(
            path,
            [&](TStream& s) {
                s.Write(bytes.data(), bytes.size());
                return true;
            },
            reason);
    }
    if (!saved) throw EImageError("cannot write " + path + ": " + reason);
}
