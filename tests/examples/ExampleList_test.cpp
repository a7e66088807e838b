#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ByteBuilder.h"
#include "ScratchFolder.h"
#include "examples/ExampleList.h"

namespace fs = std::filesystem;

namespace {

const std::string kRussian = "\xD0\xF3\xF1\xF1\xEA\xE8\xE9"; // "Русский" in Windows-1251

// File parts built from the layout tables; `junk` fills reserved bytes to show they are ignored.
TBytes ShowHeader(uint32_t version = 3, int32_t refW = 300, int32_t refH = 120, uint8_t junk = 0) {
    return TBytes().raw("QZPSHOW").u32(version).fill(8, junk).i32(refW).i32(refH).fill(72, junk);
}
TBytes Languages(const std::vector<std::string>& names) {
    TBytes b;
    b.u32(uint32_t(names.size()));
    for (const auto& n : names)
        b.text(n);
    return b;
}
TBytes ImageBlock(int32_t w, int32_t h, int32_t sum, const std::string& name, uint8_t junk = 0) {
    TBytes b;
    b.i32(w).i32(h).i32(sum).raw(name).fill(31 - name.size(), 0).u8(junk);
    return b;
}
TBytes Mouse(uint8_t action, uint32_t anchor, int32_t x, int32_t y, uint8_t sx, uint8_t sy,
             uint8_t junk = 0) {
    TBytes b;
    b.u8(0).u8(action).fill(2, junk).u32(anchor).i32(x).i32(y).fill(4, junk).u8(sx).u8(sy).fill(22, junk);
    return b;
}
TBytes Note(const std::vector<std::pair<int32_t, std::string>>& notes) {
    TBytes b;
    b.u8(1).u32(uint32_t(notes.size()));
    for (const auto& [t, text] : notes)
        b.i32(t).text(text);
    return b;
}
TBytes Delay(int32_t ms, uint8_t junk = 0) {
    return TBytes().u8(2).fill(3, junk).i32(ms);
}
TBytes OpenFile(const std::string& name) {
    return TBytes().u8(3).fill(3, 0).text(name);
}

// A complete show: two languages, a 5-byte snapshot, an image block and one command of each kind.
TBytes Fixture(uint8_t junk = 0) {
    TBytes b = ShowHeader(3, 300, 120, junk);
    b.add(Languages({"English", kRussian}));
    b.u32(5).u8(1).u8(2).u8(3).u8(4).u8(5);
    b.add(ImageBlock(640, 480, 12345, "photo.jpg", junk));
    b.u32(5);
    b.add(Mouse(2, 5, -3, 17, 1, 0, junk));
    b.add(Note({{1500, "Hello"}, {2000, "\xCF\xF0\xE8\xE2\xE5\xF2"}}));
    b.add(Delay(750, junk));
    b.add(OpenFile("pic.jpg"));
    b.add(Mouse(8, 2, 4, 4, 0, 1, junk));
    return b;
}

bool Load(TPluginExample& ex, const TBytes& bytes) {
    TMemoryStream s(bytes.bytes());
    return ex.LoadFromStream(s);
}

std::vector<uint8_t> Save(TPluginExample& ex) {
    TMemoryStream s;
    EXPECT_TRUE(ex.SaveToStream(s));
    return s.Bytes();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

const TMouseCommand* AsMouse(const TShowCommand* c) {
    return c && c->Kind == kCmdMouse ? static_cast<const TMouseCommand*>(c) : nullptr;
}
const TNoteCommand* AsNote(const TShowCommand* c) {
    return c && c->Kind == kCmdNote ? static_cast<const TNoteCommand*>(c) : nullptr;
}

// Two languages and two note commands around a delay.
void BuildTwoLanguageExample(TPluginExample& ex) {
    ex.Languages = {"Deutsch", kRussian};
    ex.SetCurrentLanguage(0);
    ASSERT_EQ(ex.InsertNote(100, "eins", 0), 0);
    ex.AddDelay(50);
    ex.SetCurrentLanguage(1);
    ASSERT_EQ(ex.InsertNote(200, "dva", 5), 2);
}

} // namespace

// ---- File layout ----

TEST(ExampleShowFile, ReadsHandBuiltFile) {
    TPluginExample ex;
    ASSERT_TRUE(Load(ex, Fixture(0x5A)));
    EXPECT_EQ(ex.Status, kShowOk);
    EXPECT_EQ(ex.Header, (TExampleHeader{3, 300, 120}));
    EXPECT_EQ(ex.Languages, (std::vector<std::string>{"English", kRussian}));
    EXPECT_EQ(ex.Snapshot.Bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ex.ImageInfo, (TExampleImageInfo{640, 480, 12345, "photo.jpg"}));
    ASSERT_EQ(ex.Count(), 5);

    const TMouseCommand* m = AsMouse(ex[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Action, kActLButtonClick);
    EXPECT_EQ(m->Anchor, snImage1);
    EXPECT_EQ(m->X, -3);
    EXPECT_EQ(m->Y, 17);
    EXPECT_EQ(m->ScaleX, 1);
    EXPECT_EQ(m->ScaleY, 0);

    const TNoteCommand* n = AsNote(ex[1]);
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->Notes.Count(), 2);
    EXPECT_EQ(n->Notes[1]->Time, 2000);
    ex.SetCurrentLanguage(0);
    int32_t t;
    std::string text;
    ex.GetNote(ex[1], t, text);
    EXPECT_EQ(t, 1500);
    EXPECT_EQ(text, "Hello");

    ASSERT_EQ(ex[2]->Kind, kCmdDelay);
    EXPECT_EQ(static_cast<const TDelayCommand*>(ex[2])->Delay, 750);
    ASSERT_EQ(ex[3]->Kind, kCmdOpenFile);
    EXPECT_EQ(static_cast<const TShowCmdOpenFile*>(ex[3])->FileName, "pic.jpg"); // no file, no folder
    EXPECT_EQ(AsMouse(ex[4])->ScaleY, 1);
}

TEST(ExampleShowFile, WritesTheLayoutWithZeroReservedBytes) {
    TPluginExample ex;
    ASSERT_TRUE(Load(ex, Fixture(0x5A)));
    EXPECT_EQ(Save(ex), Fixture(0).bytes());

    // A show built in memory: the recorder's path.
    TPluginExample made;
    made.Header.ReferenceWidth = 300;
    made.Header.ReferenceHeight = 120;
    made.Languages = {"English", kRussian};
    made.Snapshot.Write("\x01\x02\x03\x04\x05", 5);
    made.ImageInfo = {640, 480, 12345, "photo.jpg"};
    TMouseCommand m;
    m.Kind = 7; // AddAction makes it a mouse command whatever it says
    m.Action = kActLButtonClick;
    m.Anchor = snImage1;
    m.X = -3;
    m.Y = 17;
    m.ScaleX = 1;
    made.AddAction(m);
    made.SetCurrentLanguage(1);
    made.InsertNote(2000, "\xCF\xF0\xE8\xE2\xE5\xF2", 1);
    made.SetCurrentLanguage(0);
    made.SetNote(made[1], 1500, "Hello");
    made.AddDelay(750);
    auto f = std::make_unique<TShowCmdOpenFile>();
    f->FileName = "pic.jpg";
    made.Add(std::move(f));
    TMouseCommand move;
    move.Action = kActMouseMove;
    move.Anchor = snRelative;
    move.X = move.Y = 4;
    move.ScaleY = 1;
    made.AddAction(move);
    EXPECT_EQ(Save(made), Fixture(0).bytes());
    EXPECT_EQ(made.Header.Version, 3u);
}

TEST(ExampleShowFile, ImageNameIsCutToThirtyCharacters) {
    TPluginExample ex;
    ex.ImageInfo.ImageName = std::string(40, 'n');
    const std::vector<uint8_t> bytes = Save(ex);
    // signature 7, header 92, no languages 4, no snapshot 4, then the image block.
    const size_t name = 7 + 92 + 4 + 4 + 12;
    EXPECT_EQ(std::string(bytes.begin() + name, bytes.begin() + name + 30), std::string(30, 'n'));
    EXPECT_EQ(bytes[name + 30], 0);
    EXPECT_EQ(bytes.size(), name + 32 + 4);

    // A name field without terminator is read as its first 30 characters.
    TBytes b = ShowHeader().add(Languages({})).u32(0).i32(1).i32(1).i32(0).fill(31, 'x').u8(0).u32(0);
    ASSERT_TRUE(Load(ex, b));
    EXPECT_EQ(ex.ImageInfo.ImageName, std::string(30, 'x'));
}

struct BadShow {
    const char* name;
    TBytes bytes;
    uint8_t code;
    int message;
};

TEST(ExampleShowFile, RefusedFilesReportTheirMessageAndKeepTheExample) {
    const TBytes good = Fixture();
    auto cut = [&](size_t n) {
        return TBytes{std::vector<uint8_t>(good.bytes().begin(), good.bytes().begin() + n)};
    };
    auto withCommands = [](const TBytes& langs, const TBytes& commands, uint32_t count, int32_t refW = 300) {
        return ShowHeader(3, refW).add(langs).u32(0).add(ImageBlock(1, 1, 0, "")).u32(count).add(commands);
    };
    const TBytes two = Languages({"a", "b"});
    {
        // The builder itself gives files that load; only the named fault makes the cases below fail.
        TPluginExample control;
        ASSERT_TRUE(
            Load(control, withCommands(two, Note({{1, "x"}, {2, "y"}}).add(Mouse(0, 5, 1, 1, 1, 1)), 2)));
        ASSERT_TRUE(Load(control, withCommands(two, Mouse(0, 5, 1, 1, 0, 0), 1, 0)));
    }
    const std::vector<BadShow> cases = {
        {"other signature", TBytes().raw("QZPSHOX").fill(200, 0), kShowBadSignature, 22},
        {"empty file", TBytes(), kShowBadSignature, 22},
        {"version 2", ShowHeader(2).add(Languages({})).u32(0), kShowBadVersion, 23},
        {"version 4", ShowHeader(4).add(Languages({})).u32(0), kShowBadVersion, 23},
        {"ends inside the header", cut(7 + 50), kShowReadError, 24},
        {"ends inside the languages", cut(7 + 92 + 8), kShowReadError, 24},
        {"ends inside the snapshot", cut(7 + 92 + 4 + 11 + 11 + 4 + 2), kShowReadError, 24},
        {"ends inside the image block", cut(7 + 92 + 26 + 9 + 20), kShowReadError, 24},
        {"ends inside the command list", cut(good.size() - 10), kShowReadError, 24},
        {"command kind 7", withCommands(two, TBytes().u8(7).fill(60, 0), 1), kShowReadError, 24},
        {"huge language count", ShowHeader().u32(0xFFFFFFFFu).text("a"), kShowReadError, 24},
        {"huge snapshot size", ShowHeader().add(Languages({})).u32(0xFFFFFFF0u).fill(64, 1), kShowReadError,
         24},
        {"huge command count", withCommands(two, Delay(1), 0xFFFFFFFFu), kShowReadError, 24},
        {"huge note count", withCommands(two, TBytes().u8(1).u32(0x7FFFFFFF).i32(1).text("x"), 1),
         kShowReadError, 24},
        {"huge text length", withCommands(two, TBytes().u8(1).u32(2).i32(1).u32(0xFFFFFF00u).raw("x"), 1),
         kShowReadError, 24},
    };
    for (const BadShow& bc : cases) {
        SCOPED_TRACE(bc.name);
        TPluginExample ex;
        BuildTwoLanguageExample(ex);
        ex.FileName = "C:\\shows\\demo.epf";
        ex.ImageInfo = {7, 8, 9, "before.jpg"};
        std::vector<int> shown;
        ex.OnError = [&](int message, const std::string& arg) {
            shown.push_back(message);
            EXPECT_EQ(arg, "C:\\shows\\demo.epf");
        };
        EXPECT_FALSE(Load(ex, bc.bytes));
        EXPECT_EQ(ex.Status, bc.code);
        EXPECT_EQ(shown, std::vector<int>{bc.message});
        EXPECT_EQ(ex.LastError.Message, bc.message);
        // Nothing of the refused file reached the example.
        EXPECT_EQ(ex.Count(), 3);
        EXPECT_EQ(ex.Languages.size(), 2u);
        EXPECT_EQ(ex.ImageInfo.ImageName, "before.jpg");
    }
}

// Whole shows that the editor can make load: a note list of another length than the languages
// is padded with empty notes or cut to them, and a scaled command in a show without a reference
// size is kept (it plays unscaled).
TEST(ExampleShowFile, OddNoteCountsAndNoReferenceSizeLoad) {
    auto withCommands = [](const TBytes& commands, uint32_t count, int32_t refW) {
        return ShowHeader(3, refW)
            .add(Languages({"a", "b"}))
            .u32(0)
            .add(ImageBlock(1, 1, 0, ""))
            .u32(count)
            .add(commands);
    };
    TPluginExample ex;
    ASSERT_TRUE(Load(ex, withCommands(Note({{1, "x"}}).add(Note({{1, "p"}, {2, "q"}, {3, "r"}})), 2, 300)));
    ASSERT_EQ(ex.Count(), 2);
    const auto& shorter = static_cast<const TNoteCommand&>(*ex[0]);
    ASSERT_EQ(shorter.Notes.Count(), 2);
    EXPECT_EQ(shorter.Notes[0]->Text, "x");
    EXPECT_EQ(shorter.Notes[1]->Text, "");
    EXPECT_EQ(shorter.Notes[1]->Time, 0);
    const auto& longer = static_cast<const TNoteCommand&>(*ex[1]);
    ASSERT_EQ(longer.Notes.Count(), 2);
    EXPECT_EQ(longer.Notes[1]->Text, "q");
    // The second language reads its padded note; adding a third gives every note command three.
    ex.SetCurrentLanguage(1);
    int32_t time = -1;
    std::string text = "?";
    ex.GetNote(ex[0], time, text);
    EXPECT_EQ(text, "");
    ex.AddLanguage("c");
    EXPECT_EQ(static_cast<const TNoteCommand&>(*ex[1]).Notes.Count(), 3);

    ASSERT_TRUE(Load(ex, withCommands(Mouse(0, 5, 40, 7, 1, 1), 1, 0)));
    ASSERT_EQ(ex.Count(), 1);
    const auto& m = static_cast<const TMouseCommand&>(*ex[0]);
    EXPECT_EQ(m.ScaleX, 1);
    EXPECT_EQ(ScaleCoordinate(m.X, 500, ex.Header.ReferenceWidth), 40);
}

TEST(ExampleShowFile, SavedAndLoadedAgainIsIdentical) {
    TPluginExample ex, back;
    BuildTwoLanguageExample(ex);
    ex.Header.ReferenceWidth = 250;
    ex.Snapshot.Write("snap", 4);
    ex.ImageInfo = {100, 50, 777, "x.tif"};
    TMouseCommand m;
    m.Action = kActRButtonDblClk;
    m.Anchor = 0x1234; // only the low byte means anything, the rest travels along
    m.ScaleX = 1;
    ex.AddAction(m);
    const std::vector<uint8_t> bytes = Save(ex);
    ASSERT_TRUE(Load(back, TBytes{bytes}));
    EXPECT_EQ(Save(back), bytes);
    EXPECT_EQ(AsMouse(back[3])->Anchor, 0x1234u);
}

// ---- Files on disk ----

TEST(ExampleShowFiles, OpenFileCommandIsStoredBareAndReadInTheExampleFolder) {
    TScratchFolder a, b;
    TPluginExample ex;
    auto f = std::make_unique<TShowCmdOpenFile>();
    f->FileName = b.File("pic.jpg");
    ex.Add(std::move(f));
    const std::string path = a.File("demo.epf");
    ASSERT_TRUE(ex.SaveToFile(path));
    EXPECT_EQ(ex.FileName, path);
    EXPECT_EQ(ReadWholeFile(path), ShowHeader(3, 0, 0)
                                       .add(Languages({}))
                                       .u32(0)
                                       .add(ImageBlock(0, 0, 0, ""))
                                       .u32(1)
                                       .add(OpenFile("pic.jpg"))
                                       .bytes());
    TPluginExample back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.FileName, path);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(static_cast<const TShowCmdOpenFile*>(back[0])->FileName, a.File("pic.jpg"));
}

