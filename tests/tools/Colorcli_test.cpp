// Runs the built colorcli on fixture images written by the tests: exit codes and messages,
// the table output, that rectangles, colours and images reach the engine as they should, and
// experiences stored by solve, applied to batches and exported as .cube tables.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "ImageIO.h"
#include "SmallVolume.h"
#include "TintgateVersion.h"
#include "experiences/ExperienceFile.h"

namespace fs = std::filesystem;

namespace {

struct TRun {
    int code = -1;
    std::string out, err;
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    q += '\'';
    return q;
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ColorcliTest : public ::testing::Test {
  protected:
    static fs::path dir;

    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("colorcli_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static std::string P(const std::string& name) { return (dir / name).string(); }

    // A sanitizer report in the child must not pass for an ordinary exit code.
    static TRun Run(const std::vector<std::string>& args) {
        std::string cmd = "ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=exitcode=86 " + Quote(COLORCLI_PATH);
        for (const auto& a : args) {
            cmd += ' ';
            cmd += Quote(a);
        }
        const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        cmd += " >";
        cmd += Quote(out.string());
        cmd += " 2>";
        cmd += Quote(err.string());
        const int status = std::system(cmd.c_str());
        TRun r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadText(out);
        r.err = ReadText(err);
        return r;
    }

    static std::string Write(const std::string& name, const TCliImage& img) {
        const std::string path = P(name);
        SaveImageFile(path, img, FormatFromExtension(path));
        return path;
    }

    static TCliImage Read(const std::string& path) {
        TCliImage img;
        LoadImageFile(path, img);
        return img;
    }
};
fs::path ColorcliTest::dir;

TCliImage Noise(int32_t w, int32_t h, bool alpha, uint32_t seed) {
    TCliImage img;
    img.Allocate(w, h, alpha);
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w * 3; ++x)
            img.Row(y)[x] = uint8_t(rng() % 251 + 2);
        if (alpha)
            for (int32_t x = 0; x < w; ++x)
                img.AlphaRow(y)[x] = uint8_t(rng());
    }
    return img;
}

// A 40 x 30 picture: a uniform light patch at the top left, a mid gray patch at the bottom
// right, darker noise elsewhere. Colours are given red, green, blue.
TCliImage Scene(bool alpha) {
    TCliImage img = Noise(40, 30, alpha, 11);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            uint8_t* p = img.Row(y) + 3 * x;
            if (x < 10 && y < 10) {
                p[0] = 230, p[1] = 210, p[2] = 200;
            } else if (x >= 30 && y >= 20) {
                p[0] = p[1] = p[2] = 128;
            } else {
                for (int c = 0; c < 3; ++c)
                    p[c] = uint8_t(p[c] % 150 + 10);
            }
        }
    return img;
}

// Reads {"tables":[[...],[...],[...],[...]]} strictly; empty on any deviation.
std::vector<std::vector<int>> ParseLut(const std::string& s) {
    std::vector<std::vector<int>> tables;
    const std::string head = "{\"tables\":[";
    if (s.compare(0, head.size(), head) != 0) return {};
    size_t i = head.size();
    for (int t = 0; t < 4; ++t) {
        if (t && (i >= s.size() || s[i++] != ',')) return {};
        if (i >= s.size() || s[i++] != '[') return {};
        std::vector<int> table;
        for (;;) {
            size_t start = i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9')
                ++i;
            if (i == start || i - start > 3) return {};
            table.push_back(std::stoi(s.substr(start, i - start)));
            if (i >= s.size()) return {};
            if (s[i] == ']') {
                ++i;
                break;
            }
            if (s[i++] != ',') return {};
        }
        tables.push_back(table);
    }
    if (s.substr(i) != "]}\n") return {};
    return tables;
}

bool IsIdentity(const std::vector<std::vector<int>>& lut) {
    if (lut.size() != 4) return false;
    for (const auto& t : lut) {
        if (t.size() != 256) return false;
        for (int v = 0; v < 256; ++v)
            if (t[size_t(v)] != v) return false;
    }
    return true;
}

} // namespace

TEST_F(ColorcliTest, VersionIsTheProjectsVersion) {
    const TRun r = Run({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, std::string("colorcli ") + TINTGATE_VERSION_TEXT + "\n");
    EXPECT_NE(Run({"--help"}).out.find("colorcli --version"), std::string::npos);
}

TEST_F(ColorcliTest, HelpDocumentsEveryOption) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"solve", "--help"},
                                                 {"apply", "--help"},
                                                 {"export-cube", "--help"}}) {
        const TRun r = Run(args);
        EXPECT_EQ(r.code, 0);
        for (const char* word : {"solve",
                                 "--white",
                                 "--black",
                                 "--gray",
                                 "--color",
                                 "--white-level",
                                 "--black-level",
                                 "--auto",
                                 "--white-target",
                                 "--black-target",
                                 "--white-mode",
                                 "--black-mode",
                                 "--color-mode",
                                 "--active-color",
                                 "--lut",
                                 "--out",
                                 "rgb:",
                                 "cmyk:",
                                 "lab:",
                                 "supersoft",
                                 "color+brightness",
                                 "--exp-out",
                                 "--title",
                                 "--comment",
                                 "apply",
                                 "--exp FILE",
                                 "--out-dir",
                                 "export-cube",
                                 "LUT_1D_SIZE 256",
                                 "--jobs N",
                                 "--png-compression fast|small",
                                 "--depth 8|16",
                                 "--quality N",
                                 "--strip",
                                 "round(v / 257)",
                                 "Gray images"})
            EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
}

