// The collection organizer without its window: the table and layout, the caption, the files it
// opens and saves, Copy To and Paste From, the clipboard commands, delete, edit, the icons and
// the action states.
#include "collections/CollectionOrganizer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "PaletteFixtures.h"
#include "TestSupport.h"
#include "collections/ColorClipboard.h"
#include "collections/ProgramFiles.h"
#include "localization/Language.h"
#include "localization/ProfileFile.h"

namespace {

using I = TCollectionOrganizerId;
const std::string kLanguageDir = TINTGATE_LANGUAGE_SOURCE_DIR;
const std::string kBase = "Collection Organizer";

// An entry with a picture of w x h 24-bit pixels and reserved words as a file may carry them.
TPaletteColor PictureEntry(uint8_t r, const std::string& comment, int32_t w, int32_t h) {
    TPaletteColor e = RgbEntry(r, 10, 20, comment);
    e.DIB = PackedDibBytes(w, h, 24, 0, 0, size_t((w * 3 + 3) / 4 * 4) * size_t(h));
    e.Reserved1 = 7;
    e.Reserved2 = 9;
    return e;
}

std::vector<uint8_t> CollectionBytes(const std::vector<TPaletteColor>& entries) {
    TPaletteList list;
    for (const TPaletteColor& e : entries)
        list.Add(std::make_unique<TPaletteColor>(e));
    TMemoryStream s;
    EXPECT_TRUE(list.SaveToStream(s));
    return std::move(s.Bytes());
}

std::vector<TPaletteColor> Entries(const TPaletteList& list) {
    std::vector<TPaletteColor> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(*list[i]);
    return out;
}

struct TOrganizerTest : testing::Test {
    TScratchFolder folder;
    TPalettePanelModel strip;
    TCollectionOrganizer organizer{FileExistsAt};
    void SetUp() override {
        FillStrip(strip, 5);
        organizer.Attach(strip, kBase);
        organizer.SetCollectionsFolder(folder.Folder());
    }
    std::string WriteCollection(const std::string& name, const std::vector<TPaletteColor>& entries) {
        const std::string path = folder.File(name);
        WriteFileBytes(path, CollectionBytes(entries));
        return path;
    }
};

} // namespace

TEST(CollectionOrganizerTable, NamesTagsAndPlaces) {
    std::set<std::string> names;
    std::set<int32_t> tags;
    const TRect client = CollectionOrganizerClient();
    const TFormLayout l = LayoutCollectionOrganizer(client.right, client.bottom);
    for (const TComponentRow& row : CollectionOrganizerRows()) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        if (row.tag) {
            EXPECT_TRUE(tags.insert(row.tag).second) << row.name;
        }
        if (row.parent != kFormParent) {
            EXPECT_LT(row.parent, row.id) << row.name;
        }
        if (!row.Windowed()) continue;
        ASSERT_TRUE(l.PlacedAt(row.id)) << row.name;
        const TRect& r = l.RectAt(row.id);
        const TRect parent = row.parent == kFormParent ? client : l.RectAt(row.parent);
        EXPECT_GE(r.left, 0) << row.name;
        EXPECT_GE(r.top, 0) << row.name;
        EXPECT_LE(r.right, parent.right - parent.left) << row.name;
        EXPECT_LE(r.bottom, parent.bottom - parent.top) << row.name;
    }
    // Every Tag of 2000..2021 belongs to exactly one component.
    for (int32_t t = 2000; t <= 2021; ++t)
        EXPECT_TRUE(tags.count(t)) << t;
    EXPECT_EQ(tags.size(), 22u);
    // The tool buttons stand side by side; the list fills the rest, also when the window grows.
    const TFormLayout big = LayoutCollectionOrganizer(900, 700);
    EXPECT_EQ(big.Rect(I::ColorListView), (TRect{0, big.Rect(I::CollectionToolBar).bottom, 900, 700}));
    for (uint16_t a = RowIndex(I::OpenToolButton); a < RowIndex(I::DeleteToolButton); ++a)
        EXPECT_LE(l.RectAt(a).right, l.RectAt(a + 1).left) << CollectionOrganizerRows()[a].name;
}

