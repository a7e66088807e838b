#include "HintFile.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <vector>

namespace {

bool ReadCount(std::span<const uint8_t> bytes, size_t& pos, uint32_t& count) {
    if (bytes.size() - pos < 4) return false;
    count = uint32_t(bytes[pos]) | uint32_t(bytes[pos + 1]) << 8 | uint32_t(bytes[pos + 2]) << 16 |
            uint32_t(bytes[pos + 3]) << 24;
    pos += 4;
    return true;
}

// One UTF-8 sequence at `p`: its length, or 0 when it is not a valid one.
size_t Utf8Sequence(std::string_view s, size_t p) {
    const auto b = uint8_t(s[p]);
    size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
    if (b >= 0xF5 || n == 0 || s.size() - p < n) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((uint8_t(s[p + i]) & 0xC0) != 0x80) return 0;
    const auto c1 = uint8_t(s[p + 1]);
    // Overlong forms, surrogates and values past U+10FFFF.
    if ((b == 0xE0 && c1 < 0xA0) || (b == 0xED && c1 >= 0xA0) || (b == 0xF0 && c1 < 0x90) ||
        (b == 0xF4 && c1 >= 0x90))
        return 0;
    return n;
}

bool IsUtf8WithSequences(std::string_view s) {
    bool any = false;
    for (size_t p = 0; p < s.size();) {
        if (uint8_t(s[p]) < 0x80) {
            ++p;
            continue;
        }
        const size_t n = Utf8Sequence(s, p);
        if (n == 0) return false;
        any = true;
        p += n;
    }
    return any;
}

} // namespace

bool ParseHintFile(std::span<const uint8_t> bytes, THintTexts& texts, std::string& error) {
    static const char* const kNames[] = {"caption", "text", "picture label", "picture path"};
    THintTexts read;
    std::string* fields[] = {&read.caption, &read.body, &read.pictureLabel, &read.imagePath};
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t count = 0;
        if (!ReadCount(bytes, pos, count)) {
            error = std::string("The file ends before the length of the ") + kNames[i] + ".";
            return false;
        }
        if (count > bytes.size() - pos) {
            error = std::string("The ") + kNames[i] + " is longer than the rest of the file.";
            return false;
        }
        fields[i]->assign(reinterpret_cast<const char*>(bytes.data() + pos), count);
        pos += count;
    }
    if (pos != bytes.size()) {
        error = "The file holds more than its four texts.";
        return false;
    }
    texts = std::move(read);
    return true;
}

unsigned ChooseCodePage(std::string_view text, unsigned systemCodePage) {
    if (IsUtf8WithSequences(text)) return kCodePageUtf8;
    size_t latin = 0, cyrillic = 0;
    for (char ch : text) {
        const auto b = uint8_t(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) ++latin;
        // А..я, Ё and ё of Windows-1251.
        else if (b >= 0xC0 || b == 0xA8 || b == 0xB8)
            ++cyrillic;
    }
    return cyrillic > latin ? kCodePageCyrillic : systemCodePage;
}

std::wstring HintFileArgument(std::wstring_view line) {
    size_t p = 0;
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    while (p < line.size() && blank(line[p]))
        ++p;
    // The program.
    if (p < line.size() && line[p] == L'"') {
        const size_t close = line.find(L'"', p + 1);
        p = close == std::wstring_view::npos ? line.size() : close + 1;
    } else {
        while (p < line.size() && !blank(line[p]))
            ++p;
    }
    std::wstring_view rest = line.substr(p);
    while (!rest.empty() && blank(rest.front()))
        rest.remove_prefix(1);
    while (!rest.empty() && (blank(rest.back()) || rest.back() == L'\r' || rest.back() == L'\n'))
        rest.remove_suffix(1);
    if (rest.size() >= 2 && rest.front() == L'"' && rest.back() == L'"')
        rest = rest.substr(1, rest.size() - 2);
    return std::wstring(rest);
}