TEST_F(ColorcliTest, ErrorsGiveTheirExitCodeAndOneLine) {
    const std::string img = Write("scene.png", Scene(false));
    {
        std::ofstream(P("garbage.png")) << "not an image at all";
        std::vector<uint8_t> png = EncodeImage(Scene(false), TImageFormat::Png);
        std::ofstream(P("cut.png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), 300);
    }
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{}, 2, "missing command"},
        {{"mend", img}, 2, "unknown command"},
        {{"solve"}, 2, "IMAGE"},
        {{"solve", img, "--frobnicate"}, 2, "unknown option"},
        {{"solve", img, "--white"}, 2, "needs a value"},
        {{"solve", img, "--white", "1,2,x,4"}, 2, "malformed number"},
        {{"solve", img, "--black", "1,2,99999999999,4"}, 2, "out of range"},
        {{"solve", img, "--gray", "1,2,3"}, 2, "malformed rectangle"},
        {{"solve", img, "--white-target", "rgb:300,0,0"}, 2, "outside 0..255"},
        {{"solve", img, "--black-target", "hsv:1,2,3"}, 2, "malformed colour"},
        {{"solve", img, "--active-color", "cmyk:1,2,3"}, 2, "4 components"},
        {{"solve", img, "--white-level", "hard"}, 2, "unknown level"},
        {{"solve", img, "--color-mode", "bright"}, 2, "unknown mode"},
        {{"solve", img, "--color", "1,1,5,5"}, 2, "--active-color"},
        {{"solve", img, "--out", P("x.gif")}, 2, "format"},
        {{"solve", img, "--white", "40,0,60,10"}, 2, "outside the 40x30 image"},
        {{"solve", img, "--black", "-10,-10,0,0"}, 2, "outside the"},
        {{"solve", img, "--white", "2147483647,0,2147483647,10"}, 2, "outside the"},
        {{"solve", img, "--gray", "-2147483648,-2147483648,-2147483648,5"}, 2, "outside the"},
        {{"solve", P("missing.png")}, 1, "missing.png"},
        {{"solve", dir.string()}, 1, "not a regular file"},
        {{"solve", P("garbage.png")}, 1, "garbage.png"},
        {{"solve", P("cut.png")}, 1, "PNG"},
        {{"solve", img, "--out", P("no/such/dir/out.png")}, 1, "cannot write"},
        {{"solve", img, "--lut", P("no/such/dir/lut.json")}, 1, "cannot write"},
        {{"solve", img, "--exp-out", P("no/such/dir/e.exp")}, 1, "cannot write"},
        {{"solve", img, "--title", "t"}, 2, "--exp-out"},
        {{"solve", img, "--exp-out="}, 2, "needs a file name"},
        {{"apply", img, "--out-dir", P("o")}, 2, "--exp"},
        {{"apply", "--exp", P("e.exp"), img}, 2, "--out-dir"},
        {{"apply", "--exp", P("e.exp"), "--out-dir", P("o")}, 2, "IMAGE"},
        {{"apply", "--exp", P("e.exp"), "--out-dir", P("o"), "--lut", "-", img}, 2, "unknown option"},
        {{"apply", "--exp", P("e.exp"), "--out-dir", P("o"), "--jobs", "0", img}, 2, "--jobs takes a number"},
        {{"apply", "--exp", P("e.exp"), "--out-dir", P("o"), "--jobs=many", img}, 2, "malformed number"},
        {{"apply", "--exp", P("e.exp"), "--out-dir", P("o"), "--png-compression", "best", img},
         2,
         "fast or small"},
        {{"solve", img, "--png-compression", "9"}, 2, "fast or small"},
        {{"export-cube", P("x.cube")}, 2, "--exp"},
        {{"export-cube", "--exp", P("e.exp")}, 2, "output file"},
        {{"export-cube", "--exp", P("e.exp"), P("a.cube"), P("b.cube")}, 2, "unexpected argument"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        const TRun r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << joined << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << joined << "\n" << r.err;
        EXPECT_TRUE(r.err.rfind("colorcli: ", 0) == 0) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << joined << "\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << joined;
    }
    // A failed run leaves nothing behind where it would have written.
    EXPECT_EQ(Run({"solve", P("garbage.png"), "--out", P("never.png")}).code, 1);
    EXPECT_FALSE(fs::exists(P("never.png")));
}

TEST_F(ColorcliTest, NoRegionsGiveIdentityAndUnchangedImageInEveryFormat) {
    struct Case {
        const char* ext;
        bool alpha;
    } cases[] = {{"png", false}, {"png", true}, {"tif", false}, {"tif", true},
                 {"bmp", false}, {"bmp", true}, {"ppm", false}};
    for (const Case& c : cases) {
        const TCliImage scene = Scene(c.alpha);
        const std::string in = Write(std::string("id_in.") + c.ext, scene);
        const std::string out = P(std::string("id_out.") + c.ext);
        const TRun r = Run({"solve", in, "--lut", "-", "--out", out});
        ASSERT_EQ(r.code, 0) << c.ext << " " << r.err;
        EXPECT_TRUE(IsIdentity(ParseLut(r.out))) << c.ext << ": " << r.out.substr(0, 80);
        const TCliImage result = Read(out);
        ASSERT_EQ(result.width, scene.width);
        ASSERT_EQ(result.height, scene.height);
        for (int32_t y = 0; y < scene.height; ++y)
            ASSERT_EQ(0, std::memcmp(result.Row(y), scene.Row(y), size_t(scene.width) * 3))
                << c.ext << " row " << y;
        EXPECT_EQ(result.hasAlpha, c.alpha) << c.ext;
        EXPECT_EQ(result.alpha, scene.alpha) << c.ext;
    }
    // The table also goes to a file; JPEG is read and written, and says that it drops alpha.
    const std::string jpg = Write("id_in.jpg", Scene(false));
    const TRun r = Run({"solve", jpg, "--lut", P("lut.json"), "--out", P("id_out.jpeg")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(IsIdentity(ParseLut(ReadText(P("lut.json")))));
    EXPECT_EQ(Read(P("id_out.jpeg")).width, 40);
    const TRun dropped = Run({"solve", Write("alpha.png", Scene(true)), "--out", P("alpha.jpg")});
    EXPECT_EQ(dropped.code, 0);
    EXPECT_NE(dropped.err.find("alpha"), std::string::npos);
}

TEST_F(ColorcliTest, TargetsTravelInRecordOrderAndLandOnTheRightChannels) {
    // The light patch is red 200, green 210, blue 230; with colour and brightness it goes
    // exactly to the target, given red first.
    const TCliImage scene = Scene(true);
    const std::string in = Write("target.png", scene);
    const TRun r = Run({"solve", in, "--white", "0,0,10,10", "--white-target", "rgb:255,240,220", "--lut",
                        "-", "--out", P("target_out.png")});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lut = ParseLut(r.out);
    ASSERT_EQ(lut.size(), 4u);
    EXPECT_EQ(lut[0][230], 220); // blue
    EXPECT_EQ(lut[1][210], 240); // green
    EXPECT_EQ(lut[2][200], 255); // red
    const TCliImage out = Read(P("target_out.png"));
    EXPECT_EQ(out.Row(5)[15], 220);
    EXPECT_EQ(out.Row(5)[16], 240);
    EXPECT_EQ(out.Row(5)[17], 255);
    EXPECT_EQ(out.alpha, scene.alpha);

    // A colour region on the gray patch pulls it towards the active colour, red first.
    const TRun c = Run({"solve", in, "--color", "30,20,40,30", "--active-color", "rgb:200,100,50",
                        "--color-mode", "color+brightness", "--lut", "-"});
    ASSERT_EQ(c.code, 0) << c.err;
    const auto cl = ParseLut(c.out);
    ASSERT_EQ(cl.size(), 4u);
    EXPECT_GT(cl[2][128], 170); // red up towards 200
    EXPECT_LT(cl[0][128], 80);  // blue down towards 50
}

TEST_F(ColorcliTest, RectanglesAreNormalisedGrownClippedAndTheLastWins) {
    // Brighter to the right and downwards, so every rectangle has its own lightest pixel.
    TCliImage ramp;
    ramp.Allocate(40, 30, false);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            uint8_t* p = ramp.Row(y) + 3 * x;
            p[0] = uint8_t(20 + 3 * x + 2 * y), p[1] = uint8_t(10 + 2 * x + 3 * y), p[2] = uint8_t(5 + x + y);
        }
    const std::string in = Write("ramp.png", ramp);
    auto lut = [&](std::vector<std::string> regionArgs) {
        std::vector<std::string> args = {"solve", in, "--lut", "-"};
        args.insert(args.end(), regionArgs.begin(), regionArgs.end());
        const TRun r = Run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    };
    const std::string inside = lut({"--white", "0,0,8,8"});
    ASSERT_FALSE(IsIdentity(ParseLut(inside)));
    ASSERT_NE(inside, lut({"--white", "0,0,9,9"})); // the fixture tells these rectangles apart
    EXPECT_EQ(lut({"--white", "-20,-20,8,8"}), inside);
    EXPECT_EQ(lut({"--white", "8,8,-20,-20"}), inside);
    EXPECT_EQ(lut({"--white", "30,20,40,30", "--white", "0,0,8,8"}), inside);

    const std::string corner = lut({"--black", "35,25,40,30", "--black-level", "mean"});
    EXPECT_EQ(lut({"--black", "35,25,400,300", "--black-level", "mean"}), corner);
    EXPECT_EQ(lut({"--black", "35,25,2147483647,2147483647", "--black-level", "mean"}), corner);
    EXPECT_EQ(lut({"--black", "-2147483648,-2147483648,40,30", "--black-level", "mean"}),
              lut({"--black", "0,0,40,30", "--black-level", "mean"}));

    const std::string onePixel = lut({"--white", "3,3,4,4", "--white-level", "supersoft"});
    EXPECT_EQ(lut({"--white", "3,3,3,3", "--white-level", "supersoft"}), onePixel);
    EXPECT_NE(lut({"--white", "3,3,5,5", "--white-level", "supersoft"}), onePixel);
}

namespace {

struct TCube {
    std::string title;
    std::vector<std::array<double, 3>> rows;
};

// Reads the four keyword lines and 256 rows of three numbers strictly; false on any deviation.
bool ParseCube(const std::string& text, TCube& cube) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line.rfind("TITLE \"", 0) != 0 || line.size() < 8 || line.back() != '"')
        return false;
    cube.title = line.substr(7, line.size() - 8);
    if (cube.title.find('"') != std::string::npos) return false;
    for (const char* expected : {"LUT_1D_SIZE 256", "DOMAIN_MIN 0 0 0", "DOMAIN_MAX 1 1 1"})
        if (!std::getline(in, line) || line != expected) return false;
    while (std::getline(in, line)) {
        std::array<double, 3> row{};
        const char* p = line.c_str();
        for (int c = 0; c < 3; ++c) {
            char* end = nullptr;
            row[size_t(c)] = std::strtod(p, &end);
            if (end == p || (c < 2 && *end != ' ')) return false;
            p = end;
        }
        if (*p != '\0') return false;
        cube.rows.push_back(row);
    }
    return cube.rows.size() == 256 && !text.empty() && text.back() == '\n';
}

std::vector<uint8_t> Bytes(const fs::path& p) {
    const std::string s = ReadText(p);
    return {s.begin(), s.end()};
}

// The scene's pixels through the tables, as apply must write them.
TCliImage ThroughLut(const TCliImage& in, const TLutBlock& lut) {
    TCliImage out = in;
    for (int32_t y = 0; y < in.height; ++y)
        for (int32_t x = 0; x < in.width * 3; ++x)
            out.Row(y)[x] = lut.Table(x % 3)[in.Row(y)[x]];
    return out;
}

void ExpectSamePicture(const TCliImage& a, const TCliImage& b, const std::string& what) {
    ASSERT_EQ(a.width, b.width) << what;
    ASSERT_EQ(a.height, b.height) << what;
    for (int32_t y = 0; y < a.height; ++y)
        ASSERT_EQ(0, std::memcmp(a.Row(y), b.Row(y), size_t(a.width) * 3)) << what << " row " << y;
    EXPECT_EQ(a.hasAlpha, b.hasAlpha) << what;
    EXPECT_EQ(a.alpha, b.alpha) << what;
}

const std::vector<std::string> kSolveArgs = {"--white", "0,0,10,10",   "--white-target", "rgb:255,240,220",
                                             "--gray",  "30,20,40,30", "--black",        "10,10,30,20"};

} // namespace