TEST(CollectionOrganizerTable, EveryKeyIsInBothLanguageFiles) {
    for (const char* file : {"English.ini", "Russian.ini"}) {
        SCOPED_TRACE(file);
        const std::optional<TProfileFile> ini = TProfileFile::FromFile(kLanguageDir + "/" + file);
        ASSERT_TRUE(ini);
        std::set<uint32_t> keys{kKeyCaption,    kKeyCollections, kKeyModified,  kKeyNotPalette,
                                kKeyBadVersion, kKeyReadError,   kKeyWriteError};
        for (const TOrganizerText& t : OrganizerTexts())
            keys.insert(t.key);
        for (const TComponentRow& row : CollectionOrganizerRows())
            if (row.tag) keys.insert(static_cast<uint32_t>(row.tag));
        for (uint32_t key : keys)
            EXPECT_FALSE(ini->ReadString("Common", std::to_string(key)).empty()) << key;
        TLanguage language;
        ASSERT_TRUE(language.LoadFromFile(kLanguageDir + "/" + file));
        language.SelectSection("Messages");
        for (const TComponentRow& row : CollectionOrganizerRows())
            for (int16_t n : {row.captionMessage, row.hintMessage})
                if (n) {
                    EXPECT_FALSE(language.GetMessage(n).empty()) << row.name << " " << n;
                }
    }
}

TEST(CollectionOrganizerTable, StatusMessagesAndTheirDefaults) {
    const struct {
        uint8_t status;
        uint32_t key;
        const char* text;
    } cases[] = {
        {kPaletteOk, 0, ""},
        {kPaletteNotCollection, 603, "FileIsNotPalette"},
        {kPaletteBadVersion, 604, "Not Supported Collection Version"},
        {kPaletteReadError, 605, "Collection File Read Error"},
        {kPaletteWriteError, 606, "CollectionFileWriteError"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusMessageKey(c.status), c.key) << int(c.status);
        EXPECT_STREQ(OrganizerDefaultText(c.key), c.text);
    }
    EXPECT_STREQ(OrganizerDefaultText(602), "Collection Was Modified");
}

TEST(CollectionOrganizerCaption, NameInsideTheFolderWholePathOutside) {
#ifdef _WIN32
    const std::string dir = "C:\\Data\\Collections\\";
    const std::string other = "C:\\Elsewhere\\";
#else
    const std::string dir = "/data/Collections/";
    const std::string other = "/elsewhere/";
#endif
    const struct {
        std::string path, display, caption;
    } cases[] = {
        {dir + "default.col", "default", kBase},
        {dir + "DEFAULT.COL", "DEFAULT", kBase},
        {dir + "Greens.col", "Greens", "Greens - " + kBase},
        {dir + "skin.tones.col", "skin.tones", "skin.tones - " + kBase},
        {dir + "sub/../Greens.col", dir + "sub/../Greens", dir + "sub/../Greens - " + kBase},
        {other + "Greens.col", other + "Greens", other + "Greens - " + kBase},
        {other + "default.col", other + "default", other + "default - " + kBase},
        {"", "", kBase},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CollectionDisplayName(c.path, dir), c.display);
        EXPECT_EQ(OrganizerCaption(CollectionDisplayName(c.path, dir), kBase), c.caption);
    }
    // The folder compares without regard to case, Cyrillic letters (code page 1251) included.
    std::string upper = dir, lower = dir;
    for (char& ch : upper)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(CollectionDisplayName(upper + "Greens.col", dir), "Greens");
    EXPECT_EQ(CollectionDisplayName(dir + "\xCF\xE0\xEF\xEA\xE0/x.col", dir + "\xEF\xE0\xEF\xEA\xE0/"), "x");
}