bool HintPictureBytes(int64_t width, int64_t height, size_t& bytes, std::string& reason) {
    if (width <= 0 || height <= 0) {
        reason = "the picture has no size";
        return false;
    }
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    // Each side is at most 2^31, so the product of the sides cannot wrap in 64 bits.
    if (width > INT32_MAX || height > INT32_MAX ||
        uint64_t(width) * uint64_t(height) > kMaxHintPicturePixels) {
        reason = "the picture is too large to show (" + size + "; at most " +
                 std::to_string(kMaxHintPicturePixels) + " pixels)";
        return false;
    }
    const uint64_t n = uint64_t(width) * uint64_t(height) * 3;
    if (n > std::numeric_limits<size_t>::max()) {
        reason = "the picture is too large for this program's memory (" + size + ")";
        return false;
    }
    bytes = size_t(n);
    return true;
}

TFitSize FitInto(int imageWidth, int imageHeight, int boxWidth, int boxHeight) {
    if (imageWidth <= 0 || imageHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) return {};
    if (imageWidth <= boxWidth && imageHeight <= boxHeight) return {imageWidth, imageHeight};
    // The tighter side decides; compared in 64 bits: w / h against bw / bh.
    if (int64_t(imageWidth) * boxHeight >= int64_t(imageHeight) * boxWidth) {
        const int64_t h = (int64_t(imageHeight) * boxWidth + imageWidth / 2) / imageWidth;
        return {boxWidth, int(std::clamp<int64_t>(h, 1, boxHeight))};
    }
    const int64_t w = (int64_t(imageWidth) * boxHeight + imageHeight / 2) / imageHeight;
    return {int(std::clamp<int64_t>(w, 1, boxWidth)), boxHeight};
}

void ShrinkBgr(const uint8_t* src, int srcWidth, int srcHeight, size_t srcStride, uint8_t* dst, int width,
               int height) {
    const size_t dstStride = BgrStride(width);
    // Column spans once; each target pixel averages the block of source pixels it covers.
    std::vector<int> x0(size_t(width) + 1);
    for (int x = 0; x <= width; ++x)
        x0[size_t(x)] = int(int64_t(x) * srcWidth / width);
    std::vector<uint64_t> sum(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        const int ya = int(int64_t(y) * srcHeight / height);
        const int yb = std::max(ya + 1, int(int64_t(y + 1) * srcHeight / height));
        std::fill(sum.begin(), sum.end(), 0);
        for (int sy = ya; sy < yb; ++sy) {
            const uint8_t* row = src + size_t(sy) * srcStride;
            for (int x = 0; x < width; ++x) {
                const int xb = std::max(x0[size_t(x)] + 1, x0[size_t(x) + 1]);
                for (int sx = x0[size_t(x)]; sx < xb; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[size_t(x) * 3 + size_t(c)] += row[size_t(sx) * 3 + size_t(c)];
            }
        }
        uint8_t* out = dst + size_t(y) * dstStride;
        for (int x = 0; x < width; ++x) {
            const int xb = std::max(x0[size_t(x)] + 1, x0[size_t(x) + 1]);
            const uint64_t n = uint64_t(xb - x0[size_t(x)]) * uint64_t(yb - ya);
            for (int c = 0; c < 3; ++c)
                out[size_t(x) * 3 + size_t(c)] = uint8_t((sum[size_t(x) * 3 + size_t(c)] + n / 2) / n);
        }
        std::fill(out + size_t(width) * 3, out + dstStride, 0);
    }
}

namespace {

wchar_t AsciiLower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c;
}

bool SameText(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

} // namespace

bool IsHandOverFile(std::wstring_view path, std::wstring_view tempFolder) {
    while (!tempFolder.empty() && IsSeparator(tempFolder.back()))
        tempFolder.remove_suffix(1);
    const size_t cut = path.find_last_of(L"\\/");
    if (tempFolder.empty() || cut == std::wstring_view::npos) return false;
    const std::wstring_view folder = path.substr(0, cut), name = path.substr(cut + 1);
    return SameText(folder, tempFolder) && name.size() > 7 && SameText(name.substr(0, 3), L"~qz") &&
           SameText(name.substr(name.size() - 4), L".tmp");
}