class ColorcliExperienceTest : public ColorcliTest {
  protected:
    // An experience solved on the scene; returns its path and, in lut, the composed tables.
    static std::string MakeExperience(const std::string& name, TLutBlock* lut = nullptr) {
        std::vector<std::string> args = {"solve", Write(name + "_src.png", Scene(false)), "--exp-out",
                                         P(name)};
        args.insert(args.end(), kSolveArgs.begin(), kSolveArgs.end());
        const TRun r = Run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        TExperienceLut exp;
        uint8_t status = 0;
        EXPECT_TRUE(LoadExperienceLut(P(name), exp, status)) << int(status);
        EXPECT_NE(exp.Lut, TLutBlock::Identity()); // the fixture really corrects
        if (lut) *lut = exp.Lut;
        return P(name);
    }
};

TEST_F(ColorcliExperienceTest, SolvedExperienceGivesTheSolveTablesAsCubeAndTheSolvePixelsOnApply) {
    // The title is given in UTF-8, stored as the workspace reads it (1251 for Cyrillic, else 1252)
    // and written to the .cube file as UTF-8 again.
    struct Case {
        const char* ext;
        bool alpha;
        const char* word;   // UTF-8
        const char* stored; // in the experience
    } cases[] = {{"png", true, "Warm", "Warm"},
                 {"bmp", false, "Caf\xC3\xA9", "Caf\xE9"},
                 {"tif", true, "\xD0\x97\xD0\xB0\xD0\xBA\xD0\xB0\xD1\x82", "\xC7\xE0\xEA\xE0\xF2"}};
    for (const Case& c : cases) {
        const std::string tag = std::string("solved_") + c.ext;
        const std::string in = Write(tag + "." + c.ext, Scene(c.alpha));
        const std::string title = std::string(c.word) + " \"" + c.ext + "\"\nlook\r";
        std::vector<std::string> args = {
            "solve",         in,        "--lut", "-",         "--out", P(tag + "_out." + c.ext), "--exp-out",
            P(tag + ".exp"), "--title", title,   "--comment", "by cli"};
        args.insert(args.end(), kSolveArgs.begin(), kSolveArgs.end());
        const TRun solved = Run(args);
        ASSERT_EQ(solved.code, 0) << solved.err;
        const auto lut = ParseLut(solved.out);
        ASSERT_EQ(lut.size(), 4u);
        ASSERT_FALSE(IsIdentity(lut));

        TExperienceLut exp;
        uint8_t status = 0;
        ASSERT_TRUE(LoadExperienceLut(P(tag + ".exp"), exp, status)) << int(status);
        EXPECT_EQ(exp.Title, std::string(c.stored) + " \"" + c.ext + "\"\nlook\r");
        EXPECT_EQ(exp.Comment, "by cli");
        EXPECT_EQ(exp.Corrections, 1);

        const TRun cube = Run({"export-cube", "--exp", P(tag + ".exp"), P(tag + ".cube")});
        ASSERT_EQ(cube.code, 0) << cube.err;
        TCube parsed;
        ASSERT_TRUE(ParseCube(ReadText(P(tag + ".cube")), parsed))
            << ReadText(P(tag + ".cube")).substr(0, 200);
        EXPECT_EQ(parsed.title, std::string(c.word) + " '" + c.ext + "' look ");
        for (size_t i = 0; i < 256; ++i)
            for (size_t k = 0; k < 3; ++k) {
                const double v = parsed.rows[i][k];
                ASSERT_GE(v, 0.0);
                ASSERT_LE(v, 1.0);
                // Red first in the file, blue first in the tables.
                // Readers that truncate and readers that round both get the level back.
                const int expected = lut[2 - k][i];
                ASSERT_EQ(int(float(v) * 255.0f), expected) << c.ext << " entry " << i << " column " << k;
                ASSERT_EQ(std::lround(v * 255.0), expected) << c.ext << " entry " << i << " column " << k;
            }

        const TRun applied = Run({"apply", "--exp", P(tag + ".exp"), in, "--out-dir", P(tag + "_dir")});
        ASSERT_EQ(applied.code, 0) << applied.err;
        EXPECT_EQ(Bytes(P(tag + "_dir/" + tag + "." + c.ext)), Bytes(P(tag + "_out." + c.ext))) << c.ext;
        ExpectSamePicture(Read(P(tag + "_dir/" + tag + "." + c.ext)), Read(P(tag + "_out." + c.ext)), c.ext);
    }
}