TEST_F(TOrganizerTest, OpenFindsANameInTheFolderAndTakesItsColours) {
    const std::vector<TPaletteColor> greens{RgbEntry(0, 200, 0, "green"), PictureEntry(1, "leaf", 10, 6)};
    const std::string path = WriteCollection("Greens.col", greens);
    strip.Modified = true;
    const TCollectionOrganizer::TFileResult r = organizer.OpenFile("Greens.col");
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.message, 0u);
    EXPECT_TRUE(r.refill);
    EXPECT_EQ(Entries(strip.List()), greens);
    EXPECT_FALSE(strip.Modified);
    EXPECT_EQ(strip.PressedButton(), 0);
    EXPECT_EQ(organizer.CurrentFile(), path);
    EXPECT_EQ(organizer.Caption(), "Greens - " + kBase);
}

TEST_F(TOrganizerTest, AMissingFileChangesNothing) {
    strip.Modified = true;
    organizer.SetCurrentFile(folder.File("mine.col"));
    const TCollectionOrganizer::TFileResult r = organizer.OpenFile(folder.File("gone.col"));
    EXPECT_TRUE(r.ignored);
    EXPECT_EQ(r.message, 0u);
    EXPECT_EQ(strip.Count(), 5);
    EXPECT_TRUE(strip.Modified);
    EXPECT_EQ(organizer.CurrentFile(), folder.File("mine.col"));
    EXPECT_TRUE(organizer.OpenFile("").ignored);
}

TEST_F(TOrganizerTest, AFailedOpenShowsItsMessageKeepsTheColoursAndForgetsTheFile) {
    std::vector<uint8_t> badVersion = CollectionBytes({RgbEntry(1, 2, 3)});
    badVersion[8] = 4;
    std::vector<uint8_t> badMagic = CollectionBytes({RgbEntry(1, 2, 3)});
    badMagic[0] = 'X';
    std::vector<uint8_t> badComment = CollectionBytes({RgbEntry(1, 2, 3, "abc")});
    badComment[36 + 28] = 0xFF; // comment length far beyond the file
    badComment[36 + 31] = 0x7F;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t message;
    } cases[] = {
        {"magic.col", badMagic, 603},
        {"version.col", badVersion, 604},
        {"short.col", std::vector<uint8_t>{'Q', 'Z', 'P', 'A', 'L'}, 605},
        {"comment.col", badComment, 605},
    };
    const std::vector<TPaletteColor> before = Entries(strip.List());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        WriteFileBytes(path, c.bytes);
        organizer.SetCurrentFile(folder.File("mine.col"));
        const TCollectionOrganizer::TFileResult r = organizer.OpenFile(path);
        EXPECT_FALSE(r.done);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(Entries(strip.List()), before);
        EXPECT_TRUE(organizer.CurrentFile().empty());
        EXPECT_TRUE(organizer.SaveNeedsName());
        EXPECT_EQ(organizer.Caption(), kBase);
    }
}

TEST_F(TOrganizerTest, SaveWritesNoTrailerAndAFailedSaveKeepsTheOldFile) {
    strip.List()[1]->DIB = PictureEntry(0, "", 3, 2).DIB;
    strip.Modified = true;
    const std::string path = folder.File("Saved.col");
    const TCollectionOrganizer::TFileResult r = organizer.SaveFile(path);
    EXPECT_TRUE(r.done);
    EXPECT_FALSE(strip.Modified);
    EXPECT_EQ(organizer.CurrentFile(), path);
    EXPECT_EQ(FileBytes(path), CollectionBytes(Entries(strip.List())));

    strip.Modified = true;
    const TCollectionOrganizer::TFileResult failed = organizer.SaveFile(folder.File("no/such/folder/x.col"));
    EXPECT_FALSE(failed.done);
    EXPECT_EQ(failed.message, 606u);
    EXPECT_TRUE(strip.Modified);
    EXPECT_EQ(organizer.CurrentFile(), path);
}