// A stored name that would lead out of the example's folder keeps only its last part, or none.
TEST(ExampleShowFiles, OpenFileNamesStayInTheExampleFolder) {
    TScratchFolder a;
    const struct {
        std::string stored, read; // read: the name after the example's folder
    } cases[] = {
        {"pic.jpg", "pic.jpg"},
        {"..\\..\\secret.txt", "secret.txt"},
        {"../secret.txt", "secret.txt"},
        {"C:\\Windows\\win.ini", "win.ini"},
        {"C:win.ini", "win.ini"},
        {"sub/pic.jpg", "pic.jpg"},
        {"..", ""},
        {"..\\..", ""},
        {"pic.jpg.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string path = a.File("demo.epf");
        WriteFile(path, ShowHeader(3, 0, 0)
                            .add(Languages({}))
                            .u32(0)
                            .add(ImageBlock(0, 0, 0, ""))
                            .u32(1)
                            .add(OpenFile(c.stored))
                            .bytes());
        TPluginExample back;
        ASSERT_TRUE(back.LoadFromFile(path));
        ASSERT_EQ(back.Count(), 1);
        const std::string& name = static_cast<const TShowCmdOpenFile*>(back[0])->FileName;
        EXPECT_EQ(name, path.substr(0, path.size() - std::string("demo.epf").size()) + c.read);
    }
}

TEST(ExampleShowFiles, FailedLoadEmptiesTheFileNameAndNamesThePath) {
    TScratchFolder dir;
    const std::string path = dir.File("short.epf");
    const TBytes fixture = Fixture();
    WriteFile(path, std::vector<uint8_t>(fixture.bytes().begin(), fixture.bytes().end() - 3));
    TPluginExample ex;
    ex.FileName = "old.epf";
    int calls = 0;
    ex.OnError = [&](int, const std::string&) { ++calls; };
    EXPECT_FALSE(ex.LoadFromFile(path));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ex.LastError.Message, 24);
    EXPECT_EQ(ex.LastError.Argument, path);
    EXPECT_EQ(ex.FileName, "");

    // A missing file says nothing.
    ex.LastError = {};
    EXPECT_FALSE(ex.LoadFromFile(dir.File("none.epf")));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ex.LastError.Code, 0);
    EXPECT_EQ(ex.FileName, "");
}

