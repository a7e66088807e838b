// The band plumbing every format shares, the whole-image stand-ins, and the formats that stay
// whole (BMP, PPM).
#include "RowStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

class TWholeImageReader final : public TImageReader {
  public:
    TWholeImageReader(TStream& in, TWholeDecode decode) {
        try {
            decode(in, image_);
        } catch (const EStreamError& e) {
            throw EImageError(std::string("cannot read the data: ") + e.what());
        }
        TakeHeader();
    }
    explicit TWholeImageReader(TCliImage&& image) : image_(std::move(image)) { TakeHeader(); }
    bool ReadBand(TCliImage& band) override {
        if (given_) return false;
        given_ = true;
        band = std::move(image_);
        return true;
    }

  private:
    void TakeHeader() {
        header_.width = image_.width;
        header_.height = image_.height;
        header_.hasAlpha = image_.hasAlpha;
        header_.depth = image_.depth;
        header_.gray = image_.gray;
        header_.meta = std::move(image_.meta);
        image_.meta = {};
    }

    TCliImage image_;
    bool given_ = false;
};

class TWholeImageWriter final : public TImageWriter {
  public:
    TWholeImageWriter(TStream& out, const TImageHeader& header, const TEncodeOptions& options,
                      TWholeEncode encode)
        : out_(out), header_(header), options_(options), encode_(encode) {}
    void WriteBand(TCliImage& band) override {
        if (band.height <= 0 || done_ + band.height > header_.height || band.width != header_.width)
            throw EImageError("rows do not fit the image");
        const int32_t rows = band.height;
        if (done_ == 0 && rows == header_.height) {
            std::swap(image_, band); // one band is the whole image: no copy
        } else {
            if (done_ == 0) {
                // Reserved at once, filled band by band: pages are touched as rows arrive.
                const size_t w = size_t(header_.width), h = size_t(header_.height);
                ShapeBand(image_, header_, 0);
                image_.pixels.reserve(header_.depth == 16 ? 0 : size_t(image_.stride) * h);
                image_.alpha.reserve(header_.depth == 16 || !header_.hasAlpha ? 0 : w * h);
                image_.pixels16.reserve(header_.depth == 16 ? w * h * size_t(image_.Channels16()) : 0);
            }
            ShapeBand(image_, header_, done_ + rows);
            const bool deep = header_.depth == 16;
            for (int32_t y = 0; y < band.height; ++y) {
                if (deep) {
                    std::memcpy(image_.Row16(done_ + y), band.Row16(y),
                                size_t(band.width) * size_t(band.Channels16()) * 2);
                } else {
                    std::memcpy(image_.Row(done_ + y), band.Row(y), size_t(band.stride));
                    if (band.hasAlpha)
                        std::memcpy(image_.AlphaRow(done_ + y), band.AlphaRow(y), size_t(band.width));
                }
            }
        }
        done_ += rows;
    }
    void Finish() override {
        if (done_ != header_.height) throw EImageError("not every row was written");
        image_.depth = header_.depth;
        image_.gray = header_.gray;
        image_.hasAlpha = header_.hasAlpha;
        image_.meta = header_.meta; // the encoders read only pixels16 at 16 bits
        encode_(image_, out_, options_);
    }

  private:
    TStream& out_;
    TImageHeader header_;
    TEncodeOptions options_;
    TWholeEncode encode_;
    TCliImage image_;
    int32_t done_ = 0;
};

void WriteBytes(TStream& out, const std::vector<uint8_t>& bytes) {
    out.Write(bytes.data(), bytes.size());
}

} // namespace

int32_t BandRowsFor(int32_t width, int depth, bool alpha) {
    constexpr int64_t kBandBytes = int64_t(3) << 19;
    const int64_t rowBytes = std::max<int64_t>(1, int64_t(width) * (alpha ? 4 : 3) * (depth == 16 ? 2 : 1));
    const int64_t rows = std::clamp<int64_t>(kBandBytes / rowBytes / 16 * 16, 16, 1 << 16);
    return int32_t(rows);
}