TEST_F(TOrganizerTest, CopyToWritesOnlyTheSelection) {
    organizer.SetCurrentFile(folder.File("mine.col"));
    const std::vector<TPaletteColor> before = Entries(strip.List());
    const int selected[] = {1, 3};
    organizer.BeginCopyTo(selected);
    EXPECT_FALSE(organizer.EditingStrip());
    const std::string path = folder.File("two.col");
    EXPECT_TRUE(organizer.SaveFile(path).done);
    organizer.EndTemporary();
    EXPECT_TRUE(organizer.EditingStrip());

    TPaletteList written;
    TFileStream in(path, TFileStream::Mode::Read);
    ASSERT_TRUE(written.LoadFromStream(in));
    EXPECT_EQ(Entries(written), (std::vector<TPaletteColor>{before[1], before[3]}));
    EXPECT_EQ(Entries(strip.List()), before);
    EXPECT_FALSE(strip.Modified);
    EXPECT_EQ(organizer.CurrentFile(), folder.File("mine.col"));
}

TEST_F(TOrganizerTest, PasteFromAppendsAndKeepsTheCaption) {
    organizer.SetCurrentFile(folder.File("Mine.col"));
    const std::vector<TPaletteColor> more{RgbEntry(9, 9, 9, "nine"), PictureEntry(8, "eight", 4, 4)};
    const std::string path = WriteCollection("More.col", more);
    const std::vector<TPaletteColor> before = Entries(strip.List());

    organizer.BeginPasteFrom();
    EXPECT_TRUE(organizer.OpenFile(path).done);
    const TCollectionOrganizer::TFileResult r = organizer.EndTemporary();
    EXPECT_TRUE(r.refill);
    std::vector<TPaletteColor> expected = before;
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(Entries(strip.List()), expected);
    EXPECT_TRUE(strip.Modified);
    EXPECT_EQ(organizer.CurrentFile(), folder.File("Mine.col"));
    EXPECT_EQ(organizer.Caption(), "Mine - " + kBase);

    // An empty collection adds nothing and leaves the flag; a bad one keeps the current file.
    strip.Modified = false;
    const std::string empty = WriteCollection("Empty.col", {});
    organizer.BeginPasteFrom();
    EXPECT_TRUE(organizer.OpenFile(empty).done);
    organizer.EndTemporary();
    EXPECT_EQ(strip.Count(), 7);
    EXPECT_FALSE(strip.Modified);
    WriteFileBytes(folder.File("bad.col"), {'n', 'o'});
    organizer.BeginPasteFrom();
    EXPECT_EQ(organizer.OpenFile(folder.File("bad.col")).message, 605u);
    organizer.EndTemporary();
    EXPECT_EQ(strip.Count(), 7);
    EXPECT_EQ(organizer.CurrentFile(), folder.File("Mine.col"));
}

TEST_F(TOrganizerTest, CopyAndPasteCarryEveryFieldButTheReservedWords) {
    strip.List().Clear();
    strip.AddColor(PictureEntry(1, "first\r\nline two", 5, 3));
    TPaletteColor cmyk = MakePaletteColor(ColorToInternal(TSpaceColor{kModeCMYK, {10, 20, 30, 40}}), "ink");
    strip.AddColor(cmyk);
    strip.AddColor(RgbEntry(3, 3, 3, ""));
    const int selected[] = {2, 0};
    const std::vector<uint8_t> bytes = organizer.Copy(selected);

    TPalettePanelModel other;
    TCollectionOrganizer second{FileExistsAt};
    second.Attach(other, kBase);
    TPaletteActions a;
    ASSERT_TRUE(second.Paste(bytes, a));
    ASSERT_EQ(other.Count(), 2);
    // In the order of the list, whatever the order of the selection.
    TPaletteColor expected = *strip.List()[0];
    expected.Reserved1 = expected.Reserved2 = 0;
    EXPECT_EQ(*other.List()[0], expected);
    EXPECT_EQ(*other.List()[1], *strip.List()[2]);
    EXPECT_TRUE(other.Modified);
    EXPECT_EQ(other.PressedButton(), 1);

    // A cut-off payload adds nothing.
    for (size_t n : {size_t(0), size_t(1), bytes.size() / 2, bytes.size() - 1}) {
        TPaletteActions none;
        EXPECT_FALSE(second.Paste(std::span(bytes.data(), n), none)) << n;
        EXPECT_EQ(other.Count(), 2);
    }
    // The strip's format is not this one.
    TPaletteActions none;
    second.Paste(EncodeQZColors(*strip.List()[0]), none);
    EXPECT_EQ(other.Count(), 2);
}

