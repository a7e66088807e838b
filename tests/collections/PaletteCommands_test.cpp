// The main window's decisions about the strip: the active-colour labels, enabled commands, the
// modified question, the collection commands on real files, Add/Edit/Delete, Copy and Paste.

#include <gtest/gtest.h>

#include <filesystem>

#include "PaletteFixtures.h"
#include "TestSupport.h"
#include "collections/ColorClipboard.h"
#include "collections/PaletteCommands.h"

namespace {

// A collection file of one RGB entry, written by the list itself (the layout is pinned elsewhere).
void WriteCollection(const std::string& path, std::initializer_list<uint8_t> reds) {
    TPaletteList list;
    for (uint8_t r : reds)
        list.Add(std::make_unique<TPaletteColor>(RgbEntry(r, 0, 0, "c")));
    TFileStream out(path, TFileStream::Mode::Create);
    ASSERT_TRUE(SaveCollectionWithTrailer(out, list));
    out.Close();
}

std::vector<int> Reds(const TPalettePanelModel& strip) {
    std::vector<int> reds;
    for (int i = 0; i < strip.Count(); ++i)
        reds.push_back(int(strip.List()[i]->Color & 0xFF));
    return reds;
}

struct TFixture {
    TScratchFolder folder;
    TPalettePanelModel strip;
    TMainCollection collection{strip.List(), folder.Folder()};
    TPaletteCommands commands{strip, collection};
};

} // namespace