void ShapeBand(TCliImage& band, const TImageHeader& header, int32_t rows, bool with8) {
    band.width = header.width;
    band.height = rows;
    band.stride = StrideFor(header.width);
    band.hasAlpha = header.hasAlpha;
    band.depth = header.depth;
    band.gray = header.gray;
    const size_t w = size_t(header.width), h = size_t(rows);
    const bool eight = header.depth != 16 || with8;
    band.pixels.resize(eight ? size_t(band.stride) * h : 0);
    band.alpha.resize(eight && header.hasAlpha ? w * h : 0);
    band.pixels16.resize(header.depth == 16 ? w * h * size_t(band.Channels16()) : 0);
}

std::unique_ptr<TImageReader> OpenWholeImageReader(TStream& in, TWholeDecode decode) {
    return std::make_unique<TWholeImageReader>(in, decode);
}

std::unique_ptr<TImageReader> OpenWholeImageReader(TCliImage&& image) {
    return std::make_unique<TWholeImageReader>(std::move(image));
}

std::unique_ptr<TImageWriter> OpenWholeImageWriter(TStream& out, const TImageHeader& header,
                                                   const TEncodeOptions& options, TWholeEncode encode) {
    return std::make_unique<TWholeImageWriter>(out, header, options, encode);
}

std::unique_ptr<TImageReader> OpenImageReader(TStream& in, int threads) {
    uint8_t magic[kFormatMagicBytes];
    in.Seek(0);
    const size_t got = in.Read(magic, sizeof magic);
    switch (DetectImageFormat(std::span<const uint8_t>(magic, got))) {
    case TImageFormat::Png:
        return OpenPngReader(in, threads);
    case TImageFormat::Jpeg:
        return OpenJpegReader(in, threads);
    case TImageFormat::Tiff:
        return OpenTiffReader(in, threads);
    case TImageFormat::Bmp:
    case TImageFormat::Ppm:
    case TImageFormat::Unknown:
        break;
    }
    // The rest decode whole, with DecodeImage's words for what is not an image.
    return OpenWholeImageReader(in, [](TStream& s, TCliImage& image) { DecodeImage(s, image); });
}

TImageFileInput OpenImageFileReader(const std::string& path, int threads) {
    TImageFileInput input;
    input.stream = OpenImageFile(path);
    uint8_t magic[kFormatMagicBytes];
    const size_t got = input.stream->Read(magic, sizeof magic);
    input.format = DetectImageFormat(std::span<const uint8_t>(magic, got));
    try {
        input.reader = OpenImageReader(*input.stream, threads);
    } catch (const EImageError& e) {
        throw EImageError(path + ": " + e.what());
    } catch (const EStreamError& e) {
        throw EImageError(path + ": cannot read the data: " + e.what());
    } catch (const std::bad_alloc&) {
        throw EImageError(path + ": not enough memory for the image");
    }
    return input;
}

std::unique_ptr<TImageWriter> OpenImageWriter(TStream& out, TImageFormat format, const TImageHeader& header,
                                              const TEncodeOptions& options) {
    switch (format) {
    case TImageFormat::Png:
        return OpenPngWriter(out, header, options);
    case TImageFormat::Jpeg:
        return OpenJpegWriter(out, header, options);
    case TImageFormat::Tiff:
        return OpenTiffWriter(out, header, options);
    case TImageFormat::Bmp:
        return OpenWholeImageWriter(out, header, options,
                                    [](const TCliImage& image, TStream& s, const TEncodeOptions&) {
                                        WriteBytes(s, EncodeBmp(image));
                                    });
    case TImageFormat::Ppm:
        return OpenWholeImageWriter(out, header, options,
                                    [](const TCliImage& image, TStream& s, const TEncodeOptions&) {
                                        WriteBytes(s, EncodePpm(image));
                                    });
    case TImageFormat::Unknown:
        break;
    }
    throw EImageError("unknown image format");
}