TEST_F(TOrganizerTest, DeleteRemovesTheSelectionAndAllLeavesNothingSelected) {
    strip.SetPressedButton(4);
    const std::vector<TPaletteColor> before = Entries(strip.List());
    TPaletteActions a;
    const int some[] = {3, 0, 3};
    ASSERT_TRUE(organizer.Delete(some, a));
    EXPECT_EQ(Entries(strip.List()), (std::vector<TPaletteColor>{before[1], before[2], before[4]}));
    EXPECT_TRUE(strip.Modified);
    EXPECT_EQ(strip.PressedButton(), 2); // the strip's selection stays within the list
    EXPECT_TRUE(a.colorChanged);

    const int all[] = {0, 1, 2};
    ASSERT_TRUE(organizer.Delete(all, a));
    EXPECT_TRUE(strip.IsEmpty());
    EXPECT_EQ(strip.PressedButton(), -1);
    EXPECT_TRUE(strip.Paint().buttons.empty());
    EXPECT_EQ(ReselectIndex(2, strip.Count()), -1);
    EXPECT_FALSE(organizer.Delete(all, a));
}

TEST_F(TOrganizerTest, EditKeepsThePictureAndTheReservedWords) {
    *strip.List()[2] = PictureEntry(5, "old", 6, 6);
    const auto start = organizer.EditStart(2);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->first, "old");
    EXPECT_EQ(start->second, PaletteColorToSpaceColor(*strip.List()[2]));
    const TPaletteColor before = *strip.List()[2];
    TPaletteActions a;
    const TSpaceColor cmyk = ColorToInternal(TSpaceColor{kModeCMYK, {1, 2, 3, 4}});
    ASSERT_TRUE(organizer.EditFromDialog(2, cmyk, "new", a));
    const TPaletteColor& after = *strip.List()[2];
    EXPECT_EQ(after.Comment, "new");
    EXPECT_EQ(after.Type, 1u);
    EXPECT_EQ(PaletteColorToSpaceColor(after), cmyk);
    EXPECT_EQ(after.DIB, before.DIB);
    EXPECT_EQ(after.Reserved1, 7u);
    EXPECT_EQ(after.Reserved2, 9u);
    EXPECT_TRUE(strip.Modified);
    EXPECT_FALSE(organizer.EditStart(5));
    EXPECT_FALSE(organizer.EditFromDialog(-1, cmyk, "x", a));
}

TEST_F(TOrganizerTest, AddStartsFromTheFirstSelectedColourAndAppendsAsTheStripDoes) {
    *strip.List()[3] = RgbEntry(10, 20, 30, "x");
    const int selected[] = {4, 3};
    EXPECT_EQ(organizer.AddStart(selected), (TSpaceColor{kModeRGB, {10, 20, 30, 0}}));
    EXPECT_EQ(organizer.AddStart({}), (TSpaceColor{kModeRGB, {255, 255, 255, 0}}));
    TPaletteActions a;
    const TSpaceColor lab = ColorToInternal(TSpaceColor{kModeLab, {50, 10, 246, 0}});
    organizer.AddFromDialog(lab, "new", a);
    ASSERT_EQ(strip.Count(), 6);
    EXPECT_EQ(*strip.List()[5], MakePaletteColor(lab, "new"));
    EXPECT_EQ(strip.PressedButton(), 5);
    EXPECT_TRUE(strip.Modified);
    EXPECT_TRUE(a.colorChanged);
}

