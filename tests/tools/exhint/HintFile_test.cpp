// The hint program's hand-over file and its window decisions, natively (under the sanitizers: a
// read past the file's bytes fails the test).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "HintFile.h"

namespace {

std::vector<uint8_t> Strings(std::initializer_list<std::string> texts) {
    std::vector<uint8_t> out;
    for (const std::string& t : texts) {
        const auto n = uint32_t(t.size());
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(n >> (8 * i)));
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

// The bytes in a block of exactly their size, so that reading one byte more is caught.
bool Parse(const std::vector<uint8_t>& bytes, THintTexts& texts, std::string& error) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    return ParseHintFile(std::span<const uint8_t>(exact.get(), bytes.size()), texts, error);
}

TEST(HintFile, ReadsTheFourTextsAsTheyAre) {
    THintTexts t;
    std::string error;
    ASSERT_TRUE(
        Parse(Strings({"Caption", "Line 1\nLine 2", "", "C:\\Program Files\\Color\\coffee.bmp"}), t, error));
    EXPECT_EQ(t.caption, "Caption");
    EXPECT_EQ(t.body, "Line 1\nLine 2");
    EXPECT_EQ(t.pictureLabel, "");
    EXPECT_EQ(t.imagePath, "C:\\Program Files\\Color\\coffee.bmp");
    // Bytes of any code page pass unchanged, zero bytes included.
    const std::string raw("\xC4\xEB\xFF\x00z", 5);
    ASSERT_TRUE(Parse(Strings({raw, "b", "c", "d"}), t, error));
    EXPECT_EQ(t.caption, raw);
}

TEST(HintFile, BadFilesAreRefusedAndLeaveTheTextsAlone) {
    const auto good = Strings({"Caption", "Text", "Close", "pic.bmp"});
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    auto withCount = [&](size_t at, uint32_t n) {
        auto b = good;
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(n >> (8 * i));
        return b;
    };
    auto longer = good;
    longer.push_back(0);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "before the length of the caption"},
        {"count cut", cut(3), "before the length of the caption"},
        {"caption cut", cut(4 + 3), "caption is longer"},
        {"no second count", cut(4 + 7), "before the length of the text"},
        {"text cut", cut(4 + 7 + 4 + 2), "text is longer"},
        {"no fourth string", cut(good.size() - 4 - 7), "picture path"},
        {"path cut by one", cut(good.size() - 1), "picture path is longer"},
        {"huge count", withCount(0, 0xFFFFFFFFu), "caption is longer"},
        {"last count one past", withCount(good.size() - 4 - 7, 7 + 1), "picture path is longer"},
        {"trailing byte", longer, "more than its four texts"},
    };
    for (const auto& c : cases) {
        THintTexts t;
        t.caption = "untouched";
        std::string error;
        EXPECT_FALSE(Parse(c.bytes, t, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(t.caption, "untouched") << c.name;
    }
}

TEST(HintFile, CodePageFollowsTheTextsLetters) {
    constexpr unsigned kWestern = 1252;
    const struct {
        const char* name;
        std::string text;
        unsigned system, expected;
    } cases[] = {
        {"English", "This example needs its own image\ncoffee.bmp", kWestern, kWestern},
        // "Для этого примера нужно своё изображение" with a Latin file name, Windows-1251.
        {"Russian",
         "\xC4\xEB\xFF \xFD\xF2\xEE\xE3\xEE \xEF\xF0\xE8\xEC\xE5\xF0\xE0 \xED\xF3\xE6\xED\xEE "
         "\xF1\xE2\xEE\xB8 \xE8\xE7\xEE\xE1\xF0\xE0\xE6\xE5\xED\xE8\xE5 coffee.bmp Chromira Plugin",
         kWestern, kCodePageCyrillic},
        // German in Windows-1252: the accented letters are in the same byte range, but few.
        {"German",
         "\xD6"
         "ffnen Sie das Bild in Ihrem Programm, w\xE4hlen Sie alles",
         kWestern, kWestern},
        // The same Russian words in UTF-8.
        {"UTF-8", "\xD0\x94\xD0\xBB\xD1\x8F \xD1\x8D\xD1\x82\xD0\xBE\xD0\xB3\xD0\xBE", kWestern,
         kCodePageUtf8},
        // A lone lead byte is not UTF-8; one high letter among Latin ones keeps the system's page.
        {"broken UTF-8", "caf\xC3 au lait", kWestern, kWestern},
        {"Greek system", "plain text", 1253, 1253},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseCodePage(c.text, c.system), c.expected) << c.name;
}

TEST(HintFile, FileArgumentIsTheRestOfTheCommandLine) {
    const struct {
        const wchar_t* line;
        const wchar_t* expected;
    } cases[] = {
        {LR"(C:\PROGRA~1\CHROMI~1\ExHint.exe C:\Temp\~qz12.tmp)", LR"(C:\Temp\~qz12.tmp)"},
        // A temporary folder with blanks, unquoted as the workspace writes it.
        {LR"(C:\PROGRA~1\ExHint.exe C:\Documents and Settings\Temp\~qz1.tmp)",
         LR"(C:\Documents and Settings\Temp\~qz1.tmp)"},
        {LR"("C:\Program Files\ExHint.exe" "C:\My Temp\~qz1.tmp")", LR"(C:\My Temp\~qz1.tmp)"},
        {LR"(  ExHint.exe   hint.tmp  )", L"hint.tmp"},
        {LR"(C:\PROGRA~1\ExHint.exe)", L""},
        {LR"("C:\Program Files\ExHint.exe"   )", L""},
        {LR"("unclosed quote hint.tmp)", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HintFileArgument(c.line), c.expected) << c.line;
}

// Only the workspace's own hand-over file is removed after reading; a file the user gave stays.
TEST(HintFile, OnlyTheWorkspacesHandOverFileIsOursToRemove) {
    const std::wstring_view temp = LR"(C:\Users\Ann\AppData\Local\Temp\)";
    const struct {
        const wchar_t* path;
        bool ours;
    } cases[] = {
        {LR"(C:\Users\Ann\AppData\Local\Temp\~qz12.tmp)", true},
        {LR"(c:\users\ann\appdata\local\temp\~QZ3A.TMP)", true},
        {LR"(C:\Users\Ann\AppData\Local\Temp\sub\~qz12.tmp)", false}, // not the folder itself
        {LR"(C:\Users\Ann\AppData\Local\Temp\notes.tmp)", false},     // not our prefix
        {LR"(C:\Users\Ann\AppData\Local\Temp\~qz12.txt)", false},     // not a temporary file
        {LR"(C:\Users\Ann\AppData\Local\Temp\~qz.tmp)", false},       // no number
        {LR"(D:\Work\~qz12.tmp)", false},
        {L"~qz12.tmp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsHandOverFile(c.path, temp), c.ours) << c.path;
    EXPECT_TRUE(IsHandOverFile(LR"(C:\Temp\~qz1.tmp)", LR"(C:\Temp)"));
    EXPECT_FALSE(IsHandOverFile(LR"(\~qz1.tmp)", L""));
}

TEST(HintFile, PictureShrinksToItsBoxKeepingItsShape) {
    const struct {
        int w, h, bw, bh, ew, eh;
    } cases[] = {
        {300, 200, 520, 360, 300, 200},   // fits: never enlarged
        {1040, 360, 520, 360, 520, 180},  // the width decides
        {400, 720, 520, 360, 200, 360},   // the height decides
        {1000, 1000, 520, 360, 360, 360}, // square into a wide box
        {100000, 1, 520, 360, 520, 1},    // a sliver keeps one pixel
        {0, 10, 520, 360, 0, 0},          {10, 10, 0, 360, 0, 0},
    };
    for (const auto& c : cases) {
        const TFitSize f = FitInto(c.w, c.h, c.bw, c.bh);
        EXPECT_EQ(f.width, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(f.height, c.eh) << c.w << "x" << c.h;
    }
}

TEST(HintFile, ShrinkingAveragesTheCoveredPixels) {
    // 4 x 2, stride 16 (padded): left half black and white rows, right half a flat colour.
    const size_t stride = 16;
    std::vector<uint8_t> src(stride * 2, 0xEE);
    const uint8_t px[2][4][3] = {{{0, 0, 0}, {255, 255, 255}, {10, 20, 30}, {10, 20, 30}},
                                 {{255, 255, 255}, {0, 0, 0}, {10, 20, 30}, {10, 20, 31}}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(&src[size_t(y) * stride + size_t(x) * 3], px[y][x], 3);
    std::vector<uint8_t> dst(BgrStride(2), 0x77);
    ShrinkBgr(src.data(), 4, 2, stride, dst.data(), 2, 1);
    const std::vector<uint8_t> expected = {128, 128, 128, 10, 20, 30, 0, 0}; // 127.5 and 30.25 rounded, pad 0
    EXPECT_EQ(dst, expected);
    // The same size copies the pixels.
    std::vector<uint8_t> same(BgrStride(4) * 2);
    ShrinkBgr(src.data(), 4, 2, stride, same.data(), 4, 2);
    EXPECT_EQ(0, std::memcmp(same.data(), src.data(), 12));
    EXPECT_EQ(0, std::memcmp(same.data() + BgrStride(4), src.data() + stride, 12));
}

} // namespace

TEST(HintFile, PictureSizeIsCheckedBeforeAnythingIsAllocated) {
    const struct {
        int64_t w, h;
        bool ok;
        const char* says;
    } cases[] = {
        {1, 1, true, ""},
        {8192, 8192, true, ""}, // exactly the limit
        {8192, 8193, false, "too large to show (8192 x 8193 pixels"},
        {65535, 21846, false, "too large"}, // w * h * 3 wraps to 65,534 in 32 bits
        {30000, 30000, false, "too large"},
        {65535, 65535, false, "too large"},
        {int64_t(1) << 31, 1, false, "too large"},
        {0, 10, false, "no size"},
        {10, -1, false, "no size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        size_t bytes = 7;
        std::string reason;
        EXPECT_EQ(HintPictureBytes(c.w, c.h, bytes, reason), c.ok);
        if (c.ok) {
            EXPECT_EQ(bytes, size_t(c.w) * size_t(c.h) * 3);
        } else {
            EXPECT_EQ(bytes, 7u) << "nothing sized for a refused picture";
            EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
        }
    }
}
