#pragma once
// The hand-over file the workspace writes for the hint program, and the decisions of the hint
// window that need no window: which code page the texts are in, where the file's path is on the
// command line, and how the picture fits its box. Portable, so that they are tested natively.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The four texts, as the workspace's bytes (the language file's code page).
struct THintTexts {
    std::string caption;
    std::string body;         // lines separated by line feeds
    std::string pictureLabel; // the words under the picture ("Example image")
    std::string imagePath;
};

// Larger files are not ours: four message texts and a path.
inline constexpr uint64_t kMaxHintFileBytes = 1 << 20;

// Reads the four strings (u32 byte count and bytes each) and nothing past the data. False with a
// reason when the data ends early, a count runs past it, or bytes follow the fourth string.
bool ParseHintFile(std::span<const uint8_t> bytes, THintTexts& texts, std::string& error);

inline constexpr unsigned kCodePageCyrillic = 1251;
inline constexpr unsigned kCodePageUtf8 = 65001;

// The code page to read the texts in. The file does not say: valid UTF-8 with non-ASCII sequences
// is UTF-8; text whose letters are mostly bytes of the Cyrillic range of Windows-1251 is 1251 (the
// Russian language file); anything else is in the system's code page, as the workspace's own
// single-byte texts are.
unsigned ChooseCodePage(std::string_view text, unsigned systemCodePage);

// The hand-over file's path on the command line "<program> <file>": the program part may be
// quoted or not (the workspace gives its short form, without quotes); the file is the rest, with
// surrounding blanks and one pair of quotes taken off, so that a temporary folder with blanks in
// it still works. Empty when there is no file.
std::wstring HintFileArgument(std::wstring_view commandLine);

// Whether `path` is a hand-over file the workspace made for us: named "~qz....tmp" directly in
// the temporary folder `tempFolder`. The workspace neither waits for us nor deletes it, so once
// read it is ours to remove; any other file given to us is the user's and stays.
bool IsHandOverFile(std::wstring_view path, std::wstring_view tempFolder);

struct TFitSize {
    int width = 0, height = 0;
};
// The picture's size in a box: shrunk to fit with its aspect kept, never enlarged, at least one
// pixel a side. 0 x 0 for an empty picture or box.
TFitSize FitInto(int imageWidth, int imageHeight, int boxWidth, int boxHeight);

// Shrinks 24-bit rows (stride bytes each) to width x height (at most the source's size) by
// averaging the source pixels that each target pixel covers; the target rows are padded to 4
// bytes, as device-independent bitmaps are.
void ShrinkBgr(const uint8_t* src, int srcWidth, int srcHeight, size_t srcStride, uint8_t* dst, int width,
               int height);
// The largest picture the window reads: it holds the whole picture before shrinking it, in a
// 32-bit process. 64 Mi pixels are 192 MiB of pixels.
inline constexpr uint64_t kMaxHintPicturePixels = uint64_t(1) << 26;
// The bytes of the picture's rows of 3 bytes a pixel, or false with a reason, checked before anything
// is allocated: a side that is not positive, more than kMaxHintPicturePixels, or a size that does
// not fit in size_t.
bool HintPictureBytes(int64_t width, int64_t height, size_t& bytes, std::string& reason);

inline size_t BgrStride(int width) {
    return (size_t(width) * 3 + 3) & ~size_t(3);
}