TEST_F(ColorcliExperienceTest, ApplyDoesEveryReadableImageAndFailsForTheRest) {
    TLutBlock lut;
    const std::string exp = MakeExperience("batch.exp", &lut);
    fs::create_directories(P("batch_in"));
    const TCliImage one = Scene(true), three = Noise(7, 5, false, 3);
    Write("batch_in/one.png", one);
    std::ofstream(P("batch_in/two.bmp")) << "BM but nothing more";
    Write("batch_in/three.ppm", three);
    const std::string outDir = P("batch_out/new"); // created on the way

    const TRun r = Run({"apply", "--exp", exp, P("batch_in/one.png"), P("batch_in/two.bmp"),
                        P("batch_in/three.ppm"), "--out-dir", outDir});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.out.find("[1/3] " + P("batch_in/one.png") + " -> " + outDir + "/one.png\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("[3/3] " + P("batch_in/three.ppm") + " -> " + outDir + "/three.ppm\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("[2/3]"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("colorcli: [2/3] " + P("batch_in/two.bmp")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 of 3 images failed"), std::string::npos) << r.err;

    ExpectSamePicture(Read(outDir + "/one.png"), ThroughLut(one, lut), "one.png");
    EXPECT_EQ(DetectImageFormat(Bytes(outDir + "/three.ppm")), TImageFormat::Ppm);
    ExpectSamePicture(Read(outDir + "/three.ppm"), ThroughLut(three, lut), "three.ppm");
    EXPECT_FALSE(fs::exists(outDir + "/two.bmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(outDir), fs::directory_iterator{}), 2); // no temporaries
}

TEST_F(ColorcliExperienceTest, ApplyWritesAJpegAsTheWholeImageEncoderWouldAndNothingOfACutOne) {
    TLutBlock lut;
    const std::string exp = MakeExperience("jpeg.exp", &lut);
    fs::create_directories(P("jpeg_in"));
    // Tall enough for many restart intervals and decoder stripes.
    TCliImage big = Noise(300, 1200, false, 5);
    for (int32_t y = 0; y < big.height; ++y)
        for (int32_t x = 0; x < big.width * 3; ++x)
            big.Row(y)[x] = uint8_t((big.Row(y)[x] % 40) + (x + y) % 180);
    big.meta.jpegHSampling = big.meta.jpegVSampling = 2;
    const std::vector<uint8_t> file = EncodeJpeg(big, 90);
    std::ofstream(P("jpeg_in/whole.jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    std::ofstream(P("jpeg_in/cut.jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size() * 2 / 3));
    const std::string outDir = P("jpeg_out");

    const TRun r =
        Run({"apply", "--exp", exp, P("jpeg_in/whole.jpg"), P("jpeg_in/cut.jpg"), "--out-dir", outDir});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("colorcli: [2/2] " + P("jpeg_in/cut.jpg") + ": JPEG: "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(outDir + "/cut.jpg"));
    EXPECT_EQ(std::distance(fs::directory_iterator(outDir), fs::directory_iterator{}), 1); // no temporaries

    TCliImage decoded;
    DecodeImage(file, decoded);
    EXPECT_TRUE(Bytes(outDir + "/whole.jpg") == EncodeJpeg(ThroughLut(decoded, lut), 90));
}

TEST_F(ColorcliExperienceTest, ApplyNeverOverwritesAnInputNorAnEarlierResult) {
    const std::string exp = MakeExperience("inplace.exp");
    fs::create_directories(P("inplace/a"));
    fs::create_directories(P("inplace/b"));
    const std::string a = Write("inplace/a/pic.png", Scene(false));
    Write("inplace/b/pic.png", Noise(6, 6, false, 9));
    const std::vector<uint8_t> before = Bytes(a), beforeB = Bytes(P("inplace/b/pic.png"));
    // The input's own folder, however it is spelled, and the folder of another input.
    for (const std::string& dir : {P("inplace/a"), P("inplace/b/../a/."), P("inplace/b")}) {
        const TRun r = Run({"apply", "--exp", exp, a, P("inplace/b/pic.png"), "--out-dir", dir});
        EXPECT_EQ(r.code, 1) << dir;
        EXPECT_NE(r.err.find("refusing to overwrite an input"), std::string::npos) << dir << "\n" << r.err;
        EXPECT_EQ(Bytes(a), before) << dir;
        EXPECT_EQ(Bytes(P("inplace/b/pic.png")), beforeB) << dir;
    }
    // Two inputs of one name: the second would replace the first one's result.
    const TRun r = Run({"apply", "--exp", exp, a, P("inplace/b/pic.png"), "--out-dir", P("inplace/c")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("[1/2]"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("[2/2]"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("already holds the result of " + a), std::string::npos) << r.err;
    EXPECT_EQ(Read(P("inplace/c/pic.png")).width, 40); // the first input's result survives
}

TEST_F(ColorcliExperienceTest, BrokenExperiencesAreRefusedWithTheStoreStatus) {
    const std::vector<uint8_t> good = Bytes(MakeExperience("good.exp"));
    ASSERT_GT(good.size(), 3000u);
    auto save = [&](const std::string& name, std::vector<uint8_t> bytes) {
        std::ofstream(P(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return P(name);
    };
    std::vector<uint8_t> version2 = good;
    version2[4] = 2;
    std::vector<uint8_t> bigCount = good;
    bigCount[good.size() - 1024 - 4 + 1] = 0x7F; // block count far beyond the data
    const std::string img = Write("broken_src.png", Scene(false));
    struct Case {
        std::string path;
        uint8_t status;
    } cases[] = {
        {save("kind.exp", {'Q', 'Z', 'P', 'A', 'L', 0, 0, 0, 0, 0}), kExpNotExperience},
        {save("version.exp", version2), kExpBadVersion},
        {save("header.exp", {good.begin(), good.begin() + 10}), kExpReadError},
        {save("block.exp", {good.begin(), good.end() - 500}), kExpReadError},
        {save("count.exp", bigCount), kExpReadError},
        {save("empty.exp", {}), kExpNotExperience},
        {P("absent.exp"), kExpReadError},
    };
    for (const Case& c : cases) {
        const std::string want =
            std::string("cannot use experience ") + c.path + ": " + ExperienceStatusText(c.status);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"export-cube", "--exp", c.path, P("broken.cube")},
              {"apply", "--exp", c.path, img, "--out-dir", P("broken_out")}}) {
            const TRun r = Run(args);
            EXPECT_EQ(r.code, 1) << c.path << " " << args[0];
            EXPECT_EQ(r.err, "colorcli: " + want + "\n") << args[0];
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
        EXPECT_FALSE(fs::exists(P("broken.cube")));
        EXPECT_FALSE(fs::exists(P("broken_out")));
    }
}

namespace {

// ffmpeg's picture of a file as red, green, blue bytes, or empty when it failed.
std::vector<uint8_t> FfmpegRgb(const std::string& in, const std::string& filter, const std::string& out) {
    const std::string cmd = "ffmpeg -v error -y -i " + Quote(in) + " -vf " + Quote(filter) +
                            " -pix_fmt rgb24 -f rawvideo " + Quote(out) + " </dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    const std::string bytes = ReadText(out);
    return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> Rgb(const TCliImage& img) {
    std::vector<uint8_t> rgb;
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x)
            for (int c = 2; c >= 0; --c)
                rgb.push_back(img.Row(y)[x * 3 + c]);
    return rgb;
}

size_t Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        n += a[i] != b[i];
    return n;
}

} // namespace

// Another tool reading the exported table gives apply's bytes: the 1D table for every level, the
// 3D table at its grid points (edge 18 puts a grid point on every 15th level).
TEST_F(ColorcliExperienceTest, ExportedCubeGivesApplysBytesInFfmpeg) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string exp = MakeExperience("ffmpeg.exp");

    TCliImage levels; // every level in every channel, in several combinations
    levels.Allocate(256, 64, false);
    for (int32_t y = 0; y < levels.height; ++y)
        for (int32_t x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c)
                levels.Row(y)[x * 3 + c] = uint8_t(x + y * (c + 1) * 37);
    TCliImage grid;
    grid.Allocate(18 * 18, 18, false);
    for (int32_t b = 0; b < 18; ++b)
        for (int32_t g = 0; g < 18; ++g)
            for (int32_t r = 0; r < 18; ++r) {
                uint8_t* px = grid.Row(b) + (g * 18 + r) * 3;
                px[0] = uint8_t(b * 15), px[1] = uint8_t(g * 15), px[2] = uint8_t(r * 15);
            }
    struct TCase {
        const char* name;
        const TCliImage* image;
        std::vector<std::string> exportArgs;
        std::vector<std::string> filters;
    } cases[] = {
        {"levels", &levels, {}, {"lut1d=file=%s:interp=nearest", "lut1d=file=%s:interp=linear"}},
        {"grid",
         &grid,
         {"--3d", "18"},
         {"lut3d=file=%s:interp=nearest", "lut3d=file=%s:interp=trilinear",
          "lut3d=file=%s:interp=tetrahedral"}},
    };
    for (const TCase& c : cases) {
        const std::string in = Write(std::string(c.name) + ".png", *c.image),
                          cube = P(std::string(c.name) + ".cube");
        std::vector<std::string> args = {"export-cube", "--exp", exp};
        args.insert(args.end(), c.exportArgs.begin(), c.exportArgs.end());
        args.push_back(cube);
        const TRun exported = Run(args);
        ASSERT_EQ(exported.code, 0) << exported.err;
        const TRun applied =
            Run({"apply", "--exp", exp, in, "--out-dir", P(std::string(c.name) + "_applied")});
        ASSERT_EQ(applied.code, 0) << applied.err;
        const std::vector<uint8_t> expected =
            Rgb(Read(P(std::string(c.name) + "_applied/" + c.name + ".png")));
        ASSERT_NE(expected, Rgb(*c.image)); // the experience really changes these pixels
        for (const std::string& pattern : c.filters) {
            std::string filter = pattern;
            filter.replace(filter.find("%s"), 2, cube);
            const std::vector<uint8_t> got = FfmpegRgb(in, filter, P(std::string(c.name) + ".rgb"));
            ASSERT_FALSE(got.empty()) << filter;
            EXPECT_EQ(Differences(got, expected), 0u) << filter << " of " << expected.size() << " bytes";
        }
    }
}

// Between the grid points too: every level of every channel through ffmpeg's lut3d (which
// interpolates and truncates) against apply. A smooth correction, steep in places, is within one
// level at every edge; one with sharp bends (clipped at 4 levels a level) can be matched only as
// closely as the grid's spacing allows, closer on a finer grid. Either way the largest difference
// colorcli prints is the one measured.
TEST_F(ColorcliExperienceTest, ThreeDCubeIsWithinOneLevelOfApplyBetweenGridPointsInFfmpeg) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    struct TCase {
        const char* name;
        std::function<int(int v, int c)> curve;
        bool smooth;
    } cases[] = {
        {"s-curve",
         [](int v, int c) {
             return int(std::lround(127.5 * (1 - std::cos(M_PI * v / 255.0)) * (1 - 0.1 * c) + 12 * c));
         },
         true},
        {"clipped", [](int v, int c) { return std::clamp((v - 90 - 10 * c) * 4, 0, 255); }, false},
    };
    TCliImage levels; // every level in every channel, against varied other channels
    levels.Allocate(256, 16, false);
    for (int32_t y = 0; y < levels.height; ++y)
        for (int32_t x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c)
                levels.Row(y)[x * 3 + c] = uint8_t(c == y % 3 ? x : x * (7 + c) + y * 53);
    const std::string in = Write("levels3d.png", levels);
    for (const TCase& k : cases) {
        TCorrection correction;
        TLutBlock block = TLutBlock::Identity();
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                block.Table(c)[v] = uint8_t(std::clamp(k.curve(v, c), 0, 255));
        correction.blocks.push_back(block);
        const std::string exp = P(std::string(k.name) + ".exp");
        uint8_t status = 0;
        ASSERT_TRUE(SaveCorrectionExperience(exp, correction, k.name, "", status));
        const TRun applied =
            Run({"apply", "--exp", exp, in, "--out-dir", P(std::string(k.name) + "_applied")});
        ASSERT_EQ(applied.code, 0) << applied.err;
        const std::vector<uint8_t> expected = Rgb(Read(P(std::string(k.name) + "_applied/levels3d.png")));
        int coarser = 256;
        for (int edge : {17, 33, 65, 129}) {
            SCOPED_TRACE(std::string(k.name) + " edge " + std::to_string(edge));
            const TRun exported =
                Run({"export-cube", "--exp", exp, "--3d", std::to_string(edge), P("t.cube")});
            ASSERT_EQ(exported.code, 0) << exported.err;
            int reported = -1, rounding = -1;
            const size_t at = exported.err.find("largest difference from apply ");
            ASSERT_NE(at, std::string::npos) << exported.err;
            ASSERT_EQ(std::sscanf(exported.err.c_str() + at,
                                  "largest difference from apply %d level(s) in readers that truncate "
                                  "(ffmpeg's lut3d), %d",
                                  &reported, &rounding),
                      2)
                << exported.err;
            for (const char* interp : {"trilinear", "tetrahedral"}) {
                const std::vector<uint8_t> got =
                    FfmpegRgb(in, "lut3d=file=" + P("t.cube") + ":interp=" + interp, P("t.rgb"));
                ASSERT_EQ(got.size(), expected.size()) << interp;
                int worst = 0;
                for (size_t i = 0; i < got.size(); ++i)
                    worst = std::max(worst, std::abs(got[i] - expected[i]));
                EXPECT_EQ(worst, reported) << interp;
            }
            if (k.smooth) {
                EXPECT_LE(reported, 1);
                EXPECT_LE(rounding, 1);
            }
            EXPECT_LE(reported, coarser);
            coarser = reported;
        }
    }
}

TEST_F(ColorcliExperienceTest, ThreeDCubeHasItsEdgeCubedRowsRedFastestAndTheEdgeIsChecked) {
    TLutBlock lut;
    const std::string exp = MakeExperience("edge.exp", &lut);
    ASSERT_EQ(Run({"export-cube", "--exp", exp, "--3d", "2", P("edge.cube")}).code, 0);
    std::istringstream in(ReadText(P("edge.cube")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u + 8u);
    EXPECT_EQ(lines[1], "LUT_3D_SIZE 2");
    // Rows are (r, g, b) = (0,0,0), (1,0,0), (0,1,0), ...: red, from its table, changes first.
    for (size_t row = 0; row < 8; ++row) {
        double v[3];
        ASSERT_EQ(std::sscanf(lines[4 + row].c_str(), "%lf %lf %lf", &v[0], &v[1], &v[2]), 3)
            << lines[4 + row];
        for (size_t k = 0; k < 3; ++k) {
            const int level = (row >> k) & 1 ? 255 : 0;
            EXPECT_EQ(std::lround(v[k] * 255.0), lut.Table(2 - int(k))[level])
                << "row " << row << " column " << k;
        }
    }
    for (const char* bad : {"1", "130", "x", "-3"}) {
        const TRun r = Run({"export-cube", "--exp", exp, "--3d", bad, P("x.cube")});
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_NE(r.err.find("--3d"), std::string::npos) << r.err;
    }
}

namespace {

// Starts colorcli without waiting, its output in files of its own, for runs at the same time.
struct TStarted {
    pid_t pid = -1;
    fs::path out, err;
};

TStarted Start(const std::vector<std::string>& args, const fs::path& outputs) {
    TStarted s{-1, outputs.string() + ".out", outputs.string() + ".err"};
    std::vector<std::string> argv = {COLORCLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    s.pid = ::fork();
    if (s.pid == 0) {
        const int out = ::open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
        ::setenv("ASAN_OPTIONS", "exitcode=86", 1);
        ::setenv("UBSAN_OPTIONS", "exitcode=86", 1);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    return s;
}

TRun Finish(const TStarted& s) {
    TRun r;
    int status = 0;
    if (s.pid > 0 && ::waitpid(s.pid, &status, 0) == s.pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    r.out = ReadText(s.out);
    r.err = ReadText(s.err);
    return r;
}

std::vector<std::string> SaveTemporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.find(".tgsave-") != std::string::npos ||
            (name.size() > 4 && name.substr(name.size() - 4) == ".new"))
            found.push_back(name);
    }
    return found;
}

} // namespace

// Each output refuses what it must not replace, names the reason, and leaves the thing alone.
TEST_F(ColorcliExperienceTest, EveryOutputSaysWhyItCannotBeWritten) {
    const std::string exp = MakeExperience("why.exp");
    const std::string img = Write("why_src.png", Scene(false));
    fs::create_directories(P("why/folder.png/inside"));
    ASSERT_EQ(::mkfifo(P("why/pipe.cube").c_str(), 0644), 0);
    std::ofstream(P("why/locked.json")) << "locked";
    ::chmod(P("why/locked.json").c_str(), 0444);
    std::ofstream(P("why/locked.exp")) << "locked";
    ::chmod(P("why/locked.exp").c_str(), 0444);
    fs::create_directories(P("why/applied/why_src.png")); // where apply puts its result
    struct Case {
        std::vector<std::string> args;
        std::string target, reason;
    } cases[] = {
        {{"solve", img, "--out", P("why/folder.png")}, P("why/folder.png"), "is a folder"},
        {{"solve", img, "--lut", P("why/locked.json")}, P("why/locked.json"), "read-only"},
        {{"solve", img, "--exp-out", P("why/locked.exp")}, P("why/locked.exp"), "read-only"},
        {{"solve", img, "--exp-out", P("why/none/e.exp")}, P("why/none/e.exp"), "the folder does not exist"},
        {{"export-cube", "--exp", exp, P("why/pipe.cube")}, P("why/pipe.cube"), "is a pipe, not a file"},
        {{"apply", "--exp", exp, img, "--out-dir", P("why/applied")},
         P("why/applied/why_src.png"),
         "is a folder"},
    };
    for (const Case& c : cases) {
        const TRun r = Run(c.args);
        EXPECT_EQ(r.code, 1) << c.target;
        EXPECT_NE(r.err.find("cannot write " + c.target + ": " + c.reason + "\n"), std::string::npos)
            << c.target << "\n"
            << r.err;
    }
    EXPECT_TRUE(fs::is_directory(P("why/folder.png/inside")));
    EXPECT_TRUE(fs::is_fifo(P("why/pipe.cube")));
    EXPECT_EQ(ReadText(P("why/locked.json")), "locked");
    EXPECT_EQ(ReadText(P("why/locked.exp")), "locked");
    EXPECT_TRUE(SaveTemporaries(P("why")).empty());
    EXPECT_TRUE(SaveTemporaries(P("why/applied")).empty());
}

// A link is written through, keeping the file's permissions; a file planted at the old fixed
// temporary name is neither followed nor removed.
TEST_F(ColorcliExperienceTest, OutputsReachTheFileALinkNamesAndIgnorePlantedFiles) {
    const std::string img = Write("link_src.png", Scene(false));
    fs::create_directories(P("link/real"));
    std::ofstream(P("link/real/result.png")) << "an older result";
    ::chmod(P("link/real/result.png").c_str(), 0640);
    fs::create_symlink("real/result.png", P("link/result.png"));
    std::ofstream(P("link/victim.txt")) << "the user's only copy";
    fs::create_symlink(P("link/victim.txt"), P("link/result.png.new"));
    fs::create_symlink(P("link/victim.txt"), P("link/real/result.png.new"));
    fs::create_directories(P("link/tables.json.new"));

    std::vector<std::string> args = {
        "solve", img, "--out", P("link/result.png"), "--lut", P("link/tables.json")};
    args.insert(args.end(), kSolveArgs.begin(), kSolveArgs.end());
    const TRun r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(P("link/result.png")));
    EXPECT_EQ(Read(P("link/real/result.png")).width, 40);
    struct stat st {};
    ASSERT_EQ(::stat(P("link/real/result.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadText(P("link/victim.txt")), "the user's only copy");
    EXPECT_TRUE(fs::is_symlink(P("link/result.png.new")));
    EXPECT_TRUE(fs::is_symlink(P("link/real/result.png.new")));
    EXPECT_TRUE(fs::is_directory(P("link/tables.json.new")));
    EXPECT_EQ(ParseLut(ReadText(P("link/tables.json"))).size(), 4u);
}

TEST_F(ColorcliExperienceTest, AFullDiskIsNamedAndThePreviousFileKept) {
    const std::string exp = MakeExperience("full.exp");
    TSmallVolume volume(P("full_volume"));
    if (!volume.Mounted()) GTEST_SKIP() << "cannot mount a small volume here";
    const std::string big = Write("full_big.png", Noise(300, 200, false, 5)); // far more than 64 KB as PNG
    ASSERT_GT(fs::file_size(big), 100000u);
    const std::string out = P("full_volume/full_big.png");
    std::ofstream(out) << "the previous result";
    const TRun r = Run({"apply", "--exp", exp, big, "--out-dir", P("full_volume")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write " + out + ": disk full\n"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(out), "the previous result");
    EXPECT_EQ(std::distance(fs::directory_iterator(P("full_volume")), fs::directory_iterator{}), 1);
}

// Runs into one folder at once: nothing any other run does there looks like an input or an
// earlier result, and no two runs share a temporary file.
TEST_F(ColorcliExperienceTest, ApplyRunsAtOnceIntoOneFolderAllSucceed) {
    TLutBlock lut;
    const std::string exp = MakeExperience("together.exp", &lut);
    fs::create_directories(P("together_in"));
    std::vector<std::string> inputs;
    std::vector<TCliImage> pictures;
    for (int i = 0; i < 10; ++i) {
        pictures.push_back(Noise(30 + i, 20 + i, i % 2 == 0, uint32_t(100 + i)));
        inputs.push_back(
            Write("together_in/img_" + std::to_string(i) + (i % 3 == 0 ? ".bmp" : ".png"), pictures.back()));
    }
    const std::string outDir = P("together_out");
    for (int round = 0; round < 3; ++round) {
        std::vector<TStarted> runs;
        for (int p = 0; p < 6; ++p) {
            std::vector<std::string> args = {"apply", "--exp", exp};
            // Each run takes the images in an order of its own.
            for (size_t k = 0; k < inputs.size(); ++k)
                args.push_back(inputs[(k + size_t(p) * 3) % inputs.size()]);
            args.insert(args.end(), {"--out-dir", outDir});
            runs.push_back(Start(args, P("together_run" + std::to_string(p))));
        }
        for (const TStarted& s : runs) {
            const TRun r = Finish(s);
            EXPECT_EQ(r.code, 0) << "round " << round << "\n" << r.err;
            EXPECT_EQ(r.err, "");
        }
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string out = outDir + "/" + fs::path(inputs[i]).filename().string();
        ExpectSamePicture(Read(out), ThroughLut(pictures[i], lut), out);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(outDir), fs::directory_iterator{}), 10);
}

// The result would land on an input through a link (written through) or a second name of it.
TEST_F(ColorcliExperienceTest, ApplyRefusesAnOutputThatLeadsToAnInput) {
    const std::string exp = MakeExperience("leads.exp");
    fs::create_directories(P("leads/in"));
    fs::create_directories(P("leads/by_link"));
    fs::create_directories(P("leads/by_hard_link"));
    const std::string in = Write("leads/in/pic.png", Scene(false));
    const std::vector<uint8_t> before = Bytes(in);
    fs::create_symlink("../in/pic.png", P("leads/by_link/pic.png"));
    fs::create_hard_link(in, P("leads/by_hard_link/pic.png"));
    for (const char* folder : {"leads/by_link", "leads/by_hard_link"}) {
        const TRun r = Run({"apply", "--exp", exp, in, "--out-dir", P(folder)});
        EXPECT_EQ(r.code, 1) << folder;
        EXPECT_NE(r.err.find("is the input image itself; refusing to overwrite an input"), std::string::npos)
            << folder << "\n"
            << r.err;
        EXPECT_EQ(Bytes(in), before) << folder;
    }
    EXPECT_TRUE(fs::is_symlink(P("leads/by_link/pic.png")));
}

// Images of every format, one large one first so that later ones finish before it, and a broken
// file among them: any --jobs writes the bytes of one at a time and reports in the order given.
TEST_F(ColorcliExperienceTest, ParallelApplyWritesTheSequentialBytesAndReportsInInputOrder) {
    TLutBlock lut;
    const std::string exp = MakeExperience("jobs.exp", &lut);
    fs::create_directories(P("jobs_in"));
    struct Input {
        std::string name;
        TCliImage picture;
    };
    std::vector<Input> inputs = {
        {"big.png", Noise(900, 700, false, 1)}, {"a.png", Noise(31, 17, true, 2)},
        {"b.jpg", Noise(40, 33, false, 3)},     {"c.tif", Noise(25, 9, false, 4)},
        {"d.tiff", Noise(12, 30, true, 5)},     {"e.bmp", Noise(19, 21, false, 6)},
        {"f.bmp", Noise(8, 8, true, 7)},        {"g.ppm", Noise(50, 3, false, 8)},
        {"h.png", Noise(600, 400, false, 9)},   {"i.jpeg", Noise(300, 200, false, 10)},
        {"j.tif", Noise(200, 150, true, 11)},   {"k.png", Noise(1, 1, false, 12)}};
    std::vector<std::string> paths;
    for (const Input& in : inputs)
        paths.push_back(Write("jobs_in/" + in.name, in.picture));
    paths.insert(paths.begin() + 6, P("jobs_in/broken.png"));
    std::ofstream(paths[6]) << "\x89PNG but nothing more";
    const size_t total = paths.size();

    auto run = [&](const std::string& tag, std::vector<std::string> extra) {
        std::vector<std::string> args = {"apply", "--exp", exp, "--out-dir", P("jobs_" + tag)};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), paths.begin(), paths.end());
        return Run(args);
    };
    const TRun one = run("1", {"--jobs", "1"});
    EXPECT_EQ(one.code, 1) << one.err;
    // Lines in input order; the broken file's line is on stderr in its place.
    std::string expected;
    for (size_t i = 0; i < total; ++i)
        if (i != 6)
            expected += "[" + std::to_string(i + 1) + "/" + std::to_string(total) + "] " + paths[i] + " -> " +
                        P("jobs_1") + "/" + fs::path(paths[i]).filename().string() + "\n";
    expected += "12 of 13 images written to " + P("jobs_1") + "\n";
    EXPECT_EQ(one.out, expected);
    EXPECT_EQ(one.err.rfind("colorcli: [7/13] " + paths[6] + ": ", 0), 0u) << one.err;
    EXPECT_NE(one.err.find("\ncolorcli: 1 of 13 images failed\n"), std::string::npos) << one.err;
    EXPECT_EQ(std::count(one.err.begin(), one.err.end(), '\n'), 2) << one.err;

    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, from.size(), to);
        return text;
    };
    for (const auto& [tag, extra] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"3", {"--jobs", "3"}}, {"default", {}}, {"64", {"--jobs=64"}}}) {
        const TRun r = run(tag, extra);
        EXPECT_EQ(r.code, 1) << tag;
        EXPECT_EQ(replaced(r.out, P("jobs_" + tag), P("jobs_1")), one.out) << tag;
        EXPECT_EQ(r.err, one.err) << tag;
        for (size_t i = 0; i < total; ++i) {
            if (i == 6) continue;
            const std::string name = fs::path(paths[i]).filename().string();
            EXPECT_EQ(Bytes(P("jobs_" + tag + "/" + name)), Bytes(P("jobs_1/" + name))) << tag << " " << name;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(P("jobs_" + tag)), fs::directory_iterator{}), 12)
            << tag;
    }
    // The bytes are the right ones, too: the lossless formats give the inputs through the tables.
    for (size_t k = 0; k < inputs.size(); ++k) {
        const std::string& name = inputs[k].name;
        if (name.ends_with(".jpg") || name.ends_with(".jpeg")) continue;
        const TCliImage expectedPicture = ThroughLut(inputs[k].picture, lut);
        ExpectSamePicture(Read(P("jobs_1/" + name)), expectedPicture, name);
    }

    // All good: exit 0, nothing on stderr, the summary last.
    paths.erase(paths.begin() + 6);
    const TRun good = run("good", {"--jobs", "5"});
    EXPECT_EQ(good.code, 0) << good.err;
    EXPECT_EQ(good.err, "");
    EXPECT_TRUE(good.out.ends_with("\n[12/12] " + paths[11] + " -> " + P("jobs_good") +
                                   "/k.png\n12 of 12 images written to " + P("jobs_good") + "\n"))
        << good.out;
}

// Refusals are decided before anything is written, whichever image would finish first: the first
// of two inputs of one name is written even when it is the slow one.
TEST_F(ColorcliExperienceTest, ParallelApplyDecidesEveryRefusalFirst) {
    const std::string exp = MakeExperience("first.exp");
    fs::create_directories(P("first/a"));
    fs::create_directories(P("first/b"));
    fs::create_directories(P("first/c"));
    const std::string slow = Write("first/a/pic.png", Noise(800, 600, false, 21));
    const std::string quick = Write("first/b/pic.png", Noise(3, 3, false, 22));
    const std::string broken = P("first/c/pic.png");
    std::ofstream(broken) << "not a picture";
    const std::vector<uint8_t> before = Bytes(slow);
    const TRun r =
        Run({"apply", "--exp", exp, "--jobs", "4", slow, quick, broken, "--out-dir", P("first/out")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Read(P("first/out/pic.png")).width, 800);
    EXPECT_NE(r.err.find("[2/3] " + P("first/out/pic.png") + " already holds the result of " + slow),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("[3/3] " + P("first/out/pic.png") + " already holds the result of " + slow),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("1 of 3 images written"), std::string::npos) << r.out;
    // The first one fails: the others are still not written in its place, and say so.
    const TRun again = Run({"apply", "--exp", exp, broken, quick, "--out-dir", P("first/out2")});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("[2/2] " + P("first/out2/pic.png") + " is also the output of " + broken),
              std::string::npos)
        << again.err;
    EXPECT_FALSE(fs::exists(P("first/out2/pic.png")));
    // An input's own folder in a parallel run: nothing at all is written over it.
    const TRun inPlace = Run({"apply", "--exp", exp, "--jobs", "3", quick, slow, "--out-dir", P("first/a")});
    EXPECT_EQ(inPlace.code, 1);
    EXPECT_EQ(Bytes(slow), before);
    EXPECT_NE(inPlace.err.find("[2/2] " + P("first/a") + "/pic.png is the input image itself"),
              std::string::npos)
        << inPlace.err;
    EXPECT_NE(inPlace.err.find("[1/2] " + P("first/a") + "/pic.png is the input image " + slow),
              std::string::npos)
        << inPlace.err;
}

// Both PNG settings keep every pixel and alpha; the small one makes the smaller file.
TEST_F(ColorcliExperienceTest, FastAndSmallPngGiveTheSamePicture) {
    TLutBlock lut;
    const std::string exp = MakeExperience("png.exp", &lut);
    fs::create_directories(P("png_in"));
    TCliImage picture;
    picture.Allocate(500, 300, true);
    std::mt19937 rng(4);
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 500; ++x) {
            for (int c = 0; c < 3; ++c)
                picture.Row(y)[3 * x + c] = uint8_t((x + y * c) / 3 + (x * x + y * c) % 7 + rng() % 2);
            picture.AlphaRow(y)[x] = uint8_t(y < 150 ? 255 : x);
        }
    const std::string in = Write("png_in/pic.png", picture);
    std::vector<std::string> files;
    for (const char* setting : {"fast", "small"}) {
        const std::string out = P(std::string("png_") + setting);
        const TRun r = Run({"apply", "--exp", exp, in, "--png-compression", setting, "--out-dir", out});
        EXPECT_EQ(r.code, 0) << r.err;
        files.push_back(out + "/pic.png");
        ExpectSamePicture(Read(files.back()), ThroughLut(picture, lut), setting);
        // solve writes the same way.
        const std::string solved = P(std::string("png_solved_") + setting + ".png");
        EXPECT_EQ(Run({"solve", in, "--out", solved, "--png-compression", setting}).code, 0);
        ExpectSamePicture(Read(solved), picture, solved);
    }
    EXPECT_LT(fs::file_size(files[1]), fs::file_size(files[0]));
    EXPECT_EQ(Bytes(P("png_fast/pic.png")), EncodePng(ThroughLut(picture, lut), TPngCompression::Fast));

    // Another reader than ours sees the same pixels.
    if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    const TCliImage corrected = ThroughLut(picture, lut);
    std::vector<uint8_t> rgba;
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 500; ++x)
            rgba.insert(rgba.end(), {corrected.Row(y)[3 * x + 2], corrected.Row(y)[3 * x + 1],
                                     corrected.Row(y)[3 * x], corrected.AlphaRow(y)[x]});
    for (const std::string& file : files) {
        const std::string raw = file + ".rgba";
        ASSERT_EQ(std::system(("convert " + Quote(file) + " -depth 8 rgba:" + Quote(raw)).c_str()), 0)
            << file;
        EXPECT_EQ(Bytes(raw), rgba) << file;
    }
}