TEST(ExampleShowFiles, FailedSaveReportsAndKeepsThePreviousFile) {
    TScratchFolder dir;
    const std::string path = dir.File("demo.epf");
    TPluginExample ex;
    ex.AddDelay(10);
    ASSERT_TRUE(ex.SaveToFile(path));
    const std::vector<uint8_t> before = ReadWholeFile(path);

    // A read-only file is not replaced.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ex.AddDelay(20);
    EXPECT_FALSE(ex.SaveToFile(path));
    EXPECT_EQ(ex.Status, kShowWriteError);
    EXPECT_EQ(ex.LastError.Message, 25);
    EXPECT_EQ(ex.LastError.Argument, path);
    EXPECT_EQ(ex.FileName, "");
    EXPECT_EQ(ReadWholeFile(path), before);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

// ---- The model the editor works on ----

TEST(ExampleLanguages, AddRenameDeleteKeepNotesInStep) {
    TPluginExample ex;
    BuildTwoLanguageExample(ex);

    ex.AddLanguage("English");
    ASSERT_EQ(ex.Languages.size(), 3u);
    for (int i : {0, 2}) {
        const TNoteCommand* n = AsNote(ex[i]);
        ASSERT_EQ(n->Notes.Count(), 3);
        EXPECT_EQ(n->Notes[2]->Time, 0);
        EXPECT_EQ(n->Notes[2]->Text, "");
    }
    ex.AddLanguage("eNGLISH");
    ex.AddLanguage("\xF0\xF3\xF1\xF1\xEA\xE8\xE9"); // "русский"
    EXPECT_EQ(ex.Languages.size(), 3u);
    EXPECT_EQ(AsNote(ex[0])->Notes.Count(), 3);

    ex.RenameLanguage(3, "x");
    ex.RenameLanguage(-1, "x");
    ex.RenameLanguage(2, "British");
    EXPECT_EQ(ex.Languages, (std::vector<std::string>{"Deutsch", kRussian, "British"}));

    ex.DeleteLanguage(0);
    ex.DeleteLanguage(5);
    EXPECT_EQ(ex.Languages, (std::vector<std::string>{kRussian, "British"}));
    ex.SetCurrentLanguage(0);
    int32_t t;
    std::string text;
    ex.GetNote(ex[0], t, text);
    EXPECT_EQ(text, "");
    ex.GetNote(ex[2], t, text);
    EXPECT_EQ(t, 200);
    EXPECT_EQ(text, "dva");
    EXPECT_EQ(AsNote(ex[2])->Notes.Count(), 2);
}

TEST(ExampleLanguages, CurrentLanguageAndNotesOutsideTheLanguages) {
    TPluginExample ex;
    EXPECT_EQ(ex.CurrentLanguage(), -1);
    EXPECT_EQ(ex.InsertNote(10, "x", 0), -1);
    EXPECT_EQ(ex.Count(), 0);

    BuildTwoLanguageExample(ex);
    ex.SetCurrentLanguage(1);
    EXPECT_EQ(ex.CurrentLanguage(), 1);
    ex.SetCurrentLanguage(2);
    EXPECT_EQ(ex.CurrentLanguage(), 0);
    ex.SetCurrentLanguage(-4);
    EXPECT_EQ(ex.CurrentLanguage(), 0);

    // The note added in language 1 has an empty note in language 0.
    int32_t t = -1;
    std::string text = "?";
    ex.GetNote(ex[2], t, text);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(text, "");

    // A delay command has no note; SetNote leaves it alone.
    ex.SetNote(ex[1], 5, "no");
    ex.GetNote(ex[1], t, text);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(static_cast<const TDelayCommand*>(ex[1])->Delay, 50);

    // With the languages gone no note can be read or written.
    ex.DeleteLanguage(1);
    ex.DeleteLanguage(0);
    EXPECT_EQ(ex.CurrentLanguage(), -1);
    ex.SetNote(ex[0], 9, "z");
    ex.GetNote(ex[0], t, text);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(AsNote(ex[0])->Notes.Count(), 0);
}

TEST(ExampleModel, ClearAndAssign) {
    TPluginExample ex;
    BuildTwoLanguageExample(ex);
    ex.Header = {3, 10, 20};
    ex.Snapshot.Write("abc", 3);
    ex.ImageInfo = {1, 2, 3, "img.jpg"};
    ex.FileName = "f.epf";

    TPluginExample copy;
    copy.ImageInfo = {9, 9, 9, "mine.jpg"};
    copy.Assign(ex);
    EXPECT_EQ(copy.CurrentLanguage(), 0);
    EXPECT_EQ(copy.Header, ex.Header);
    EXPECT_EQ(copy.Snapshot.Bytes(), ex.Snapshot.Bytes());
    EXPECT_EQ(copy.Languages, ex.Languages);
    EXPECT_EQ(copy.ImageInfo.ImageName, "mine.jpg");
    EXPECT_EQ(copy.FileName, "");
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_NE(copy[0], ex[0]);
    copy.SetNote(copy[0], 1, "changed");
    int32_t t;
    std::string text;
    ex.SetCurrentLanguage(0);
    ex.GetNote(ex[0], t, text);
    EXPECT_EQ(text, "eins");

    ex.Clear();
    EXPECT_EQ(ex.Count(), 0);
    EXPECT_EQ(ex.Languages.size(), 0u);
    EXPECT_EQ(ex.Snapshot.Size(), 0u);
    EXPECT_EQ(ex.Header, TExampleHeader{});
    EXPECT_EQ(ex.ImageInfo.ImageName, "img.jpg");
    EXPECT_EQ(ex.FileName, "f.epf");
}

TEST(ExampleModel, InsertPositions) {
    TPluginExample ex;
    ex.Languages = {"en"};
    ex.SetCurrentLanguage(0);
    ex.AddDelay(1);
    ex.AddDelay(2);
    ex.InsertDelay(3, 1);
    EXPECT_EQ(ex.InsertNote(5, "n", 99), 3);
    EXPECT_EQ(ex.InsertNote(6, "m", -2), 0);
    std::vector<int> kinds;
    for (int i = 0; i < ex.Count(); ++i)
        kinds.push_back(ex[i]->Kind);
    EXPECT_EQ(kinds, (std::vector<int>{kCmdNote, kCmdDelay, kCmdDelay, kCmdDelay, kCmdNote}));
    EXPECT_EQ(static_cast<const TDelayCommand*>(ex[2])->Delay, 3);
}

// ---- Helpers for the player and recorder ----

TEST(ExampleHelpers, ImageChecksumSumsTheFirst256TBytes) {
    std::vector<uint8_t> px(300, 255);
    EXPECT_EQ(ImageChecksum(px), 256u * 255u);
    const uint8_t few[3] = {200, 100, 7};
    EXPECT_EQ(ImageChecksum(few), 307u);
    EXPECT_EQ(ImageChecksum({}), 0u);
}

TEST(ExampleHelpers, ScaleCoordinateRoundsTiesToEvenAndSurvivesNoReference) {
    EXPECT_EQ(ScaleCoordinate(1, 3, 2), 2);   // 1.5
    EXPECT_EQ(ScaleCoordinate(1, 5, 2), 2);   // 2.5
    EXPECT_EQ(ScaleCoordinate(-1, 5, 2), -2); // -2.5
    EXPECT_EQ(ScaleCoordinate(100, 450, 300), 150);
    EXPECT_EQ(ScaleCoordinate(100, 450, 0), 100);
    EXPECT_EQ(ScaleCoordinate(INT32_MAX, INT32_MAX, 1), INT32_MAX);
}

TEST(ExampleHelpers, NamesAndPaths) {
    EXPECT_EQ(MouseActionName(kActMoveWindow), "MOVEWINDOW");
    EXPECT_EQ(MouseActionName(kActionCount), "");
    EXPECT_EQ(AnchorName(snImage2), "snImage2");
    EXPECT_EQ(AnchorName(snpnlScale2), "snpnlScale2");
    EXPECT_EQ(AnchorName(27), "");
    EXPECT_EQ(ExtractFileDir("C:\\a\\b.epf"), "C:\\a\\");
    EXPECT_EQ(ExtractFileName("/x/y/pic.jpg"), "pic.jpg");
    EXPECT_EQ(ExtractFileDir("b.epf"), "");
}