TEST(PaletteCommands, ActiveColourInDisplayForm) {
    struct Case {
        TSpaceColor stored;
        const char* text;
    };
    const Case cases[] = {
        {{kModeRGB, {55, 92, 25, 0}}, "R:55, G:92, B:25"},
        {{kModeCMYK, {0, 255, 128, 255}}, "C:100%, M:0%, Y:50%, K:0%"},
        {{kModeCMYK, {242, 247, 247, 255}}, "C:5%, M:3%, Y:3%, K:0%"},
        {{kModeLab, {128, 108, 158, 0}}, "L:50, a:-20, b:30"},
        {{7, {1, 2, 3, 4}}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActiveColorText(c.stored), c.text);
}

TEST(PaletteCommands, CommentLabelShowsTheFirstLineCutTo30) {
    struct Case {
        std::string comment, label;
    };
    const std::string forty = "0123456789abcdefghijABCDEFGHIJ0123456789";
    const Case cases[] = {
        {"Grass", "Grass"},
        {"First line\r\nSecond line", "First line"},
        {"Unix\nline", "Unix"},
        {"Mac\rline", "Mac"},
        {forty, forty.substr(0, 30)},
        {forty + "\r\nmore", forty.substr(0, 30)},
        {"\r\nafter an empty line", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommentLabelText(c.comment), c.label) << c.comment;
}

TEST(PaletteCommands, SelectionViewFollowsTheStrip) {
    TPalettePanelModel strip;
    strip.AddColor(MakePaletteColor(TSpaceColor{kModeCMYK, {0, 255, 128, 255}}, "Ink\nsecond"));
    TSelectionView v = SelectionView(strip);
    EXPECT_TRUE(v.selected);
    EXPECT_EQ(v.activeColor, (TSpaceColor{kModeCMYK, {0, 255, 128, 255}}));
    EXPECT_EQ(v.activeColorText, "C:100%, M:0%, Y:50%, K:0%");
    EXPECT_EQ(v.commentText, "Ink");
    EXPECT_TRUE(v.editEnabled);
    EXPECT_TRUE(v.deleteEnabled);

    // Deleting the only entry fires OnColorChanged with nothing selected: both labels empty.
    EXPECT_TRUE(strip.DeleteColor().colorChanged);
    v = SelectionView(strip);
    EXPECT_FALSE(v.selected);
    EXPECT_EQ(v.activeColorText, "");
    EXPECT_EQ(v.commentText, "");
    EXPECT_FALSE(v.editEnabled);
    EXPECT_FALSE(v.deleteEnabled);
}

TEST(PaletteCommands, PopupMenuStates) {
    TPalettePanelModel empty;
    TPalettePanelModel filled;
    filled.AddColor(RgbEntry(1, 2, 3));
    struct Case {
        const TPalettePanelModel* strip;
        bool qz;
        std::vector<std::filesystem::path> files;
        bool copy, paste, collections;
    };
    const Case cases[] = {
        {&empty, false, {}, false, false, false},
        {&empty, true, {"default.col"}, false, true, true},
        {&filled, false, {"a.col", "b.col"}, true, false, true},
        {&filled, true, {}, true, true, false},
        // A name outside any single-byte page is listed as it was found.
        {&filled, false, {u8"Закат у моря.col", "default.col"}, true, false, true},
    };
    for (const Case& c : cases) {
        const TPopupState s = PopupState(*c.strip, c.qz, c.files);
        EXPECT_EQ(s.copyEnabled, c.copy);
        EXPECT_EQ(s.pasteEnabled, c.paste);
        EXPECT_EQ(s.collectionsVisible, c.collections);
        ASSERT_EQ(s.collections.size(), c.files.size());
        for (size_t i = 0; i < c.files.size(); ++i)
            EXPECT_EQ(s.collections[i].native(), c.files[i].native());
    }
}

TEST(PaletteCommands, ModifiedQuestion) {
    struct Case {
        const char* name;
        TModifiedDecision d;
        bool ask;
        TSaveStep onYes, unasked;
    };
    const Case cases[] = {
        {"open, unchanged", BeforeOpen(false, true), false, TSaveStep::None, TSaveStep::None},
        {"open, changed, with a file", BeforeOpen(true, true), true, TSaveStep::SaveToCurrent,
         TSaveStep::None},
        {"open, changed, no file", BeforeOpen(true, false), true, TSaveStep::SaveAs, TSaveStep::None},
        {"exit, unchanged", AtExit(false, true, true), false, TSaveStep::None, TSaveStep::None},
        {"exit, changed, with a file", AtExit(true, true, true), false, TSaveStep::None,
         TSaveStep::SaveToCurrent},
        {"exit, changed, no file", AtExit(true, false, true), true, TSaveStep::SaveAs, TSaveStep::None},
        {"exit after an example show", AtExit(true, false, false), false, TSaveStep::None, TSaveStep::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.d.ask, c.ask);
        EXPECT_EQ(c.d.onYes, c.onYes);
        EXPECT_EQ(c.d.unasked, c.unasked);
    }
    EXPECT_EQ(kMsgCollectionModified, 4);
}

TEST(PaletteCommands, StartupWithoutTheFileLoadsAnExistingDefaultCollection) {
    TFixture f;
    WriteCollection(f.folder.File("default.col"), {7, 8, 9});
    const auto before = FileBytes(f.folder.File("default.col"));
    const TCommandResult r = f.commands.LoadCollection(f.folder.File("gone.col"));
    EXPECT_EQ(r.message, 0);
    EXPECT_EQ(Reds(f.strip), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(FileBytes(f.folder.File("default.col")), before);
    EXPECT_EQ(f.collection.FileName(), f.folder.File("default.col"));
    EXPECT_EQ(f.strip.Hint(), "default.col");
    EXPECT_EQ(f.strip.PressedButton(), 0);
    EXPECT_TRUE(r.strip.colorChanged);
    EXPECT_FALSE(f.strip.Modified);
}

TEST(PaletteCommands, FailedOpenKeepsTheCollectionItsFileAndItsChanges) {
    TFixture f;
    WriteCollection(f.folder.File("mine.col"), {1, 2, 3, 4});
    f.commands.LoadCollection(f.folder.File("mine.col"));
    f.strip.SetPressedButton(2);
    f.commands.AddFromDialog(TSpaceColor{kModeRGB, {5, 0, 0, 0}}, "unsaved");
    ASSERT_TRUE(f.strip.Modified);
    const int pressed = f.strip.PressedButton();

    WriteFileBytes(f.folder.File("broken.col"), {'N', 'O', 'T', 'P', 'A', 'L'});
    const TCommandResult r = f.commands.OpenCollection(f.folder.File("broken.col"));
    EXPECT_EQ(r.message, 9);
    EXPECT_FALSE(r.strip.colorChanged);
    EXPECT_EQ(Reds(f.strip), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(f.collection.FileName(), f.folder.File("mine.col"));
    EXPECT_EQ(f.strip.Hint(), "mine.col");
    EXPECT_EQ(f.strip.PressedButton(), pressed);
    EXPECT_TRUE(f.strip.Modified);
    // So the question at exit still protects the changes.
    EXPECT_EQ(AtExit(f.strip.Modified, true, true).unasked, TSaveStep::SaveToCurrent);
}

TEST(PaletteCommands, OpeningANameThatDoesNotExistChangesNothing) {
    TFixture f;
    WriteCollection(f.folder.File("mine.col"), {1, 2});
    WriteCollection(f.folder.File("default.col"), {9});
    f.commands.LoadCollection(f.folder.File("mine.col"));
    const TCommandResult r = f.commands.OpenCollection(f.folder.File("typed.col"));
    EXPECT_EQ(r.message, 0);
    EXPECT_FALSE(r.hintChanged);
    EXPECT_EQ(Reds(f.strip), (std::vector<int>{1, 2}));
    EXPECT_EQ(f.collection.FileName(), f.folder.File("mine.col"));
    EXPECT_FALSE(std::filesystem::exists(f.folder.File("typed.col")));
}

TEST(PaletteCommands, OpenAndSaveSetHintAndClearModified) {
    TFixture f;
    WriteCollection(f.folder.File("a.col"), {1, 2, 3});
    f.commands.LoadCollection(f.folder.File("a.col"));
    f.strip.SetPosition(1);
    f.strip.SetPressedButton(2);
    f.strip.Modified = true;
    WriteCollection(f.folder.File("b.col"), {4, 5});
    TCommandResult r = f.commands.OpenCollection(f.folder.File("b.col"));
    EXPECT_EQ(r.message, 0);
    EXPECT_TRUE(r.hintChanged);
    EXPECT_EQ(Reds(f.strip), (std::vector<int>{4, 5}));
    EXPECT_EQ(f.strip.PressedButton(), 0);
    EXPECT_EQ(f.strip.Position(), 0);
    EXPECT_EQ(f.strip.Hint(), "b.col");
    EXPECT_FALSE(f.strip.Modified);

    f.commands.Delete();
    EXPECT_TRUE(f.strip.Modified);
    r = f.commands.SaveCollection(f.folder.File("c.col"));
    EXPECT_EQ(r.message, 0);
    EXPECT_EQ(f.strip.Hint(), "c.col");
    EXPECT_FALSE(f.strip.Modified);
    EXPECT_EQ(f.collection.FileName(), f.folder.File("c.col"));

    // A failed save keeps the file, the hint and the changes.
    f.commands.Delete();
    r = f.commands.SaveCollection(f.folder.File("no such folder/d.col"));
    EXPECT_EQ(r.message, 10);
    EXPECT_TRUE(f.strip.Modified);
    EXPECT_EQ(f.strip.Hint(), "c.col");
    EXPECT_EQ(f.collection.FileName(), f.folder.File("c.col"));
    r = f.commands.SaveToCurrent();
    EXPECT_EQ(r.message, 0);
    EXPECT_FALSE(f.strip.Modified);
}

TEST(PaletteCommands, CollectionsFolderIsTheCurrentFilesFolder) {
    TFixture f;
    EXPECT_EQ(f.commands.CollectionsFolder("/program"), "/program");
    WriteCollection(f.folder.File("a.col"), {1});
    f.commands.LoadCollection(f.folder.File("a.col"));
    EXPECT_EQ(f.commands.CollectionsFolder("/program"), f.folder.Folder());
}

TEST(PaletteCommands, AddEditAndTheDialogsStart) {
    TPalettePanelModel strip;
    TPaletteList unused;
    TMainCollection collection(unused, "");
    TPaletteCommands commands(strip, collection);
    const TSpaceColor active{kModeRGB, {10, 20, 30, 0}};

    EXPECT_FALSE(commands.EditStart(active));
    EXPECT_FALSE(commands.DoubleClickEdits());
    EXPECT_FALSE(commands.EditEnabled());
    EXPECT_FALSE(commands.CopyEnabled());
    const TColorDialogStart add = commands.AddStart(active);
    EXPECT_FALSE(add.edit);
    EXPECT_EQ(add.comment, "");
    EXPECT_EQ(add.color, active);

    commands.AddFromDialog(TSpaceColor{kModeCMYK, {1, 2, 3, 4}}, "ink");
    ASSERT_EQ(strip.Count(), 1);
    TPaletteColor expected;
    expected.Type = 1;
    expected.Color = 0x00030201u;
    expected.RealColor = 0x04030201u;
    expected.Comment = "ink";
    EXPECT_EQ(*strip.List()[0], expected);
    EXPECT_TRUE(commands.DoubleClickEdits());
    EXPECT_TRUE(commands.EditEnabled());

    // Editing keeps the picture and the reserved words; the new colour model replaces the old.
    strip.List()[0]->DIB = PackedDibBytes(2, 2, 24, 0, 0, 16);
    strip.List()[0]->Reserved1 = 11;
    strip.List()[0]->Reserved2 = 12;
    const auto edit = commands.EditStart(active);
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->edit);
    EXPECT_EQ(edit->comment, "ink");
    EXPECT_EQ(edit->color, active);
    const TPaletteActions a = commands.EditFromDialog(TSpaceColor{kModeRGB, {40, 50, 60, 0}}, "grass");
    EXPECT_TRUE(a.colorChanged);
    const TPaletteColor& e = *strip.List()[0];
    EXPECT_EQ(e.Type, 0u);
    EXPECT_EQ(e.Color, 0x003C3228u);
    EXPECT_EQ(e.RealColor, 0x003C3228u);
    EXPECT_EQ(e.Comment, "grass");
    EXPECT_EQ(e.DIB, PackedDibBytes(2, 2, 24, 0, 0, 16));
    EXPECT_EQ(e.Reserved1, 11u);
    EXPECT_EQ(e.Reserved2, 12u);

    // The from-image tool adds like Add, with an empty comment.
    commands.AddFromImage(TSpaceColor{kModeRGB, {90, 80, 70, 0}});
    EXPECT_EQ(strip.Count(), 2);
    EXPECT_EQ(strip.PressedButton(), 1);
    EXPECT_EQ(*strip.List()[1], RgbEntry(90, 80, 70));
}

TEST(PaletteCommands, CopyAndPasteThroughTheStripsFormat) {
    TPalettePanelModel source, target;
    TPaletteList unused;
    TMainCollection collection(unused, "");
    TPaletteCommands from(source, collection), to(target, collection);
    EXPECT_FALSE(from.Copy());

    TPaletteColor entry = MakePaletteColor(TSpaceColor{kModeCMYK, {1, 2, 3, 4}}, "with picture");
    entry.DIB = PackedDibBytes(1, 1, 24, 0, 0, 4);
    from.AddFromDialog(TSpaceColor{kModeRGB, {1, 1, 1, 0}}, "first");
    source.AddColor(entry);
    const auto bytes = from.Copy();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, EncodeQZColors(entry));

    target.AddColor(RgbEntry(9, 9, 9));
    target.Modified = false;
    const TPaletteActions a = to.Paste(*bytes);
    EXPECT_TRUE(a.colorChanged);
    ASSERT_EQ(target.Count(), 2);
    const TPaletteColor& pasted = *target.List()[1];
    EXPECT_EQ(pasted.Type, 0u);
    EXPECT_EQ(pasted.Color, entry.Color);
    EXPECT_EQ(pasted.RealColor, 0u);
    EXPECT_EQ(pasted.Comment, "with picture");
    EXPECT_EQ(pasted.DIB, entry.DIB);
    EXPECT_EQ(target.PressedButton(), 1);
    EXPECT_TRUE(target.Modified);

    // Damaged data, or the organizer's format, adds nothing.
    target.Modified = false;
    std::vector<uint8_t> cut(bytes->begin(), bytes->end() - 3);
    const TPaletteColor* one[] = {&entry};
    for (const std::vector<uint8_t>& bad : {cut, EncodeChromiraColors(one), std::vector<uint8_t>{}}) {
        EXPECT_FALSE(to.Paste(bad).colorChanged);
        EXPECT_EQ(target.Count(), 2);
        EXPECT_FALSE(target.Modified);
    }
}

TEST(PaletteCommands, EditedPictureIsSavedWithTheCollection) {
    TFixture f;
    TPaletteList list;
    TPaletteColor pictured = RgbEntry(1, 2, 3, "pictured");
    pictured.DIB = PackedDibBytes(3, 2, 24, 0, 0, 24);
    list.Add(std::make_unique<TPaletteColor>(pictured));
    {
        TFileStream out(f.folder.File("p.col"), TFileStream::Mode::Create);
        ASSERT_TRUE(SaveCollectionWithTrailer(out, list));
    }
    f.commands.LoadCollection(f.folder.File("p.col"));
    f.commands.EditFromDialog(TSpaceColor{kModeCMYK, {10, 20, 30, 40}}, "edited");
    ASSERT_EQ(f.commands.SaveToCurrent().message, 0);

    TPalettePanelModel reread;
    TMainCollection other(reread.List(), f.folder.Folder());
    ASSERT_EQ(other.LoadCollection(f.folder.File("p.col")), TCollectionMessage::None);
    ASSERT_EQ(reread.Count(), 1);
    EXPECT_EQ(reread.List()[0]->DIB, pictured.DIB);
    EXPECT_EQ(reread.List()[0]->Type, 1u);
    EXPECT_EQ(reread.List()[0]->Comment, "edited");
}