TEST(CollectionOrganizerIcons, PictureCentredOnWhiteOtherwiseTheColour) {
    const TPaletteColor picture = PictureEntry(200, "p", 10, 6);
    TIconPlan p = PlanIcon(picture, true, 32, 32);
    EXPECT_TRUE(p.picture);
    EXPECT_EQ(p.color, 0xFFFFFFu);
    EXPECT_EQ(p.dst, (TRect{11, 13, 21, 19}));
    EXPECT_EQ(p.srcWidth, 10);
    EXPECT_EQ(p.srcHeight, 6);
    // Larger than the icon: still at its own size, the middle shown.
    p = PlanIcon(PictureEntry(1, "", 40, 34), true, 32, 32);
    EXPECT_EQ(p.dst, (TRect{-4, -1, 36, 33}));
    // Pictures off, no picture, or one that cannot be drawn: the colour fills the icon.
    TPaletteColor broken = picture;
    broken.DIB.resize(30);
    for (const auto& [entry, pictures] :
         {std::pair{picture, false}, std::pair{RgbEntry(1, 2, 3), true}, std::pair{broken, true}}) {
        p = PlanIcon(entry, pictures, 32, 32);
        EXPECT_FALSE(p.picture);
        EXPECT_EQ(p.color, entry.Color & 0xFFFFFFu);
    }
}

TEST(CollectionOrganizerIcons, TheRememberedItemOrTheLastIsSelectedAgain) {
    const struct {
        int remembered, count, expected;
    } cases[] = {{2, 5, 2}, {4, 3, 2}, {0, 0, -1}, {3, 0, -1}, {-1, 4, -1}, {0, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ReselectIndex(c.remembered, c.count), c.expected) << c.remembered << " of " << c.count;
}

TEST(CollectionOrganizerMenu, CaptionsWithoutExtensionHintsWithTheFolderInNameOrder) {
    const std::vector<TCollectionMenuEntry> m =
        CollectionMenuEntries("/c/", {"zeta.col", "Alpha.col", "beta.COL", "\xC1\xE5\xEB\xFB\xE5.col"});
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].caption, "Alpha");
    EXPECT_EQ(m[0].hint, "/c/Alpha.col");
    EXPECT_EQ(m[1].caption, "beta");
    EXPECT_EQ(m[2].caption, "zeta");
    EXPECT_EQ(m[3].caption, "\xC1\xE5\xEB\xFB\xE5");
    EXPECT_TRUE(CollectionMenuEntries("/c/", {}).empty());
}

TEST(CollectionOrganizerActions, EnabledStatesFollowStripSelectionAndClipboard) {
    const std::set<I> selection{I::ShowImagesToolButton, I::EditAction,  I::CopyToMenuItem, I::CopyToAction,
                                I::CutToolButton,        I::CutAction,   I::CopyToolButton, I::CopyAction,
                                I::DeleteToolButton,     I::DeleteAction};
    const std::set<I> paste{I::PasteToolButton, I::PasteAction};
    // Whatever needs only a strip: saving, adding, merging another file.
    const std::set<I> save{I::SaveToolButton, I::SaveDropButton,    I::SaveAction,
                           I::SaveAsAction,   I::SaveAsMenuItem,    I::AddToolButton,
                           I::AddAction,      I::PasteFromMenuItem, I::PasteFromAction};
    const struct {
        TOrganizerState state;
        bool selected, pasting, saving;
    } cases[] = {
        {{false, 3, true}, false, false, false}, {{true, 0, false}, false, false, true},
        {{true, 1, false}, true, false, true},   {{true, 4, true}, true, true, true},
        {{true, 0, true}, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.state.attached << c.state.selectedCount << c.state.clipboardHasColors);
        for (const TStateOf<I>& s : OrganizerEnabledStates(c.state)) {
            const std::string name = CollectionOrganizerRows()[RowIndex(s.id)].name;
            if (selection.count(s.id)) {
                EXPECT_EQ(s.on, c.selected) << name;
            } else if (paste.count(s.id)) {
                EXPECT_EQ(s.on, c.pasting) << name;
            } else if (save.count(s.id)) {
                EXPECT_EQ(s.on, c.saving) << name;
            } else if (s.id == I::OpenToolButton || s.id == I::OpenAction) {
                EXPECT_TRUE(s.on) << name;
            }
        }
    }
}
